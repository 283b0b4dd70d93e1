#include "foundation/file_funcs.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_errors.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"

namespace tessel {

namespace {

std::string Quoted(const std::string& name) { return '"' + name + '"'; }

void CheckPathArgument(const std::string& name) {
  if (name.empty()) throw EArgumentException("Path is empty");
  if (HasInvalidPathChars(name)) throw EArgumentException("Invalid characters in path");
}

// A missing file is reported as the file's or its folder's absence, the way a
// user looks for it.
[[noreturn]] void ThrowOpenError(const std::string& name, int error) {
  if (error == ENOENT || error == ENOTDIR) {
    const std::string folder = ExtractFolder(name);
    if (folder.empty() || FolderExists(folder)) throw EFileNotFoundException(name);
    throw EDirectoryNotFoundException(name);
  }
  throw EFOpenError("Cannot open file " + Quoted(name) + ". " + std::strerror(error));
}

TFileHandle OpenForReading(const std::string& name) {
  CheckPathArgument(name);
  TFileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) ThrowOpenError(name, errno);
  struct stat info {};
  if (fstat(file.Fd(), &info) == 0 && S_ISDIR(info.st_mode)) ThrowOpenError(name, EISDIR);
  return file;
}

}  // namespace

bool FolderExists(const std::string& path) {
  if (IsDriveRoot(path)) return true;
  if (path.empty() || HasInvalidPathChars(path)) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& name) {
  if (name.empty() || HasInvalidPathChars(name)) return false;
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

int64_t FileSize(const std::string& name, bool followLinks) {
  if (name.empty() || HasInvalidPathChars(name)) return -1;
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return -1;
  if (S_ISLNK(info.st_mode) && followLinks && ::lstat(LinkTarget(name).c_str(), &info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) return 0;
  return int64_t(info.st_size);
}

TDateTime FileDate(const std::string& name) {
  CheckPathArgument(name);
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) ThrowOpenError(name, errno);
  return UnixToLocalDateTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

std::vector<uint8_t> ReadAllBytes(const std::string& name) { return ReadAllBytes(name, UINT64_MAX); }

std::vector<uint8_t> ReadAllBytes(const std::string& name, uint64_t maxBytes) {
  const TFileHandle file = OpenForReading(name);
  struct stat info {};
  std::vector<uint8_t> bytes;
  // Files under /proc, devices and pipes report no size: read on until the
  // end, or until past the limit.
  if (fstat(file.Fd(), &info) == 0 && info.st_size > 0) {
    if (uint64_t(info.st_size) > maxBytes) throw EFileTooLarge(name, int64_t(info.st_size), maxBytes);
    bytes.reserve(size_t(info.st_size));
  }
  uint8_t chunk[65536];
  while (true) {
    // One byte past the limit is enough to know the file is longer.
    const uint64_t room = maxBytes - bytes.size();
    const ssize_t n = ::read(file.Fd(), chunk, room >= sizeof chunk ? sizeof chunk : size_t(room) + 1);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Read error on " + Quoted(name) + ". " + std::strerror(errno));
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > maxBytes) throw EFileTooLarge(name, -1, maxBytes);
  }
  return bytes;
}

void AppendText(const std::string& name, const std::string& text) {
  CheckPathArgument(name);
  TFileHandle file(::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!file) ThrowOpenError(name, errno);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(file.Fd(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError("Write error on " + Quoted(name) + ". " + std::strerror(n < 0 ? errno : EIO));
    done += size_t(n);
  }
}

std::string LinkTarget(const std::string& name) {
  if (HasInvalidPathChars(name)) return name;
  std::string current = name;
  std::set<std::string> seen;
  // The hop limit catches cycles that never repeat a text, such as a link to "./itself".
  for (int hop = 0; hop < 40 && seen.insert(current).second; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string target(size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || size_t(n) >= target.size()) break;
    target.resize(size_t(n));
    current = CombinePath(ExtractFolder(current), target);
  }
  return current;
}

}  // namespace tessel
