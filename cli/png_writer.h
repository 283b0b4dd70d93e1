#pragma once
// PNG encoding of a frame, enlarged with sharp pixels.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "screen/display_frame.h"
#include "screen/screen_data.h"

namespace tessel {

// Where an image goes as it is encoded, a piece at a time; what the sink
// throws stops the encoding and reaches the caller.
using TPngSink = std::function<void(std::span<const uint8_t>)>;

// An 8-bit RGB PNG of (256 * zoom) x (192 * zoom) pixels in which every
// Spectrum pixel is a zoom x zoom block. Throws ECommandError if libpng fails.
void WritePng(const Frame& frame, int zoom, const TPngSink& sink);
std::vector<uint8_t> EncodePng(const Frame& frame, int zoom);
// A 4-bit indexed PNG of the whole display, (320 * zoom) x (240 * zoom)
// pixels, its palette the 16 colour indices.
void WritePng(const TDisplayFrame& frame, int zoom, const TPngSink& sink);
std::vector<uint8_t> EncodePng(const TDisplayFrame& frame, int zoom);

}  // namespace tessel
