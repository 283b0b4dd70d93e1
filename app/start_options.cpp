#include "app/start_options.h"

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
