#pragma once
// Writing a saved document to its file.

#include <cstdint>
#include <span>
#include <string>

namespace tessel {

// Gives the file Bytes whole: a regular file (or a new one) is replaced
// through a temporary beside it, keeping its permissions, so a failed write
// leaves the old contents; a link's target is written; a device or a pipe is
// written through. Failures raise EFOpenError ("Cannot create file ...") or
// EWriteError ("Write error on ...") with the system's reason.
void ReplaceJSONFile(const std::string& fileName, std::span<const uint8_t> bytes);

}  // namespace tessel
