#pragma once

#include <optional>
#include <string>

#include "screen/screen_data.h"

namespace tessel {

// The normal frame of what the open dialog previews: the first screen the file
// offers (a .scr file whole, the first 6912-byte block of a tape, the shown bank
// of a snapshot, the first screen in an archive). Empty for files of no named
// kind, for files that hold no screen and for files that cannot be read.
std::optional<Frame> PreviewFrame(const std::string& path);

}  // namespace tessel
