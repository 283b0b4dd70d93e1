#pragma once
// The whole picture a television shows of the Spectrum: the 256 x 192 screen
// inside its border, 32 pixels left and right and 24 above and below, as
// colour indices. The loading view and its animations are drawn into it.

#include <cstdint>
#include <span>
#include <vector>

#include "screen/screen_data.h"

namespace tessel {

struct TDisplayFrame {
  static constexpr int Width = 320;
  static constexpr int Height = 240;
  static constexpr int Left = 32;
  static constexpr int Top = 24;
  // The display's line shown in the top row: its 64th line is the screen's
  // first row, and 24 border lines show above it.
  static constexpr int FirstLine = 40;
  static constexpr int LinesUsed = FirstLine + Height;  // border lines a frame needs

  // One index a pixel, rows top to bottom: bits 0-2 the Spectrum colour,
  // bit 3 BRIGHT. Bright black is drawn as black, so index 8 never occurs.
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(std::size_t(Width) * Height);

  uint8_t Pixel(int x, int y) const { return Pixels[std::size_t(y) * Width + std::size_t(x)]; }
  friend bool operator==(const TDisplayFrame&, const TDisplayFrame&) = default;
};

// The colour of an index.
inline RGB DisplayColor(uint8_t index) { return SpectrumColor(index & 7, (index & 8) != 0); }

// `screen` with only its first `loaded` bytes in place (address order) and
// the rest as CLS leaves them: pixels clear, attributes black ink on white
// paper. Bytes past 6912 are dropped; a short screen is made whole.
ScreenData PartlyLoaded(std::span<const uint8_t> screen, std::size_t loaded);

// Draws a 6912-byte screen, FLASH cells with ink and paper exchanged when
// `flashPhase`, inside the border whose colour (0-7) for each display line
// `borderLines` gives, from line 0 of the frame; it needs LinesUsed of them.
void DrawDisplay(TDisplayFrame& frame, std::span<const uint8_t> screen, std::span<const uint8_t> borderLines,
                 bool flashPhase);

}  // namespace tessel
