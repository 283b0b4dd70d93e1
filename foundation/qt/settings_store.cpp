#include "foundation/qt/settings_store.h"

#include "foundation/program_folder.h"
#include "foundation/qt/debug_out.h"
#include "foundation/qt/settings_read.h"

#include <QFile>
#include <QSettings>

#include <stdio.h>

#include <algorithm>

namespace tessel {

namespace {

QString DefaultFileName() {
  // Only asked for its file name; it holds no changes, so it never writes.
  return QSettings(QStringLiteral("Tidewell"), QString::fromStdString(ProgramName())).fileName();
}

QString SectionOf(const QString& key) {
  const qsizetype slash = key.indexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : key.first(slash);
}

void ReportUnholdable(const QString& ident, const QString& section, const QString& path) {
  DebugOut(
      QStringLiteral("Cannot save \"%1\" in section \"%2\" of settings file \"%3\": the file cannot hold its value")
          .arg(ident, section, path));
}

}  // namespace

TSettingsStore::TSettingsStore() : Path(DefaultFileName()) { Load(); }

TSettingsStore::TSettingsStore(const QString& fileName) : Path(fileName) { Load(); }

TSettingsStore::~TSettingsStore() {
  if (!Unsaved.isEmpty()) Flush();
}

// A damaged file must not keep the program from starting: keep a copy of it
// for the user and go on with what could be read (nothing, when the file as a
// whole is unreadable).
void TSettingsStore::Load() {
  const TSettingsBytes file = ReadSettingsBytes(Path);
  if (file.Kind == TSettingsBytes::Missing) return;
  if (file.Kind == TSettingsBytes::Refused) return MoveAside(file.Why);
  QStringList dropped;
  if (auto parsed = ParseSettings(file.Bytes, &dropped)) {
    SetValues(*parsed);
    Stamp = SettingsFileStamp(Path);
    if (!dropped.isEmpty()) KeepDamagedCopy(QStringLiteral("; left out: ") + dropped.join(QStringLiteral(", ")));
    return;
  }
  KeepDamagedCopy(QStringLiteral("; starting with defaults"));
}

void TSettingsStore::KeepDamagedCopy(const QString& what) {
  vDamaged = true;
  const QString copy = Path + QStringLiteral(".damaged");
  QFile::remove(copy);
  const bool kept = QFile::copy(Path, copy);
  DebugOut(QStringLiteral("Settings file \"%1\" is damaged%2%3")
               .arg(Path, what, kept ? QStringLiteral(" (damaged file kept as \"%1\")").arg(copy) : QString()));
}

// What is no settings file cannot be copied either (a device never ends): the
// name itself goes aside, and the next save makes a new file in its place.
void TSettingsStore::MoveAside(const QString& why) {
  vDamaged = true;
  const QString aside = Path + QStringLiteral(".damaged");
  QFile::remove(aside);
  const bool moved = ::rename(QFile::encodeName(Path).constData(), QFile::encodeName(aside).constData()) == 0;
  DebugOut(QStringLiteral("Settings file \"%1\" is damaged: %2; starting with defaults%3")
               .arg(Path, why, moved ? QStringLiteral(" (moved aside as \"%1\")").arg(aside) : QString()));
}

void TSettingsStore::SetValues(const TSettingsMap& values) {
  Values = values;
  Sections.clear();
  SectionByFold.clear();
  KeysByFold.clear();
  for (auto it = Values.keyBegin(); it != Values.keyEnd(); ++it) Index(*it);
}

// Keeps the first spelling in key order (QMap's), as a scan of the keys would find it.
void TSettingsStore::Index(const QString& key) {
  const QString section = SectionOf(key);
  if (!section.isEmpty()) {
    Sections.insert(section);
    QString& first = SectionByFold[section.toCaseFolded()];
    if (first.isEmpty() || section < first) first = section;
  }
  QStringList& spellings = KeysByFold[key.toCaseFolded()];
  if (!spellings.contains(key)) spellings.insert(std::lower_bound(spellings.begin(), spellings.end(), key), key);
}

QString TSettingsStore::FindSection(const QString& section) const {
  if (section.isEmpty()) return {};
  if (Sections.contains(section)) return section;
  return SectionByFold.value(section.toCaseFolded());
}

QString TSettingsStore::FindKey(const QString& section, const QString& ident) const {
  const QString exact = section + QLatin1Char('/') + ident;
  if (Values.contains(exact)) return exact;
  for (const QString& key : KeysByFold.value(exact.toCaseFolded()))
    if (SectionOf(key) == section) return key;
  return {};
}

bool TSettingsStore::SectionExists(const QString& section) const { return !FindSection(section).isEmpty(); }

bool TSettingsStore::ValueExists(const QString& section, const QString& ident) const {
  const QString found = FindSection(section);
  return !found.isEmpty() && !FindKey(found, ident).isEmpty();
}

// The value when it exists, the default otherwise; this is what the rules for
// a missing section, a missing value and an empty default all come to.
QString TSettingsStore::ReadString(const QString& section, const QString& ident, const QString& def) const {
  const QString found = FindSection(section);
  const QString key = found.isEmpty() ? QString() : FindKey(found, ident);
  if (key.isEmpty()) return def;
  const QVariant value = Values.value(key);
  // Texts come back as QString; a list ("a, b" typed by hand), a byte array
  // or a variant blob is another type.
  if (value.typeId() != QMetaType::QString)
    throw ESettingsReadError(QStringLiteral("Invalid data type for \"%1\" in section \"%2\"")
                                 .arg(key.mid(found.size() + 1), found)
                                 .toStdString());
  return value.toString();
}

void TSettingsStore::WriteString(const QString& section, const QString& ident, const QString& value, TSave save) {
  WriteStrings(section, {{ident, value}}, save);
}

void TSettingsStore::WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values, TSave save) {
  QString found = FindSection(section);
  if (found.isEmpty()) found = section;
  for (const auto& [ident, value] : values) {
    QString key = FindKey(found, ident);
    if (key.isEmpty()) key = found + QLatin1Char('/') + ident;
    // Kept, it would fail every later save's read-back and with it every other key.
    if (save == TSave::Now && !SettingsCanHold(key, value)) {
      ReportUnholdable(ident, section, Path);
      continue;
    }
    if (save == TSave::Now)
      Unchecked.remove(key);
    else if (!Unchecked.contains(key))
      Unchecked.insert(key, Values.contains(key) ? std::optional(Values.value(key)) : std::nullopt);
    Values.insert(key, value);
    Index(key);
    Unsaved.insert(key);
  }
  if (save == TSave::Now) Flush();
}

// Values another writer saved since this store read the file are kept; only
// the keys written here replace theirs.
void TSettingsStore::CheckDeferred() {
  bool dropped = false;
  for (auto it = Unchecked.cbegin(); it != Unchecked.cend(); ++it) {
    const QString& key = it.key();
    if (SettingsCanHold(key, Values.value(key))) continue;
    const QString section = SectionOf(key);
    ReportUnholdable(key.mid(section.size() + 1), section, Path);
    if (it.value()) {
      Values.insert(key, *it.value());
    } else {
      Values.remove(key);
      Unsaved.remove(key);
      dropped = true;
    }
  }
  Unchecked.clear();
  if (dropped) SetValues(Values);
}

bool TSettingsStore::Flush() {
  CheckDeferred();
  if (Unsaved.isEmpty()) return true;
  TSettingsMap merged = Values;
  QStringList dropped;
  // Unchanged since this store read or wrote it, the file holds nothing new.
  if (Stamp.isEmpty() || SettingsFileStamp(Path) != Stamp) {
    const TSettingsBytes file = ReadSettingsBytes(Path);
    if (file.Kind == TSettingsBytes::Read) merged = ParseSettings(file.Bytes, &dropped).value_or(Values);
  }
  // Another writer's lines this one cannot carry over: the file keeps a copy.
  if (!dropped.isEmpty()) KeepDamagedCopy(QStringLiteral("; left out: ") + dropped.join(QStringLiteral(", ")));
  for (const QString& key : Unsaved) merged.insert(key, Values.value(key));
  const std::optional<QByteArray> bytes = FormatSettings(merged);
  QString error = QStringLiteral("cannot format the settings");
  if (bytes && WriteFileAtomically(Path, *bytes, &error)) {
    SetValues(merged);
    Stamp = SettingsFileStamp(Path);
    Unsaved.clear();
    return true;
  }
  DebugOut(QStringLiteral("Cannot save settings file \"%1\": %2").arg(Path, error));
  return false;
}

TSettingsStore& SettingsStore() {
  static TSettingsStore store;
  return store;
}

}  // namespace tessel
