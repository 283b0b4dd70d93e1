#include "foundation/trash.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_handle.h"
#include "foundation/path_funcs.h"

namespace tessel {

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? home : std::string();
}

// The device a path is on, or would be on once created: that of its nearest
// existing ancestor.
bool DeviceOf(std::string path, dev_t& device) {
  while (true) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      device = info.st_dev;
      return true;
    }
    const std::string parent = ParentFolder(path);
    if (parent == path) return false;
    path = parent;
  }
}

// The top folder of the file system that holds Folder (a real, absolute path).
std::string MountPoint(const std::string& folder, dev_t device) {
  std::string current = IncludeTrailingDelimiter(folder);
  while (!IsDriveRoot(current)) {
    const std::string parent = ParentFolder(current);
    struct stat info {};
    if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
    current = parent;
  }
  return current;
}

// A trash folder we may use: a real folder, no link, ours and closed to others.
bool OwnPrivateFolder(const std::string& path, bool create) {
  if (create) ::mkdir(path.c_str(), 0700);
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

bool MakeFoldersOf(const std::string& trash) {
  std::error_code error;
  std::filesystem::create_directories(trash, error);
  for (const char* sub : {"files", "info"}) {
    const std::string path = trash + sub;
    ::mkdir(path.c_str(), 0700);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}

// The trash for a file on a file system other than the home trash's: the
// shared $topdir/.Trash (only with its sticky bit, and never a link) with a
// folder per user, else $topdir/.Trash-$uid.
std::string TopDirTrash(const std::string& topDir) {
  const std::string uid = std::to_string(geteuid());
  struct stat shared {};
  const std::string sharedPath = topDir + ".Trash";
  if (::lstat(sharedPath.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
    const std::string own = sharedPath + '/' + uid;
    if (OwnPrivateFolder(own, true)) return own + '/';
  }
  const std::string own = topDir + ".Trash-" + uid;
  return OwnPrivateFolder(own, true) ? own + '/' : std::string();
}

std::string EscapedPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if ((c < 0x80 && std::isalnum(c)) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string TrashInfoText(const std::string& originalPath) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + EscapedPath(originalPath) + "\nDeletionDate=" + date + "\n";
}

// "game.scr", then "game.2.scr", "game.3.scr" ...
std::string Candidate(const std::string& name, int n) {
  if (n == 1) return name;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name + '.' + std::to_string(n);
  return name.substr(0, dot) + '.' + std::to_string(n) + name.substr(dot);
}

// Renames without replacing anything that appeared at the target meanwhile;
// file systems without RENAME_NOREPLACE get the plain rename after a check.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat existing {};
  return ::lstat(to.c_str(), &existing) != 0 && ::rename(from.c_str(), to.c_str()) == 0;
}

bool WriteWhole(int fd, const std::string& text) {
  return WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) && ::fsync(fd) == 0;
}

// The .trashinfo file is created first with O_EXCL: that claims the name, so two
// programs trashing files of the same name never overwrite each other.
bool MoveInto(const std::string& trash, const std::string& name, const std::string& recordedPath) {
  if (!MakeFoldersOf(trash)) return false;
  const std::string baseName = ExtractName(ExcludeTrailingDelimiter(name));
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = Candidate(baseName, n);
    const std::string infoPath = trash + "info/" + candidate + ".trashinfo";
    TFileHandle info(::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!info) {
      if (errno == EEXIST) continue;
      return false;
    }
    const std::string filesPath = trash + "files/" + candidate;
    struct stat existing {};
    const bool taken = ::lstat(filesPath.c_str(), &existing) == 0;
    const bool ok = !taken && WriteWhole(info.Fd(), TrashInfoText(recordedPath)) && RenameNoReplace(name, filesPath);
    info.Close();
    if (ok) return true;
    ::unlink(infoPath.c_str());
    if (!taken) return false;
  }
  return false;
}

}  // namespace

std::string HomeTrashFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome == '/') return IncludeTrailingDelimiter(dataHome) + "Trash/";
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : IncludeTrailingDelimiter(home) + ".local/share/Trash/";
}

bool MoveToTrash(const std::string& name) {
  if (IsBlank(name) || HasInvalidPathChars(name)) return false;
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return false;
  std::error_code error;
  const std::string absolute =
      std::filesystem::absolute(ExcludeTrailingDelimiter(name), error).lexically_normal().string();
  if (error) return false;

  const std::string home = HomeTrashFolder();
  dev_t homeDevice{};
  if (!home.empty() && DeviceOf(home, homeDevice) && homeDevice == info.st_dev)
    return MoveInto(home, absolute, absolute);

  const std::string folder = std::filesystem::canonical(ExtractFolder(absolute), error).string();
  if (error) return false;
  const std::string topDir = MountPoint(folder, info.st_dev);
  const std::string trash = TopDirTrash(topDir);
  if (trash.empty()) return false;
  // Paths in a top-folder trash are relative to that folder, so the trash
  // still works when the medium is mounted elsewhere.
  const std::string inTopDir = IncludeTrailingDelimiter(folder).substr(topDir.size()) + ExtractName(absolute);
  return MoveInto(trash, absolute, inTopDir);
}

}  // namespace tessel
