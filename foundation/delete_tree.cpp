#include "foundation/delete_tree.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_errors.h"
#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"
#include "foundation/trash.h"

namespace tessel {

namespace {

struct TDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

class TTreeEraser {
 public:
  explicit TTreeEraser(bool ignoreErrors) : vIgnoreErrors(ignoreErrors) {}

  // Works relative to an open folder handle and opens every subfolder with
  // O_NOFOLLOW, so a link swapped in for a folder while we work is refused
  // instead of followed out of the tree.
  void EmptyFolder(int folderFd, const std::string& path) {
    TFileHandle own(::dup(folderFd));
    if (!own) return Fail(path, errno);
    std::unique_ptr<DIR, TDirCloser> dir(fdopendir(own.Fd()));
    if (!dir) return Fail(path, errno);
    own.Release();
    while (dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      RemoveEntry(dirfd(dir.get()), name, CombinePath(path, name));
    }
  }

  void Fail(const std::string& path, int error) {
    if (!vIgnoreErrors) throw EOSError(error, "Cannot delete " + ('"' + path + '"') + ". " + std::strerror(error));
  }

 private:
  void RemoveEntry(int parentFd, const std::string& name, const std::string& path) {
    struct stat info {};
    if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Fail(path, errno);
    if (!S_ISDIR(info.st_mode)) {
      if (unlinkat(parentFd, name.c_str(), 0) != 0) Fail(path, errno);
      return;
    }
    const TFileHandle child(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) return Fail(path, errno);
    EmptyFolder(child.Fd(), path);
    if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) Fail(path, errno);
  }

  bool vIgnoreErrors;
};

}  // namespace

bool RemoveFile(const std::string& name, bool toRecycleBin) {
  // A name with a NUL can name no file; the system would cut it and delete another.
  if (IsBlank(name) || HasInvalidPathChars(name)) return true;
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (S_ISDIR(info.st_mode)) return true;
  if (toRecycleBin) return MoveToTrash(name);
  return ::unlink(name.c_str()) == 0;
}

void DeleteTree(const std::string& folder, bool removeFolder, bool ignoreErrors) {
  TTreeEraser eraser(ignoreErrors);
  const std::string path = ExcludeTrailingDelimiter(folder);
  if (HasInvalidPathChars(path)) return eraser.Fail(folder, EINVAL);
  struct stat info {};
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) return eraser.Fail(folder, path.empty() ? ENOENT : errno);
  if (S_ISLNK(info.st_mode)) {
    if (::unlink(path.c_str()) != 0) eraser.Fail(folder, errno);
    return;
  }
  const TFileHandle handle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!handle) return eraser.Fail(folder, errno);
  eraser.EmptyFolder(handle.Fd(), path);
  if (removeFolder && !IsDriveRoot(path) && ::rmdir(path.c_str()) != 0) eraser.Fail(folder, errno);
}

}  // namespace tessel
