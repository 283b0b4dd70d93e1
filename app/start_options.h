#pragma once
// The switches the program answers before it opens a window.

#include <string>

namespace tessel {

struct TStartOptions {
  bool Help = false;     // -h, --help
  bool Version = false;  // --version
  bool Debug = false;    // --debug: the diagnostics channel on
};

// Looks at every argument; file names and other switches pass by.
TStartOptions ReadStartOptions(int argc, const char* const* argv);

std::string StartHelpText();
std::string StartVersionText();

}  // namespace tessel
