#include "cli/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cli/cli_errors.h"
#include "foundation/file_funcs.h"

namespace tessel {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  throw ECommandError(path + ": " + what + ": " + std::strerror(error));
}

// Owns the temporary file until it has been renamed into place.
class TTemporaryFile {
 public:
  // `permissions`: those of the file being replaced, or none for a new file.
  TTemporaryFile(const std::string& target, std::optional<mode_t> permissions) {
    std::filesystem::path p(target);
    std::filesystem::path folder = p.parent_path().empty() ? "." : p.parent_path();
    Name = (folder / ("." + p.filename().string() + ".XXXXXX")).string();
    Fd = mkstemp(Name.data());
    if (Fd < 0) Fail(target, "cannot create a file in " + folder.string(), errno);
    // mkstemp makes 0600; a replaced file keeps its permissions, a new one gets
    // what any new file gets.
    if (!permissions) {
      const mode_t mask = umask(0);
      umask(mask);
      permissions = 0666 & ~mask;
    }
    fchmod(Fd, *permissions);
  }
  ~TTemporaryFile() {
    if (Fd >= 0) close(Fd);
    if (!Kept) unlink(Name.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  std::string Name;
  int Fd = -1;
  bool Kept = false;
};

void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(path, "cannot write", n < 0 ? errno : ENOSPC);
    bytes = bytes.subspan(std::size_t(n));
  }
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
  try {
    WriteAll(fd, bytes, path);
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0) Fail(path, "cannot write", errno);
}

void ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, std::optional<mode_t> permissions) {
  TTemporaryFile temp(path, permissions);
  WriteAll(temp.Fd, bytes, path);
  if (fsync(temp.Fd) != 0) Fail(path, "cannot write", errno);
  int fd = temp.Fd;
  temp.Fd = -1;
  if (close(fd) != 0) Fail(path, "cannot write", errno);
  if (rename(temp.Name.c_str(), path.c_str()) != 0) Fail(path, "cannot write", errno);
  temp.Kept = true;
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
  if (stat(target.c_str(), &info) != 0) return ReplaceFile(target, bytes, std::nullopt);
  if (S_ISDIR(info.st_mode)) Fail(path, "cannot write", EISDIR);
  if (!S_ISREG(info.st_mode)) return WriteThrough(target, bytes);
  ReplaceFile(target, bytes, info.st_mode & 07777);
}

}  // namespace tessel
