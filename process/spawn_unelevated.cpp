#include "process/spawn_unelevated.h"

#include "process/spawn_lookup.h"
#include "process/spawn_plan.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

struct TUser {
  TLaunchCredentials Credentials;
  std::string Name;
  std::string Home;
};

// The user behind the elevation, or the errno that says why there is none.
int ElevatingUid(uid_t& uid) {
  const char* variable = qEnvironmentVariableIsSet("PKEXEC_UID") ? "PKEXEC_UID" : "SUDO_UID";
  if (!qEnvironmentVariableIsSet(variable)) return ENOENT;
  const std::string text = qgetenv(variable).toStdString();
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, uid);
  if (text.empty() || error != std::errc() || stop != end || uid == uid_t(-1)) return EINVAL;
  return uid == 0 ? EPERM : 0;
}

int LookUpUser(uid_t uid, TUser& user) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  int error;
  while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (error != 0) return error;
  if (!found) return ENOENT;
  user.Name = entry.pw_name;
  user.Home = entry.pw_dir;
  user.Credentials.Uid = entry.pw_uid;
  user.Credentials.Gid = entry.pw_gid;
  // What initgroups would set; looked up here because the child may not read
  // the group database after the fork.
  int count = 32;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  while (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) groups.resize(size_t(count));
  groups.resize(size_t(count));
  user.Credentials.Groups = std::move(groups);
  return user.Credentials.Uid == 0 ? EPERM : 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void MakeUserEnvironment(TEnvironment& environment, const TUser& user) {
  environment.Set("HOME", user.Home);
  environment.Set("USER", user.Name);
  environment.Set("LOGNAME", user.Name);
  const std::string runtime = "/run/user/" + std::to_string(user.Credentials.Uid);
  if (IsFolder(runtime))
    environment.Set("XDG_RUNTIME_DIR", runtime);
  else
    environment.Remove("XDG_RUNTIME_DIR");
  // The started program is not elevated; these would say it is.
  for (const char* name : {"PKEXEC_UID", "SUDO_UID", "SUDO_GID", "SUDO_USER", "SUDO_COMMAND"}) environment.Remove(name);
}

bool Failed(int error) {
  errno = error;
  return false;
}

}  // namespace

bool RunUnelevated(const QString& fileName, const QString& params, const QString& directory) {
  errno = 0;
  const TTarget target = ClassifyTarget(fileName);
  if (target.Kind != TTargetKind::Program) return Failed(target.Error != 0 ? target.Error : EACCES);
  TLaunchRequest request = ProgramRequest(target.Path, SplitParams(params));
  request.Directory = QFile::encodeName(directory).toStdString();
  if (geteuid() == 0) {
    uid_t uid = 0;
    TUser user;
    if (const int error = ElevatingUid(uid); error != 0) return Failed(error);
    if (const int error = LookUpUser(uid, user); error != 0) return Failed(error);
    request.User = user.Credentials;
    MakeUserEnvironment(request.Environment, user);
    request.QuietStdio = true;
  }
  const TLaunched launched = Launch(request, TLaunchMode::Detached);
  return launched.Error == 0 || Failed(launched.Error);
}

}  // namespace tessel
