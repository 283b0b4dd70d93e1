#pragma once
// A screen's FLASH animation as a GIF file, for the window's export and
// tessel-cli's render alike.

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

// Both FLASH phases at the Spectrum's own rate, each Spectrum pixel a zoom x
// zoom block; a screen without FLASH is a single frame. Throws EGifError.
std::vector<uint8_t> FlashGif(std::span<const uint8_t> screen, int zoom);

}  // namespace tessel
