#include "update/update_folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "foundation/path_funcs.h"

namespace tessel {

namespace {

struct TDirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries) {
  // A trailing "/" would make the open follow a link in the last place.
  const std::string path = ExcludeTrailingDelimiter(folder);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<DIR, TDirCloser> dir(fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  errno = 0;
  while (const dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(fd, e->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    entries.push_back({name, S_ISDIR(info.st_mode)});
    errno = 0;
  }
  return errno == 0;
}

}  // namespace tessel
