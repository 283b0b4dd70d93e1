#include "json/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/file_handle.h"
#include "foundation/replace_file.h"

namespace tessel {

namespace {

std::string Quoted(const std::string& name) { return '"' + name + '"'; }

[[noreturn]] void ThrowCreateError(const std::string& name, int error) {
  throw EFOpenError("Cannot create file " + Quoted(name) + ". " + std::strerror(error));
}

[[noreturn]] void ThrowWriteError(const std::string& name, int error) {
  throw EWriteError("Write error on " + Quoted(name) + ". " + std::strerror(error));
}

void WriteThrough(const std::string& name, std::span<const uint8_t> bytes) {
  TFileHandle file(::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
  if (!file) ThrowCreateError(name, errno);
  if (!WriteAll(file.Fd(), bytes)) ThrowWriteError(name, errno);
}

}  // namespace

void ReplaceJSONFile(const std::string& fileName, std::span<const uint8_t> bytes) {
  if (fileName.empty()) throw EArgumentException("Path is empty");
  const std::string target = LinkTarget(fileName);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) ThrowCreateError(fileName, EISDIR);
  if (exists && !S_ISREG(info.st_mode)) return WriteThrough(target, bytes);
  const mode_t mode = exists ? info.st_mode & 07777 : NewFilePermissions();
  const std::optional<TReplaceFailure> failure = ReplaceFileContents(target, bytes, mode);
  if (!failure) return;
  if (failure->Step == TReplaceFailure::Create) ThrowCreateError(fileName, failure->Error);
  ThrowWriteError(fileName, failure->Error);
}

}  // namespace tessel
