#include "cli/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/cli_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"
#include "foundation/replace_file.h"

namespace tessel {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  throw ECommandError(path + ": " + what + ": " + std::strerror(error));
}

// Without this the rename itself could be lost on a crash, leaving the old file.
void SyncFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// A device or a pipe (-o /dev/null, a FIFO a reader waits on) is written
// through; replacing it with a plain file would break it for everyone.
void WriteThrough(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) Fail(path, "cannot open", errno);
  if (!WriteAll(fd, bytes)) {
    const int error = errno;
    close(fd);
    Fail(path, "cannot write", error);
  }
  if (close(fd) != 0) Fail(path, "cannot write", errno);
}

void ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, mode_t permissions) {
  if (const std::optional<TReplaceFailure> failure = ReplaceFileContents(path, bytes, permissions)) {
    if (failure->Step != TReplaceFailure::Create) Fail(path, "cannot write", failure->Error);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    Fail(path, "cannot create a file in " + (folder.empty() ? std::string(".") : folder.string()), failure->Error);
  }
  SyncFolderOf(path);
}

}  // namespace

void RefuseOverwritingInput(const std::string& input, const std::string& output) {
  struct stat in {
  }, out{};
  if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw ECommandError(output + ": is the input file " + input + "; refusing to overwrite it");
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  // A link keeps linking: the file it leads to, existing or not yet, gets the
  // new contents.
  const std::string target = LinkTarget(path);
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) return ReplaceFile(target, bytes, NewFilePermissions());
  if (S_ISDIR(info.st_mode)) Fail(path, "cannot write", EISDIR);
  if (!S_ISREG(info.st_mode)) return WriteThrough(target, bytes);
  ReplaceFile(target, bytes, info.st_mode & 07777);
}

}  // namespace tessel
