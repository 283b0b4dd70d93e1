#pragma once
// A screen as palette-indexed frames: the picture in both FLASH phases at a
// whole-number zoom, for formats that keep a palette (GIF).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "screen/screen_data.h"

namespace tessel {

// The Spectrum's 16 colours: index = colour number (0-7) + 8 with BRIGHT.
// Black appears twice (0 and 8), as on the machine.
std::array<RGB, 16> SpectrumPalette();

// One picture of the animation: a rectangle of palette indices, row by row.
struct TIndexedFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Indices;
  int DelayMs = 0;
};

struct TFlashAnimation {
  int Width = 0, Height = 0;
  std::vector<TIndexedFrame> Frames;
};

// The Spectrum swaps FLASH cells every 16 frames of its 50 Hz display.
inline constexpr int FlashPhaseMs = 320;

// Palette index of every pixel of the 256 x 192 picture in a FLASH phase
// (0 normal, 1 with ink and paper exchanged in FLASH cells).
std::vector<uint8_t> ScreenIndices(std::span<const uint8_t> data, int phase);

// The picture zoomed `zoom` times. A screen that uses FLASH gives two frames
// of FlashPhaseMs each: the whole normal picture, then only the rectangle of
// cells that FLASH changes, drawn over it. A screen without FLASH gives one
// frame. Data shorter than a screen, or a zoom below 1, throws std::invalid_argument.
TFlashAnimation FlashAnimation(std::span<const uint8_t> data, int zoom);

}  // namespace tessel
