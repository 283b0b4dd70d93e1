#include "cli/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cli/cli_errors.h"
#include "cli/text_encoding.h"
#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"
#include "foundation/replace_file.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error) {
  throw ECommandError(ShownPath(path) + ": " + what + ": " + std::strerror(error));
}

// The descriptor Path names when it is one of this process's own: Path is
// /proc/self/fd/N (/dev/fd/N, /dev/stdout and the like link there), which
// canonically is /proc/<pid>/fd/N or /proc/<pid>/task/<tid>/fd/N.
std::optional<int> DescriptorNamedBy(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name.size() > 9 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::error_code error;
  const fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
  const fs::path self = fs::path("/proc") / std::to_string(::getpid());
  if (error || folder.filename() != "fd") return std::nullopt;
  const fs::path owner = folder.parent_path();
  if (owner != self && owner.parent_path() != self / "task") return std::nullopt;
  return std::stoi(name);
}

// Follows Path's links one by one: any of them may be the descriptor's name.
std::optional<int> OwnDescriptor(const std::string& path) {
  fs::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (const std::optional<int> fd = DescriptorNamedBy(current)) return fd;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) return std::nullopt;
    const fs::path target = fs::read_symlink(current, error);
    if (error) return std::nullopt;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return std::nullopt;
}

// As cp does: an existing file the user may not write is left alone, and so is
// another user's file in a folder with the sticky bit (/tmp), which the
// folder's write permission alone would let a rename replace.
void RefuseProtectedFile(const std::string& path, const std::string& target, const struct stat& info) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, "cannot write", errno);
  const fs::path folder = fs::path(target).parent_path();
  struct stat folderInfo {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0) return;
  const uid_t user = ::geteuid();
  if ((folderInfo.st_mode & S_ISVTX) && user != 0 && info.st_uid != user && folderInfo.st_uid != user)
    throw ECommandError(ShownPath(path) + ": cannot replace a file of another user in a folder with the sticky bit");
}

// Without this the rename itself could be lost on a crash, leaving the old
// file. A new file has no old one to fall back to: it goes without.
void SyncFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Big enough that a write costs little beside the bytes it carries, small
// enough to stay in the cache while the next piece is made.
constexpr std::size_t BufferBytes = 64 * 1024;

}  // namespace

void RefuseOverwritingInput(const std::string& input, const std::string& output) {
  struct stat in {
  }, out{};
  if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw ECommandError(ShownPath(output) + ": is the input file " + ShownPath(input) + "; refusing to overwrite it");
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  TOutputFile output(path);
  output.Write(bytes);
  output.Finish();
}

TOutputFile::TOutputFile(const std::string& path) : vPath(path) {
  // -o /dev/stdout >> log: the bytes go where the shell sent them, and log
  // keeps what it held.
  if (const std::optional<int> fd = OwnDescriptor(path)) {
    vFd = *fd;
    return;
  }
  // A link keeps linking: the file it leads to, existing or not yet, gets the
  // new contents.
  const std::string target = LinkTarget(path);
  struct stat info {};
  if (stat(target.c_str(), &info) != 0) {
    OpenReplacement(target, NewFilePermissions());
    return;
  }
  if (S_ISDIR(info.st_mode)) Fail(path, "cannot write", EISDIR);
  if (!S_ISREG(info.st_mode)) {
    // A device or a pipe (-o /dev/null, a FIFO a reader waits on) is written
    // through; replacing it with a plain file would break it for everyone.
    vDevice = TFileHandle(open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!vDevice) Fail(path, "cannot open", errno);
    vFd = vDevice.Fd();
    return;
  }
  RefuseProtectedFile(path, target, info);
  OpenReplacement(target, info.st_mode & 07777);
}

TOutputFile TOutputFile::StandardOutput() {
  TOutputFile output;
  output.vPath = "-";
  output.vStandard = true;
  output.vFd = STDOUT_FILENO;
  return output;
}

void TOutputFile::OpenReplacement(const std::string& target, mode_t permissions) {
  vTarget = target;
  vReplacement.emplace(target, permissions, TFileReplacement::TFlush::WhenReplacing);
  if (const std::optional<TReplaceFailure>& failure = vReplacement->Failure()) {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    Fail(vPath, "cannot create a file in " + ShownPath(folder.empty() ? std::string(".") : folder.string()),
         failure->Error);
  }
}

void TOutputFile::WriteFailed(int error) const {
  if (vStandard) throw ECommandError(std::string("-o -: cannot write to standard output: ") + std::strerror(error));
  Fail(vPath, "cannot write", error);
}

void TOutputFile::Send(std::span<const uint8_t> bytes) {
  if (!vReplacement) {
    if (!WriteAll(vFd, bytes)) WriteFailed(errno);
    return;
  }
  vReplacement->Write(bytes);
  if (const std::optional<TReplaceFailure>& failure = vReplacement->Failure()) WriteFailed(failure->Error);
}

void TOutputFile::Write(std::span<const uint8_t> bytes) {
  if (vBuffer.size() + bytes.size() > BufferBytes) {
    Send(vBuffer);
    vBuffer.clear();
    if (bytes.size() >= BufferBytes) return Send(bytes);
  }
  if (vBuffer.capacity() == 0) vBuffer.reserve(BufferBytes);
  vBuffer.insert(vBuffer.end(), bytes.begin(), bytes.end());
}

void TOutputFile::Finish() {
  Send(vBuffer);
  vBuffer.clear();
  if (vDevice && ::close(vDevice.Release()) != 0) WriteFailed(errno);
  if (!vReplacement) return;
  if (const std::optional<TReplaceFailure> failure = vReplacement->Commit()) WriteFailed(failure->Error);
  if (vReplacement->Flushed()) SyncFolderOf(vTarget);
}

}  // namespace tessel
