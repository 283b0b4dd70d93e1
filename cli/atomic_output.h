#pragma once
// Output files appear whole or not at all, and never in place of an input.

#include <cstdint>
#include <span>
#include <string>

namespace tessel {

// Throws ECommandError when `output` is the file `input` (same device and inode,
// whatever the spelling or link that leads there).
void RefuseOverwritingInput(const std::string& input, const std::string& output);

// Writes a temporary file beside `path`, syncs it and renames it over `path`.
// On any failure the temporary file is removed, `path` keeps what it held, and
// ECommandError names the file and the reason. A device or pipe is written
// into, and a name of one of this process's open descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N) is written through that descriptor. An existing
// file the user may not write, or may not replace (sticky folder), is refused.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tessel
