#pragma once
// The switches the program answers before it opens a window.

#include <string>

namespace tessel {

struct TStartOptions {
  bool Help = false;     // -h, --help
  bool Version = false;  // --version
  bool Debug = false;    // --debug: the diagnostics channel on
  // The first switch the program does not know ("--bogus"), or empty.
  std::string Unknown;
};

// Looks at every argument; file names and other switches pass by.
TStartOptions ReadStartOptions(int argc, const char* const* argv);

// Why the program must not start as root on behalf of another user, or empty.
// Root for a user (PKEXEC_UID or SUDO_UID set) takes no update switch
// (/AUTOUPDATE, /ELEVATED, /STAGING): installing an update as root is the
// install helper's one job, and a switch named by the user must never make
// root run or move a file. Under pkexec the window is refused too: it could
// save into any file of the system.
std::string RootStartRefusal(bool root, const char* pkexecUid, const char* sudoUid, int argc,
                             const char* const* argv);

std::string StartHelpText();
// The usage error for an unknown switch: the error, then the help.
std::string StartUsageError(const std::string& unknown);
// `version` as the title and the about box show it.
std::string StartVersionText(const std::string& version);

}  // namespace tessel
