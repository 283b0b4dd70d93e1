#pragma once
// PNG encoding of a frame, enlarged with sharp pixels.

#include <cstdint>
#include <vector>

#include "screen/display_frame.h"
#include "screen/screen_data.h"

namespace tessel {

// An 8-bit RGB PNG of (256 * zoom) x (192 * zoom) pixels in which every
// Spectrum pixel is a zoom x zoom block. Throws ECommandError if libpng fails.
std::vector<uint8_t> EncodePng(const Frame& frame, int zoom);
// A 4-bit indexed PNG of the whole display, (320 * zoom) x (240 * zoom)
// pixels, its palette the 16 colour indices.
std::vector<uint8_t> EncodePng(const TDisplayFrame& frame, int zoom);

}  // namespace tessel
