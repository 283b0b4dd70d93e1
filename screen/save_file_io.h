#pragma once
// The few POSIX file calls a save needs, with every partial read or write
// completed or turned into an error, so the caller sees one result per step.

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace tessel::saveio {

// An open file descriptor, closed when it goes out of scope.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : vFd(fd) {}
  TFd(TFd&& other) noexcept : vFd(other.vFd) { other.vFd = -1; }
  TFd& operator=(TFd&& other) noexcept;
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd();

  int Get() const { return vFd; }
  bool IsOpen() const { return vFd >= 0; }
  // Closes now and reports what close() said; a late write error can surface here.
  std::error_code Close();

 private:
  int vFd = -1;
};

std::error_code LastError();

// Fills all of Bytes from Offset; a file that ends early is an error (EIO).
std::error_code ReadAt(int fd, uint64_t offset, std::span<uint8_t> bytes);
// Writes all of Bytes at Offset, retrying short writes.
std::error_code WriteAt(int fd, uint64_t offset, std::span<const uint8_t> bytes);
// Copies From from its start to its end into To from its start.
std::error_code CopyContents(int from, int to);
// Renames without replacing an existing target (EEXIST then).
std::error_code RenameNoReplace(const std::string& from, const std::string& to);
// Makes renames in Folder durable; a failure here loses nothing, so it is not reported.
void SyncFolder(const std::string& folder);
// The file a chain of symbolic links ends at (Name itself when it is no link).
// A cycle stops after 40 links; opening the result then fails with ELOOP.
std::string FinalLinkTarget(const std::string& name);
// Gives Fd the owner, group and permission bits Info names. True when all of
// them now match; an ordinary user cannot give a file to someone else.
bool KeepOwnerAndMode(int fd, const struct stat& info);
// An exclusive flock on Fd without waiting. Held: true. Someone else holds a
// lock on the file: false. A file system without locks counts as held, so it
// cannot keep every save from running.
bool TryLock(int fd);

}  // namespace tessel::saveio
