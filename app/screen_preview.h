#pragma once

#include <optional>
#include <string>

#include "screen/screen_data.h"

namespace tessel {

// The normal frame of what the open dialog previews: a .scr file whole, the
// first 6912-byte block of a .tap file. Empty for anything else, for files that
// are no screen and for files that cannot be read.
std::optional<Frame> PreviewFrame(const std::string& path);

}  // namespace tessel
