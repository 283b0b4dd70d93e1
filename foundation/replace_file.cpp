#include "foundation/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace tessel {

std::optional<TReplaceFailure> ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes,
                                                   mode_t permissions) {
  TFileReplacement replacement(path, permissions);
  replacement.Write(bytes);
  return replacement.Commit();
}

TFileReplacement::TFileReplacement(std::string path, mode_t permissions, TFlush flush)
    : vPath(std::move(path)), vFlush(flush) {
  const std::filesystem::path target(vPath);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  vTemporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  vFile = TFileHandle(::mkstemp(vTemporary.data()));
  if (!vFile) {
    vFailure = {TReplaceFailure::Create, errno};
    vTemporary.clear();
    return;
  }
  // mkstemp makes 0600. A file system that keeps its own permissions (exFAT,
  // FAT) refuses the change; the file is written all the same.
  (void)::fchmod(vFile.Fd(), permissions);
}

TFileReplacement::TFileReplacement(TFileReplacement&& other) noexcept
    : vPath(std::move(other.vPath)),
      vTemporary(std::exchange(other.vTemporary, {})),
      vFile(std::move(other.vFile)),
      vFailure(other.vFailure),
      vFlush(other.vFlush),
      vFlushed(other.vFlushed) {}

TFileReplacement::~TFileReplacement() { Discard(); }

void TFileReplacement::Discard() {
  vFile.Close();
  if (!vTemporary.empty()) ::unlink(vTemporary.c_str());
  vTemporary.clear();
}

void TFileReplacement::Write(std::span<const uint8_t> bytes) {
  if (vFailure || !vFile) return;
  if (!WriteAll(vFile.Fd(), bytes)) vFailure = {TReplaceFailure::Write, errno};
}

std::optional<TReplaceFailure> TFileReplacement::Commit() {
  if (!vFailure && !vFile) vFailure = {TReplaceFailure::Close, EBADF};  // committed before
  struct stat existing {};
  vFlushed = !vFailure && (vFlush == TFlush::Always || ::lstat(vPath.c_str(), &existing) == 0);
  if (vFlushed && ::fsync(vFile.Fd()) != 0) vFailure = {TReplaceFailure::Sync, errno};
  if (!vFailure && ::close(vFile.Release()) != 0) vFailure = {TReplaceFailure::Close, errno};
  if (!vFailure && ::rename(vTemporary.c_str(), vPath.c_str()) != 0) vFailure = {TReplaceFailure::Rename, errno};
  if (vFailure) {
    Discard();
    return vFailure;
  }
  vTemporary.clear();
  return std::nullopt;
}

mode_t NewFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace tessel
