#pragma once
// Where the running program lives and what it is called.

#include <string>

namespace tessel {

// The file of the running executable (/proc/self/exe resolved).
std::string ProgramFile();

// The file name of the running executable without folder and extension, taken
// once: "tessel", "tessel-cli".
std::string ProgramName();

// The folder of the running executable with a trailing "/", walking up past
// build output folders named "Win32" or "Debug" (any letter case).
std::string ProgramFolder();

// ProgramFolder's walk for a given executable path.
std::string ProgramFolderOf(const std::string& executable);

// The folder where add-on programs are installed: "/opt/".
std::string ProgramFilesFolder();

}  // namespace tessel
