#pragma once
// "-o -": the output goes to standard output instead of a file.

#include <cstdint>
#include <span>
#include <string>

#include "cli/atomic_output.h"

namespace tessel {

inline bool IsStandardOutput(const std::string& path) { return path == "-"; }

// Writes to standard output for "-", else to the file through
// WriteFileAtomically. Binary bytes are refused on a terminal, where they
// would only garble the screen. Throws ECommandError.
void WriteOutput(const std::string& path, std::span<const uint8_t> bytes);
// The same for an output written as it is made.
TOutputFile OpenOutput(const std::string& path);

}  // namespace tessel
