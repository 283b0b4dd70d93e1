#include "app/start_options.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "update/update_switches.h"

namespace tessel {

namespace {

// The toolkit's own switches, which it takes from the command line itself
// (with one dash or two); the first group takes a value.
bool IsToolkitSwitch(std::string_view name, bool& takesValue) {
  static constexpr std::string_view withValue[] = {
      "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
      "qwindowtitle", "session", "style", "stylesheet", "display", "geometry", "title", "name", "font"};
  static constexpr std::string_view alone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
  const std::size_t equals = name.find('=');
  const std::string_view bare = name.substr(0, equals);
  takesValue = equals == std::string_view::npos && std::ranges::find(withValue, bare) != std::end(withValue);
  return std::ranges::find(withValue, bare) != std::end(withValue) ||
         (equals == std::string_view::npos && std::ranges::find(alone, bare) != std::end(alone)) ||
         bare == "qmljsdebugger";
}

}  // namespace

TStartOptions ReadStartOptions(int argc, const char* const* argv) {
  TStartOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--" every argument is a file name, even one that looks like a switch.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--debug") {
      options.Debug = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      bool takesValue = false;
      if (IsToolkitSwitch(arg.substr(arg.starts_with("--") ? 2 : 1), takesValue)) {
        if (takesValue) ++i;
      } else if (options.Unknown.empty()) {
        options.Unknown = arg;
      }
    }
  }
  return options;
}

namespace {

// A switch as the update writes it: "/NAME", then "=", ":", "+", "-" or the end.
bool IsUpdateSwitch(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '/') return false;
  const std::string_view name = arg.substr(1, arg.find_first_of("=:+-") - 1);
  return std::ranges::any_of(UpdateSwitchNames, [name](std::string_view known) {
    return std::ranges::equal(name, known,
                              [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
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
  return "Usage: tessel [OPTION]... [FILE]...\n"
         "\n"
         "Shows a ZX Spectrum screen in a window: its display modes with their set-bit\n"
         "counts, the tape-loading sound, saving back, export and a hex dump. Tessel\n"
         "opens screen files (.scr, or any file of 6912 bytes), tapes (.tap, .tzx),\n"
         "snapshots (.sna, .z80), +3DOS files and ZIP archives of any of these.\n"
         "Of several files the first is shown; Page Down and Page Up go through the rest.\n"
         "\n"
         "  --debug     write diagnostics (such as the fonts installed) to standard error;\n"
         "              QT_LOGGING_RULES=tessel.debug.debug=true does the same\n"
         "  -h, --help  show this help and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "For batch work and scripts, see tessel-cli --help.\n";
}

std::string StartUsageError(const std::string& unknown) {
  return "tessel: unknown option '" + unknown + "'\n" + StartHelpText();
}

std::string StartVersionText(const std::string& version) {
  return "tessel " + (version.empty() ? std::string("(unknown version)") : version) + "\n";
}

}  // namespace tessel
