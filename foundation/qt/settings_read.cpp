#include "foundation/qt/settings_read.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessel {

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

TSettingsBytes Refused(const QString& why) { return {TSettingsBytes::Refused, {}, why}; }

}  // namespace

TSettingsBytes ReadSettingsBytes(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Refused(QStringLiteral("it cannot be opened (%1)").arg(SystemError(errno)));
  }
  struct stat info {};
  TSettingsBytes result;
  if (::fstat(fd, &info) != 0) {
    result = Refused(QStringLiteral("it cannot be examined (%1)").arg(SystemError(errno)));
  } else if (!S_ISREG(info.st_mode)) {
    result = Refused(QStringLiteral("it is not a regular file"));
  } else if (info.st_size > SettingsFileLimit) {
    result = Refused(QStringLiteral("it is larger than %1 bytes").arg(SettingsFileLimit));
  } else {
    // One byte past the limit tells a file that grew since fstat.
    result.Kind = TSettingsBytes::Read;
    result.Bytes.resize(SettingsFileLimit + 1);
    qint64 done = 0;
    while (done < result.Bytes.size()) {
      const ssize_t n = ::read(fd, result.Bytes.data() + done, size_t(result.Bytes.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = Refused(QStringLiteral("it cannot be read (%1)").arg(SystemError(errno)));
        break;
      }
      if (n == 0) break;
      done += n;
    }
    if (result.Kind == TSettingsBytes::Read) {
      result.Bytes.resize(done);
      if (done > SettingsFileLimit) result = Refused(QStringLiteral("it is larger than %1 bytes").arg(SettingsFileLimit));
    }
  }
  ::close(fd);
  return result;
}

QByteArray SettingsFileStamp(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
  const qint64 fields[] = {qint64(info.st_dev),       qint64(info.st_ino),          qint64(info.st_size),
                           qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_nsec)};
  return QByteArray(reinterpret_cast<const char*>(fields), sizeof fields);
}

}  // namespace tessel
