#include "update/update_handover.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/path_funcs.h"

namespace tessel {

namespace {

constexpr const char* HandOverFolder = "AutoUpdate";

bool IsUsersFolder(const struct stat& info, uid_t uid, mode_t closed) {
  return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & closed) == 0;
}

std::string AccountHome(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !entry.pw_dir ||
      entry.pw_dir[0] != '/')
    return {};
  return entry.pw_dir;
}

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool Refuse(std::string& why, std::string text) {
  why = std::move(text);
  return false;
}

}  // namespace

std::string HandOverBase(uid_t uid) {
  const std::string runtime = "/run/user/" + std::to_string(uid);
  struct stat info {};
  if (::lstat(runtime.c_str(), &info) == 0 && IsUsersFolder(info, uid, 077)) return runtime + '/';
  const std::string home = AccountHome(uid);
  return home.empty() ? std::string() : IncludeTrailingDelimiter(home) + ".cache/";
}

std::string HandOverReleaseFile(const std::string& base) {
  return IncludeTrailingDelimiter(base) + HandOverFolder + '/' + InstalledProgramName + ".release";
}

bool OpenHandOverRelease(const std::string& base, uid_t uid, uint64_t maxBytes, TFileHandle& file,
                         std::string& why) {
  const std::string baseFolder = ExcludeTrailingDelimiter(base);
  struct stat info {};
  TFileHandle top(::open(baseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!top || fstat(top.Fd(), &info) != 0) return Refuse(why, Reason("\"" + baseFolder + "\" cannot be opened"));
  if (!IsUsersFolder(info, uid, 022))
    return Refuse(why, "\"" + baseFolder + "\" is not a folder of the user's that only the user may write");
  TFileHandle folder(::openat(top.Fd(), HandOverFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const std::string folderName = baseFolder + '/' + HandOverFolder;
  if (!folder || fstat(folder.Fd(), &info) != 0) return Refuse(why, Reason("\"" + folderName + "\" cannot be opened"));
  if (!IsUsersFolder(info, uid, 077)) return Refuse(why, "\"" + folderName + "\" is not the user's private folder");
  const std::string name = std::string(InstalledProgramName) + ".release";
  const std::string fileName = folderName + '/' + name;
  // Looked at before it is opened: opening a FIFO or a device can block or act.
  struct stat before {};
  if (fstatat(folder.Fd(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
    return Refuse(why, Reason("\"" + fileName + "\" cannot be read"));
  if (!S_ISREG(before.st_mode) || before.st_uid != uid)
    return Refuse(why, "\"" + fileName + "\" is not a regular file of the user's");
  if (uint64_t(before.st_size) > maxBytes)
    return Refuse(why, "\"" + fileName + "\" is larger than " + std::to_string(maxBytes) + " bytes");
  file = TFileHandle(::openat(folder.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file || fstat(file.Fd(), &info) != 0) return Refuse(why, Reason("\"" + fileName + "\" cannot be opened"));
  if (info.st_dev != before.st_dev || info.st_ino != before.st_ino || !S_ISREG(info.st_mode)) {
    file.Close();
    return Refuse(why, "\"" + fileName + "\" was replaced while it was opened");
  }
  return true;
}

}  // namespace tessel
