#include "foundation/qt/settings_file.h"

#include "foundation/file_funcs.h"
#include "foundation/replace_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstring>
#include <sys/stat.h>

namespace tessel {

namespace {

bool LooksLikeText(const QByteArray& bytes) {
  if (bytes.contains('\0')) return false;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(utf8(bytes));
  return !utf8.hasError();
}

// QSettings looks a key up in a cleaned form (no leading, trailing or doubled
// "/"), but lists it as the file spells it: a key "CONFIG/" (from a line
// "=oops") or "/Folders/A" (a section "[/Folders]") can be listed but never
// read or written.
bool IsAddressable(const QString& key) {
  return !key.isEmpty() && !key.startsWith(QLatin1Char('/')) && !key.endsWith(QLatin1Char('/')) &&
         !key.contains(QLatin1String("//"));
}

// QSettings keeps every file it parsed for the life of the process and
// re-reads one only when its size or time changes, so bytes are parsed from a
// file of their own that no QSettings has seen.
std::optional<TSettingsMap> ParseFresh(const QByteArray& bytes, QStringList* unaddressable = nullptr) {
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tessel-settings-XXXXXX.conf"));
  if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return std::nullopt;
  QSettings settings(file.fileName(), QSettings::IniFormat);
  TSettingsMap map;
  for (const QString& key : settings.allKeys()) {
    if (IsAddressable(key))
      map.insert(key, settings.value(key));
    else if (unaddressable)
      unaddressable->append(key);
  }
  if (settings.status() != QSettings::NoError) return std::nullopt;
  return map;
}

// QSettings ends every line with a line feed and escapes those in values, so
// text written whole ends with one; text cut short by a failed write (which
// QSettings does not report) mostly does not. Only whole text tells what the
// format can hold.
bool EndsWithWholeLine(const QByteArray& bytes) { return bytes.isEmpty() || bytes.endsWith('\n'); }

// Whether Key of Written is read back as it was. A key missing from the text
// read back may have been cut off by a failed write, and counts as given back
// unless nothing was cut (as many keys came back as went in) or the key came
// back in other letter case.
bool GivenBack(const TSettingsMap& written, const TSettingsMap& reread, const QString& key) {
  if (reread.contains(key)) return reread.value(key) == written.value(key);
  if (reread.size() >= written.size()) return false;
  for (auto it = reread.begin(); it != reread.end(); ++it)
    if (it.key().compare(key, Qt::CaseInsensitive) == 0) return false;
  return true;
}

// The text QSettings writes for Settings, unchecked; nothing when it cannot.
std::optional<QByteArray> WriteFresh(const TSettingsMap& settings) {
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tessel-settings-XXXXXX"));
  if (!folder.isValid()) return std::nullopt;
  const QString path = folder.filePath(QStringLiteral("settings.conf"));
  {
    QSettings writer(path, QSettings::IniFormat);
    for (auto it = settings.begin(); it != settings.end(); ++it) writer.setValue(it.key(), it.value());
    writer.sync();
    if (writer.status() != QSettings::NoError) return std::nullopt;
  }
  QFile file(path);
  if (!file.exists() && settings.isEmpty()) return QByteArray();
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

QString SystemError(const char* step, int error) {
  return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

std::optional<TSettingsMap> ParseSettings(const QByteArray& bytes, QStringList* dropped) {
  // Editors may put a byte-order mark in front of UTF-8 text; it is no setting.
  static const QByteArray Utf8Bom("\xEF\xBB\xBF");
  const QByteArray text = bytes.startsWith(Utf8Bom) ? bytes.mid(Utf8Bom.size()) : bytes;
  if (!LooksLikeText(text)) return std::nullopt;
  QStringList left;
  std::optional<TSettingsMap> map = ParseFresh(text, &left);
  if (!map) return std::nullopt;
  // What the writer would not give back as read (a list of "@" texts turns
  // into another type, a section "[%general]" comes back as "General") would
  // fail every later save's check: leave it out.
  const std::optional<QByteArray> written = WriteFresh(*map);
  const std::optional<TSettingsMap> reread =
      written && EndsWithWholeLine(*written) ? ParseFresh(*written) : std::nullopt;
  for (auto it = map->begin(); reread && it != map->end();) {
    if (GivenBack(*map, *reread, it.key())) {
      ++it;
      continue;
    }
    left.append(it.key());
    it = map->erase(it);
  }
  if (dropped) *dropped = left;
  return map;
}

std::optional<QByteArray> FormatSettings(const TSettingsMap& settings) {
  const std::optional<QByteArray> bytes = WriteFresh(settings);
  // QSettings itself may have been cut short by a failed write.
  if (!bytes || ParseFresh(*bytes) != settings) return std::nullopt;
  return bytes;
}

bool SettingsCanHold(const QString& key, const QVariant& value) {
  if (!IsAddressable(key)) return false;
  const TSettingsMap one{{key, value}};
  const std::optional<QByteArray> bytes = WriteFresh(one);
  const std::optional<TSettingsMap> reread = bytes && EndsWithWholeLine(*bytes) ? ParseFresh(*bytes) : std::nullopt;
  // A temporary file that cannot be written whole tells nothing about the value.
  return !reread || !reread->contains(key) || reread->value(key) == value;
}

bool WriteFileAtomically(const QString& name, const QByteArray& bytes, QString* error) {
  // A settings file kept elsewhere behind a link stays there: the link's
  // target gets the new contents and the link keeps linking.
  const std::string path = LinkTarget(QFile::encodeName(name).toStdString());
  if (!QDir().mkpath(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath())) {
    if (error) *error = QStringLiteral("cannot create the folder");
    return false;
  }
  // A device or FIFO the name leads to is no settings file to replace (and
  // replacing /dev/zero as root would be a disaster).
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    if (error) *error = QStringLiteral("it is not a regular file");
    return false;
  }
  // Keep the permissions of the file being replaced.
  const mode_t mode = exists ? old.st_mode & 07777 : NewFilePermissions();
  const std::optional<TReplaceFailure> failure = ReplaceFileContents(
      path, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), mode);
  if (!failure) return true;
  static const char* const Steps[] = {"create", "write", "fsync", "close", "rename"};
  if (error) *error = SystemError(Steps[failure->Step], failure->Error);
  return false;
}

}  // namespace tessel
