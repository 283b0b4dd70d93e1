#pragma once
// The animated GIF of a screen's FLASH phases.

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

// Both FLASH phases, 320 ms each, looping; one still frame for a screen
// without FLASH. Every Spectrum pixel is a zoom x zoom block. Throws ECommandError.
std::vector<uint8_t> EncodeFlashGif(std::span<const uint8_t> screen, int zoom);

}  // namespace tessel
