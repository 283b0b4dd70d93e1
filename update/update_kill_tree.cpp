#include "update/update_kill_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "foundation/delete_tree.h"
#include "foundation/path_funcs.h"
#include "update/update_folder_entries.h"
#include "update/update_log.h"

namespace tessel {

bool DeleteLogged(const std::string& fileName) {
  const bool deleted = RemoveFile(fileName);
  WriteLog("DEL \"" + fileName + "\"");
  return deleted;
}

bool KillTree(const std::string& folder, bool removeSelf) {
  const std::string root = IncludeTrailingDelimiter(folder);
  std::vector<TFolderEntry> entries;
  if (root.empty() || !ListFolder(root, entries)) return false;
  const std::string log = LogFileName();
  for (const TFolderEntry& e : entries) {
    const std::string path = root + e.Name;
    if (e.Folder) {
      if (!KillTree(path, true)) return false;
    } else if (!SamePath(path, log) && !DeleteLogged(path)) {
      return false;
    }
  }
  return !removeSelf || ::rmdir(ExcludeTrailingDelimiter(root).c_str()) == 0;
}

bool IsZipFile(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 4> head{};
  const bool read = ::read(fd, head.data(), head.size()) == ssize_t(head.size());
  ::close(fd);
  return read && head == std::array<unsigned char, 4>{'P', 'K', 3, 4};
}

}  // namespace tessel
