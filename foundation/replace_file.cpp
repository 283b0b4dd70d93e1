#include "foundation/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "foundation/file_handle.h"

namespace tessel {

std::optional<TReplaceFailure> ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes,
                                                   mode_t permissions) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  TFileHandle file(::mkstemp(temporary.data()));
  if (!file) return TReplaceFailure{TReplaceFailure::Create, errno};
  // mkstemp makes 0600. A file system that keeps its own permissions (exFAT,
  // FAT) refuses the change; the file is written all the same.
  (void)::fchmod(file.Fd(), permissions);
  std::optional<TReplaceFailure> failure;
  if (!WriteAll(file.Fd(), bytes)) failure = {TReplaceFailure::Write, errno};
  if (!failure && ::fsync(file.Fd()) != 0) failure = {TReplaceFailure::Sync, errno};
  if (!failure && ::close(file.Release()) != 0) failure = {TReplaceFailure::Close, errno};
  if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0) failure = {TReplaceFailure::Rename, errno};
  if (failure) {
    file.Close();
    ::unlink(temporary.c_str());
  }
  return failure;
}

mode_t NewFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace tessel
