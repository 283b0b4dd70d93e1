#include "screen/screen_data.h"

#include <algorithm>
#include <array>
#include <exception>

namespace tessel {

namespace {

constexpr uint8_t FlashBit = 0x80;
constexpr uint8_t BrightBit = 0x40;

// Index bit 0 is blue, bit 1 red, bit 2 green: the order of the ULA's colour lines.
constexpr RGB MakeColor(int index, bool bright) {
  const uint8_t level = bright ? 255 : 205;
  return {uint8_t(index & 2 ? level : 0), uint8_t(index & 4 ? level : 0), uint8_t(index & 1 ? level : 0)};
}

constexpr std::array<RGB, 16> MakePalette() {
  std::array<RGB, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[std::size_t(i)] = MakeColor(i & 7, i >= 8);
  return palette;
}

constexpr std::array<RGB, 16> Palette = MakePalette();

RGB InkOf(uint8_t attribute) { return Palette[(attribute & 7) | (attribute & BrightBit ? 8 : 0)]; }
RGB PaperOf(uint8_t attribute) { return Palette[((attribute >> 3) & 7) | (attribute & BrightBit ? 8 : 0)]; }

// Eight pixels of one pixel byte, bit 7 leftmost. Branch-free: the byte's bits
// pick between the two colours, so busy pictures cost no mispredictions.
inline void DrawByte(uint8_t bits, RGB ink, RGB paper, uint8_t* out) {
  const uint8_t dr = ink.R ^ paper.R, dg = ink.G ^ paper.G, db = ink.B ^ paper.B;
  for (int bit = 7; bit >= 0; --bit) {
    const uint8_t mask = uint8_t(-((bits >> bit) & 1));
    out[0] = paper.R ^ (dr & mask);
    out[1] = paper.G ^ (dg & mask);
    out[2] = paper.B ^ (db & mask);
    out += 3;
  }
}

// Walks the picture by frame rows rather than in file order: every pixel is
// drawn exactly once from its own byte and its cell's attribute, so the frames
// equal those of a walk in file order, and the output is written front to back.
template <bool WithFlash>
void Draw(std::span<const uint8_t> data, Frame& b1, Frame* b2) {
  const uint8_t* attributes = data.data() + PixelBytes;
  for (int y = 0; y < Frame::Height; ++y) {
    // Row y = 64 T + 8 R + L lives at 2048 T + 256 L + 32 R.
    const std::size_t rowOfs = std::size_t(2048 * (y >> 6) + 256 * (y & 7) + 32 * ((y >> 3) & 7));
    const uint8_t* cellRow = attributes + 32 * (y >> 3);
    uint8_t* out1 = &b1.Pixels[std::size_t(y) * Frame::BytesPerLine];
    uint8_t* out2 = WithFlash ? &b2->Pixels[std::size_t(y) * Frame::BytesPerLine] : nullptr;
    for (int c = 0; c < 32; ++c) {
      const uint8_t a = cellRow[c];
      const uint8_t bits = data[rowOfs + std::size_t(c)];
      const RGB ink = InkOf(a), paper = PaperOf(a);
      DrawByte(bits, ink, paper, out1 + 24 * c);
      if constexpr (WithFlash) {
        if (a & FlashBit)
          DrawByte(bits, paper, ink, out2 + 24 * c);
        else
          DrawByte(bits, ink, paper, out2 + 24 * c);
      }
    }
  }
}

bool UsesFlash(std::span<const uint8_t> data) {
  const auto attributes = data.subspan(PixelBytes, AttributeBytes);
  return std::any_of(attributes.begin(), attributes.end(), [](uint8_t a) { return (a & FlashBit) != 0; });
}

}  // namespace

RGB SpectrumColor(int index, bool bright) { return Palette[std::size_t((index & 7) | (bright ? 8 : 0))]; }

bool ScreenToBitmaps(std::span<const uint8_t> data, std::optional<Frame>& b1, std::optional<Frame>& b2) {
  b1.reset();
  b2.reset();
  if (!IsScreen(data)) return false;
  try {
    b1.emplace();
    if (UsesFlash(data)) {
      b2.emplace();
      Draw<true>(data, *b1, &*b2);
    } else {
      Draw<false>(data, *b1, nullptr);
    }
    return true;
  } catch (const std::exception&) {
    // Out of memory for a frame: no half-made pictures reach the caller.
    b1.reset();
    b2.reset();
    return false;
  }
}

}  // namespace tessel
