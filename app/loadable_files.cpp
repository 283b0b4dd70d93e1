#include "app/loadable_files.h"

#include "formats/file_kind.h"

namespace tessel {

// The kinds the loading path reads, as the readers list them.
const QStringList& LoadableExtensions() {
  static const QStringList extensions = [] {
    QStringList list;
    for (const std::string& e : ScreenFileExtensions()) list << QString::fromStdString(e);
    for (const std::string& e : ImageFileExtensions()) list << QString::fromStdString(e);
    return list;
  }();
  return extensions;
}

bool IsLoadableName(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf('.');
  if (dot < 0) return false;
  const QString extension = fileName.mid(dot + 1);
  for (const QString& e : LoadableExtensions())
    if (extension.compare(e, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace tessel
