#include "screen/display_frame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace tessel {
namespace {

constexpr uint8_t ClsAttribute = 0x38;  // black ink on white paper

constexpr uint8_t Index(int colour, bool bright) { return uint8_t(colour == 0 || !bright ? colour : colour | 8); }

// Four pixels for each attribute's low 7 bits (BRIGHT, PAPER, INK) and each
// nibble, bit 3 leftmost: a pixel byte becomes two 4-byte copies.
using TNibbleTable = std::array<std::array<std::array<uint8_t, 4>, 16>, 128>;

constexpr TNibbleTable MakeNibbleTable() {
  TNibbleTable table{};
  for (int a = 0; a < 128; ++a)
    for (int nibble = 0; nibble < 16; ++nibble)
      for (int pixel = 0; pixel < 4; ++pixel) {
        const bool ink = (nibble >> (3 - pixel)) & 1;
        table[std::size_t(a)][std::size_t(nibble)][std::size_t(pixel)] = Index(ink ? a & 7 : (a >> 3) & 7, a & 0x40);
      }
  return table;
}

constexpr TNibbleTable NibbleTable = MakeNibbleTable();

// FLASH's other phase: ink and paper exchanged, BRIGHT kept.
constexpr uint8_t Swapped(uint8_t a) { return uint8_t((a & 0x40) | ((a & 7) << 3) | ((a >> 3) & 7)); }

void DrawScreen(TDisplayFrame& frame, std::span<const uint8_t> screen, bool flashPhase) {
  const uint8_t* attributes = screen.data() + PixelBytes;
  for (int y = 0; y < Frame::Height; ++y) {
    // Row y = 64 T + 8 R + L lives at 2048 T + 256 L + 32 R.
    const uint8_t* pixels = screen.data() + (2048 * (y >> 6) + 256 * (y & 7) + 32 * ((y >> 3) & 7));
    const uint8_t* cellRow = attributes + 32 * (y >> 3);
    uint8_t* out = &frame.Pixels[std::size_t(TDisplayFrame::Top + y) * TDisplayFrame::Width + TDisplayFrame::Left];
    for (int c = 0; c < 32; ++c, out += 8) {
      const uint8_t a = flashPhase && (cellRow[c] & 0x80) ? Swapped(cellRow[c]) : cellRow[c];
      const auto& pairs = NibbleTable[a & 0x7F];
      std::memcpy(out, pairs[pixels[c] >> 4].data(), 4);
      std::memcpy(out + 4, pairs[pixels[c] & 15].data(), 4);
    }
  }
}

void DrawBorder(TDisplayFrame& frame, std::span<const uint8_t> lines) {
  constexpr int right = TDisplayFrame::Left + Frame::Width;
  for (int y = 0; y < TDisplayFrame::Height; ++y) {
    const uint8_t colour = lines[std::size_t(TDisplayFrame::FirstLine + y)] & 7;
    uint8_t* row = &frame.Pixels[std::size_t(y) * TDisplayFrame::Width];
    if (y < TDisplayFrame::Top || y >= TDisplayFrame::Top + Frame::Height) {
      std::memset(row, colour, TDisplayFrame::Width);
    } else {
      std::memset(row, colour, TDisplayFrame::Left);
      std::memset(row + right, colour, TDisplayFrame::Width - right);
    }
  }
}

}  // namespace

ScreenData PartlyLoaded(std::span<const uint8_t> screen, std::size_t loaded) {
  ScreenData data(ScreenBytes, 0);
  std::fill(data.begin() + PixelBytes, data.end(), ClsAttribute);
  const std::size_t count = std::min({loaded, screen.size(), ScreenBytes});
  std::copy_n(screen.begin(), count, data.begin());
  return data;
}

void DrawDisplay(TDisplayFrame& frame, std::span<const uint8_t> screen, std::span<const uint8_t> borderLines,
                 bool flashPhase) {
  if (screen.size() < ScreenBytes || borderLines.size() < std::size_t(TDisplayFrame::LinesUsed))
    throw std::invalid_argument("DrawDisplay needs a whole screen and the border of every line shown");
  frame.Pixels.resize(std::size_t(TDisplayFrame::Width) * TDisplayFrame::Height);
  DrawBorder(frame, borderLines);
  DrawScreen(frame, screen, flashPhase);
}

}  // namespace tessel
