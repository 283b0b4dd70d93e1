#include "process/spawn_lookup.h"

#include "foundation/file_handle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

bool IsExecutableFile(const QByteArray& path) {
  struct stat info {};
  return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && access(path.constData(), X_OK) == 0;
}

// For regular files only: opening a FIFO to look inside would block.
bool StartsAsProgram(const QByteArray& path) {
  TFileHandle file(open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!file) return errno == EACCES;  // unreadable and not executable: not for an opener either
  char head[4] = {};
  const ssize_t n = read(file.Fd(), head, sizeof head);
  constexpr char ElfMagic[4] = {0x7f, 'E', 'L', 'F'};
  return (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && std::memcmp(head, ElfMagic, 4) == 0);
}

bool ReadsAsAddress(const QString& text) {
  // Two letters at least, so that "C:" is not taken for a scheme.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
  return scheme.match(text).hasMatch();
}

TTarget Classified(TTargetKind kind, const QString& path, int error = 0) { return TTarget{kind, path, error}; }

}  // namespace

std::optional<QString> FindProgram(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/'))) return std::nullopt;
  const QString path =
      qEnvironmentVariableIsSet("PATH") ? qEnvironmentVariable("PATH") : QStringLiteral("/usr/local/bin:/usr/bin:/bin");
  for (const QString& folder : path.split(QLatin1Char(':'))) {
    if (!folder.startsWith(QLatin1Char('/'))) continue;
    const QString candidate = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (IsExecutableFile(QFile::encodeName(candidate))) return candidate;
  }
  return std::nullopt;
}

TTarget ClassifyTarget(const QString& fileName) {
  if (fileName.isEmpty()) return Classified(TTargetKind::Missing, fileName, ENOENT);
  if (const auto found = FindProgram(fileName)) return Classified(TTargetKind::Program, *found);
  const QByteArray path = QFile::encodeName(fileName);
  if (path.contains('\0')) return Classified(TTargetKind::Missing, fileName, EINVAL);
  struct stat info {};
  if (::stat(path.constData(), &info) != 0) {
    const int error = errno;
    if (ReadsAsAddress(fileName)) return Classified(TTargetKind::WebAddress, fileName);
    return Classified(TTargetKind::Missing, fileName, error);
  }
  if (S_ISDIR(info.st_mode)) return Classified(TTargetKind::Folder, fileName, EISDIR);
  if (!S_ISREG(info.st_mode)) return Classified(TTargetKind::Document, fileName);
  if (access(path.constData(), X_OK) == 0)
    return Classified(TTargetKind::Program, QFileInfo(fileName).absoluteFilePath());
  if (StartsAsProgram(path)) return Classified(TTargetKind::NotExecutable, fileName, EACCES);
  return Classified(TTargetKind::Document, fileName);
}

QString OperandText(const QString& fileName) {
  return fileName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + fileName : fileName;
}

std::optional<QString> FirefoxProgram() {
  static std::mutex lock;
  static QString found;
  const std::lock_guard<std::mutex> guard(lock);
  if (found.isEmpty()) found = FindProgram(QStringLiteral("firefox")).value_or(QString());
  if (found.isEmpty()) return std::nullopt;
  return found;
}

}  // namespace tessel
