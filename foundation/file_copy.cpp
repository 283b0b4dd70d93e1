#include "foundation/file_copy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"
#include "foundation/temp_folder.h"

namespace tessel {

namespace {

bool CopyData(int from, int to) {
  std::vector<uint8_t> buffer(1 << 20);
  while (true) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, std::span(buffer.data(), size_t(n)))) return false;
  }
}

// A fresh file beside Target that nobody else can have opened: O_EXCL on a
// random name in the target's own folder, so the final rename stays on one
// file system.
TFileHandle CreateSibling(const std::string& target, std::string& siblingName) {
  const std::string folder = ExtractFolder(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Part of the target's name makes a leftover recognisable after a crash;
    // only part, so that a long name still fits the file system's limit.
    siblingName = folder + '.' + ExtractName(target).substr(0, 200) + '.' + RandomFileName(8, "$$$");
    TFileHandle file(::open(siblingName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file || errno != EEXIST) return file;
  }
  return {};
}

// Moves the finished copy into place. Without Replace the target must not
// appear meanwhile either, so the check and the move are one step.
bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

std::string Quoted(const std::string& name) { return '"' + name + '"'; }

TFileHandle OpenToCompare(const std::string& name) {
  TFileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) throw EFOpenError("Cannot open file " + Quoted(name));
  return file;
}

bool ReadFull(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists) {
  if (source.empty() || target.empty() || HasInvalidPathChars(source) || HasInvalidPathChars(target)) return false;
  const std::string destination =
      FolderExists(target) ? IncludeTrailingDelimiter(target) + ExtractName(source) : target;
  const TFileHandle from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!from || fstat(from.Fd(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  struct stat existing {};
  if (::stat(destination.c_str(), &existing) == 0 && (failIfExists || S_ISDIR(existing.st_mode))) return false;

  std::string temporary;
  TFileHandle to = CreateSibling(destination, temporary);
  if (!to) return false;
  const timespec times[2] = {info.st_atim, info.st_mtim};
  bool ok = CopyData(from.Fd(), to.Fd()) && fchmod(to.Fd(), info.st_mode & 0777) == 0 &&
            futimens(to.Fd(), times) == 0 && fsync(to.Fd()) == 0;
  to.Close();
  ok = ok && MoveIntoPlace(temporary, destination, !failIfExists);
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool SameFileContent(const std::string& a, const std::string& b) {
  if (SamePath(a, b)) return true;
  if (HasInvalidPathChars(a) || HasInvalidPathChars(b)) return false;
  const int64_t size = FileSize(a, true);
  if (size < 0 || size != FileSize(b, true)) return false;
  if (size == 0) return true;
  const TFileHandle fileA = OpenToCompare(a);
  const TFileHandle fileB = OpenToCompare(b);
  // The answer does not depend on the block size; a few MiB keep memory low
  // for big files.
  const size_t block = size_t(std::min<int64_t>(size, 4 << 20));
  std::vector<uint8_t> bufferA(block), bufferB(block);
  for (int64_t left = size; left > 0;) {
    const size_t n = size_t(std::min<int64_t>(left, int64_t(block)));
    if (!ReadFull(fileA.Fd(), bufferA.data(), n)) throw EReadError("Read error on " + Quoted(a));
    if (!ReadFull(fileB.Fd(), bufferB.data(), n)) throw EReadError("Read error on " + Quoted(b));
    if (!std::equal(bufferA.begin(), bufferA.begin() + ptrdiff_t(n), bufferB.begin())) return false;
    left -= int64_t(n);
  }
  return true;
}

}  // namespace tessel
