#include "app/start_options.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#ifndef TESSEL_VERSION
#define TESSEL_VERSION "unknown"
#endif

namespace tessel {

TStartOptions ReadStartOptions(int argc, const char* const* argv) {
  TStartOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--" every argument is a file name, even one that looks like a switch.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") options.Help = true;
    if (arg == "--version") options.Version = true;
    if (arg == "--debug") options.Debug = true;
  }
  return options;
}

namespace {

// A switch as the update writes it: "/NAME", then "=", ":", "+", "-" or the end.
bool IsUpdateSwitch(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '/') return false;
  const std::string_view name = arg.substr(1, arg.find_first_of("=:+-") - 1);
  return std::ranges::any_of(std::initializer_list<std::string_view>{"AUTOUPDATE", "ELEVATED", "STAGING"},
                             [name](std::string_view known) {
                               return std::ranges::equal(name, known, [](char a, char b) {
                                 return std::toupper(static_cast<unsigned char>(a)) == b;
                               });
                             });
}

bool IsSet(const char* variable) { return variable && *variable; }

}  // namespace

std::string RootStartRefusal(bool root, const char* pkexecUid, const char* sudoUid, int argc,
                             const char* const* argv) {
  if (!root || (!IsSet(pkexecUid) && !IsSet(sudoUid))) return {};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (IsUpdateSwitch(arg))
      return "Tessel takes no update switch as root on behalf of another user: an update is installed by "
             "tessel-update-helper alone";
  }
  if (IsSet(pkexecUid))
    return "Tessel does not open its window as root through pkexec, where it could change any file: start it "
           "as yourself";
  return {};
}

std::string StartHelpText() {
  return "Usage: tessel [OPTION]... [FILE]\n"
         "\n"
         "Shows a ZX Spectrum screen from a screen file (.scr, or any file of 6912 bytes)\n"
         "or a tape (.tap) in a window: its display modes with their set-bit counts,\n"
         "the tape-loading sound, saving back, export and a hex dump.\n"
         "\n"
         "  --debug     write diagnostics (such as the fonts installed) to standard error;\n"
         "              QT_LOGGING_RULES=tessel.debug.debug=true does the same\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "For batch work and scripts, see tessel-cli --help.\n";
}

std::string StartVersionText() { return std::string("tessel ") + TESSEL_VERSION + "\n"; }

}  // namespace tessel
