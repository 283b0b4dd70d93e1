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

// QSettings keeps every file it parsed for the life of the process and
// re-reads one only when its size or time changes, so bytes are parsed from a
// file of their own that no QSettings has seen.
std::optional<TSettingsMap> ParseFresh(const QByteArray& bytes) {
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tessel-settings-XXXXXX.conf"));
  if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return std::nullopt;
  QSettings settings(file.fileName(), QSettings::IniFormat);
  TSettingsMap map;
  for (const QString& key : settings.allKeys()) map.insert(key, settings.value(key));
  if (settings.status() != QSettings::NoError) return std::nullopt;
  return map;
}

QString SystemError(const char* step, int error) {
  return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

std::optional<TSettingsMap> ParseSettings(const QByteArray& bytes) {
  // Editors may put a byte-order mark in front of UTF-8 text; it is no setting.
  static const QByteArray Utf8Bom("\xEF\xBB\xBF");
  const QByteArray text = bytes.startsWith(Utf8Bom) ? bytes.mid(Utf8Bom.size()) : bytes;
  if (!LooksLikeText(text)) return std::nullopt;
  return ParseFresh(text);
}

std::optional<QByteArray> FormatSettings(const TSettingsMap& settings) {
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
  const QByteArray bytes = file.readAll();
  // QSettings itself may have been cut short by a failed write.
  if (ParseSettings(bytes) != settings) return std::nullopt;
  return bytes;
}

bool WriteFileAtomically(const QString& name, const QByteArray& bytes, QString* error) {
  // A settings file kept elsewhere behind a link stays there: the link's
  // target gets the new contents and the link keeps linking.
  const std::string path = LinkTarget(QFile::encodeName(name).toStdString());
  if (!QDir().mkpath(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath())) {
    if (error) *error = QStringLiteral("cannot create the folder");
    return false;
  }
  // Keep the permissions of the file being replaced.
  struct stat old {};
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : NewFilePermissions();
  const std::optional<TReplaceFailure> failure = ReplaceFileContents(
      path, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), mode);
  if (!failure) return true;
  static const char* const Steps[] = {"create", "write", "fsync", "close", "rename"};
  if (error) *error = SystemError(Steps[failure->Step], failure->Error);
  return false;
}

}  // namespace tessel
