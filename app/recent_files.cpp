#include "app/recent_files.h"

#include "foundation/qt/settings_store.h"

namespace tessel {

TRecentFiles::TRecentFiles(QStringList files) {
  // A hand-edited store may hold blanks, repeats or more than fit.
  for (const QString& file : files)
    if (!file.isEmpty() && !vFiles.contains(file) && vFiles.size() < MaxCount) vFiles << file;
}

void TRecentFiles::Add(const QString& file) {
  if (file.isEmpty()) return;
  vFiles.removeAll(file);
  vFiles.prepend(file);
  while (vFiles.size() > MaxCount) vFiles.removeLast();
}

void TRecentFiles::Remove(const QString& file) { vFiles.removeAll(file); }

namespace {

const QString Section = QStringLiteral("RecentFiles");

QString Ident(int number) { return QStringLiteral("File%1").arg(number); }

}  // namespace

QStringList ReadRecentFiles(const TSettingsStore& store) {
  QStringList files;
  for (int i = 1; i <= TRecentFiles::MaxCount; ++i) {
    try {
      const QString file = store.ReadString(Section, Ident(i), QString());
      if (!file.isEmpty()) files << file;
    } catch (const ESettingsReadError&) {
    }
  }
  return files;
}

// One save for the whole list, and none when it is as stored: browsing must not
// wait for ten file writes per screen.
void WriteRecentFiles(TSettingsStore& store, const QStringList& files, TSave save) {
  if (ReadRecentFiles(store) == files) return;
  QList<QPair<QString, QString>> values;
  for (int i = 1; i <= TRecentFiles::MaxCount; ++i)
    values.append({Ident(i), i <= files.size() ? files[i - 1] : QString()});
  store.WriteStrings(Section, values, save);
}

}  // namespace tessel
