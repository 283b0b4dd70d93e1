// tessel-update-helper: installs the update the invoking user downloaded into
// the installation it belongs to, and nothing else. It is installed owned by
// root beside the program (LIBEXECDIR/tessel/) and is the only program the
// polkit action lets pkexec run as root for Tessel.
//
// Everything a user can write or name is distrusted: the user is pkexec's
// PKEXEC_UID, the download's place follows from that id, the installation is
// the one this program file lies in, and the environment is dropped before
// anything else runs. The one argument, the version the user was asked about,
// only has to match what the signature says. It starts no program.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/path_funcs.h"
#include "update/build_constants.h"
#include "update/release_signature.h"
#include "update/update_config.h"
#include "update/update_handover.h"
#include "update/update_install_helper.h"

namespace {

// The version the user was asked about reads like 1.05: digits and dots.
bool IsVersionArgument(const std::string& text) {
  return tessel::IsReleaseVersionText(text) && text.find_first_not_of("0123456789.") == std::string::npos;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "tessel-update-helper: %s\n", why.c_str());
  return 1;
}

// pkexec sets PKEXEC_UID to the caller's real user id; nothing else counts.
bool InvokingUser(uid_t& uid) {
  const char* text = std::getenv("PKEXEC_UID");
  if (!text || !*text) return false;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
  if (error != std::errc() || *end != '\0' || value == 0 || value > 0xFFFFFFFEul) return false;
  uid = uid_t(value);
  return true;
}

// What the caller left in the process that could steer a root program: the
// environment (library and configuration paths), the file mode mask, a file
// size limit that would cut a program short, core dumps, the folder.
void DropWhatTheCallerSet() {
  ::clearenv();
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  ::umask(022);
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY}, none{0, 0};
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  ::setrlimit(RLIMIT_CORE, &none);
  if (::chdir("/") != 0) std::perror("tessel-update-helper: chdir /");
}

// The program folder of the installation this file belongs to.
std::string InstallFolder() {
  char self[PATH_MAX + 1];
  const ssize_t length = ::readlink("/proc/self/exe", self, PATH_MAX);
  if (length <= 0) return {};
  const std::string folder =
      tessel::ExtractFolder(std::string(self, size_t(length))) + std::string(tessel::build::ProgramFolderFromHelper);
  char real[PATH_MAX + 1];
  return ::realpath(folder.c_str(), real) ? tessel::IncludeTrailingDelimiter(real) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  uid_t user = 0;
  const bool known = InvokingUser(user);
  DropWhatTheCallerSet();
  if (::geteuid() != 0) return Fail("only pkexec starts this program, as root");
  if (!known) return Fail("no invoking user: start this program through pkexec");
  if (argc > 2 || (argc == 2 && !IsVersionArgument(argv[1])))
    return Fail("usage: pkexec tessel-update-helper [VERSION]");
  tessel::TInstallRequest request;
  request.User = user;
  request.HandOverBase = tessel::HandOverBase(user);
  request.InstallFolder = InstallFolder();
  request.ExpectedVersion = argc == 2 ? argv[1] : "";
  request.TrustedKey = tessel::TrustedUpdateKey();
  if (request.InstallFolder.empty()) return Fail("the installation's program folder cannot be found");
  const tessel::TInstallOutcome outcome = tessel::InstallRelease(request);
  if (!outcome.Installed) return Fail("nothing installed: " + outcome.Why);
  std::fprintf(stderr, "tessel-update-helper: installed version %s into %s\n", outcome.Version.c_str(),
               request.InstallFolder.c_str());
  return 0;
}
