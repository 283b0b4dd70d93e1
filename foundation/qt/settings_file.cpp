#include "foundation/qt/settings_file.h"

#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += written;
  }
  return true;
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
  const QString path = QFile::decodeName(QByteArray::fromStdString(LinkTarget(QFile::encodeName(name).toStdString())));
  const QFileInfo info(path);
  QString failure;
  if (!QDir().mkpath(info.absolutePath())) failure = QStringLiteral("cannot create the folder");
  QByteArray temp = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                                      QStringLiteral(".XXXXXX"));
  TFileHandle handle;
  bool created = false;
  if (failure.isEmpty()) {
    handle = TFileHandle(::mkstemp(temp.data()));
    created = handle.IsValid();
    if (!created) failure = SystemError("create", errno);
  }
  struct stat old {};
  if (failure.isEmpty()) {
    // Keep the permissions of the file being replaced; a new one gets the
    // usual 0666 less the umask rather than mkstemp's 0600.
    mode_t mode = 0;
    if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(handle.Fd(), mode) != 0) failure = SystemError("chmod", errno);
  }
  if (failure.isEmpty() && !WriteAll(handle.Fd(), bytes)) failure = SystemError("write", errno);
  if (failure.isEmpty() && ::fsync(handle.Fd()) != 0) failure = SystemError("fsync", errno);
  if (failure.isEmpty() && ::close(handle.Release()) != 0) failure = SystemError("close", errno);
  if (failure.isEmpty() && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
    failure = SystemError("rename", errno);
  if (failure.isEmpty()) return true;
  handle.Close();
  if (created) ::unlink(temp.constData());
  if (error) *error = failure;
  return false;
}

}  // namespace tessel
