#include "screen/save_file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace tessel::saveio {

TFd& TFd::operator=(TFd&& other) noexcept {
  if (this != &other) {
    Close();
    vFd = other.vFd;
    other.vFd = -1;
  }
  return *this;
}

TFd::~TFd() { Close(); }

std::error_code TFd::Close() {
  if (vFd < 0) return {};
  // Linux releases the descriptor even when close() fails, so never retry it.
  const int result = ::close(vFd);
  vFd = -1;
  return result == 0 ? std::error_code() : LastError();
}

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code ReadAt(int fd, uint64_t offset, std::span<uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) return std::make_error_code(std::errc::io_error);
    done += std::size_t(n);
  }
  return {};
}

std::error_code WriteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) return std::make_error_code(std::errc::io_error);
    done += std::size_t(n);
  }
  return {};
}

std::error_code CopyContents(int from, int to) {
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) return {};
    if (auto error = WriteAt(to, offset, std::span(buffer.data(), std::size_t(n)))) return error;
    offset += uint64_t(n);
  }
}

std::error_code RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return LastError();
  // A file system without the no-replace flag: check, then rename. The gap
  // between the two is the best such a file system allows.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return LastError();
}

void SyncFolder(const std::string& folder) {
  TFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.IsOpen()) ::fsync(dir.Get());
}

std::string FinalLinkTarget(const std::string& name) {
  std::filesystem::path current = name;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) break;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current.string();
}

bool KeepOwnerAndMode(int fd, const struct stat& info) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  bool owner = now.st_uid == info.st_uid && now.st_gid == info.st_gid;
  if (!owner) owner = ::fchown(fd, info.st_uid, info.st_gid) == 0;
  // After the owner: changing it clears the set-id bits.
  const bool mode = ::fchmod(fd, info.st_mode & 07777) == 0;
  return owner && mode;
}

bool TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
  return true;
}

}  // namespace tessel::saveio
