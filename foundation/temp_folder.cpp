#include "foundation/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/delete_tree.h"
#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "foundation/text_funcs.h"

namespace tessel {

namespace {

std::string AbsoluteVariable(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value == '/' ? IncludeTrailingDelimiter(value) : std::string();
}

bool IsPrivateFolder(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::string PlainTempFolder() {
  const std::string tmpDir = AbsoluteVariable("TMPDIR");
  return !tmpDir.empty() && FolderExists(tmpDir) ? tmpDir : "/tmp/";
}

// The folder's name: the program's, unless that is empty (an executable named
// ".x", or no readable /proc/self/exe), "." or ".." — which would make the base
// folder itself, or its parent, the folder that is emptied below.
std::string OwnFolderName() {
  const std::string name = ProgramName();
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return "tessel";
  return name;
}

std::string OwnTempFolder() {
  const std::string base = PrivateTempBase();
  if (base.empty())
    throw EOSError(ENOENT, "No private folder for temporary files: neither XDG_RUNTIME_DIR nor HOME is usable");
  const std::string own = base + OwnFolderName() + '/';
  // Whatever the name, the base folder holds other programs' files (sound,
  // D-Bus and Wayland sockets in the runtime folder): never empty it.
  if (ParentFolder(own) != base)
    throw EOSError(EINVAL, "The folder for temporary files \"" + own + "\" is not inside \"" + base + "\"");
  // Someone else's folder, or a link, in our folder's place is never used and
  // never emptied; falling back to a shared folder would hand it the files.
  if (!MakePrivateFolder(own))
    throw EOSError(EACCES, "The folder for temporary files \"" + own + "\" is not private to this user");
  DeleteTree(own, false, true);
  return own;
}

int OpenUnnamed(const std::string& folder) { return ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600); }

// Where O_TMPFILE is not supported, a named file that is unlinked at once
// behaves the same to its holder.
int OpenNamedAndUnlink(const std::string& folder) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = IncludeTrailingDelimiter(folder) + RandomFileName(8, "$$$");
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::unlink(name.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

std::string PrivateTempBase() {
  const std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR");
  struct stat info {};
  if (!runtime.empty() && ::lstat(ExcludeTrailingDelimiter(runtime).c_str(), &info) == 0 && IsPrivateFolder(info))
    return runtime;
  const std::string cache = AbsoluteVariable("XDG_CACHE_HOME");
  if (!cache.empty()) return cache;
  const std::string home = AbsoluteVariable("HOME");
  return home.empty() ? std::string() : home + ".cache/";
}

bool MakePrivateFolder(const std::string& folder) {
  const std::string path = ExcludeTrailingDelimiter(folder);
  if (path.empty() || HasInvalidPathChars(path)) return false;
  const std::string parent = ParentFolder(path);
  if (parent != path && !FolderExists(parent) && !MakePrivateFolder(parent)) return false;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && IsPrivateFolder(info);
}

std::string TempFolder(bool ownSubfolder) {
  static std::mutex lock;
  static std::optional<std::string> plain, own;
  std::lock_guard guard(lock);
  std::optional<std::string>& entry = ownSubfolder ? own : plain;
  if (!entry) entry = ownSubfolder ? OwnTempFolder() : PlainTempFolder();
  return *entry;
}

std::string RandomFileName(int length, const std::string& ext) {
  std::string name;
  for (int i = 0; i < length; ++i) name += char('A' + RandomRange(0, 25));
  return ext.empty() ? name : ChangeNameExtension(name, ext);
}

TFileHandle CreateTempFile(const std::string& folder, bool failLoudly) {
  int fd = -1;
  if (HasInvalidPathChars(folder)) {
    errno = EINVAL;
  } else {
    fd = OpenUnnamed(folder);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) fd = OpenNamedAndUnlink(folder);
  }
  if (fd < 0 && failLoudly) {
    const int error = errno;
    throw EOSError(error, "Cannot create a temporary file in \"" + folder + "\". " + std::strerror(error));
  }
  return TFileHandle(fd);
}

}  // namespace tessel
