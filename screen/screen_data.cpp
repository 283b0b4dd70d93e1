#include "screen/screen_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace tessel {

namespace {

constexpr uint8_t FlashBit = 0x80;
constexpr uint8_t BrightBit = 0x40;

// The Spectrum's colour numbers are GRB: bit 0 blue, bit 1 red, bit 2 green.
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

constexpr RGB InkOf(uint8_t attribute) { return Palette[(attribute & 7) | (attribute & BrightBit ? 8 : 0)]; }
constexpr RGB PaperOf(uint8_t attribute) { return Palette[((attribute >> 3) & 7) | (attribute & BrightBit ? 8 : 0)]; }

// Four pixels as RGB bytes for every colour pair and every 4-bit pattern,
// indexed by an attribute's low 7 bits (BRIGHT, PAPER, INK) and a nibble,
// bit 3 leftmost. 24 KB: small enough to stay in cache, and a pixel byte
// becomes two 12-byte copies.
using TNibblePixels = std::array<uint8_t, 12>;
using TNibbleTable = std::array<std::array<TNibblePixels, 16>, 128>;

constexpr TNibbleTable MakeNibbleTable() {
  TNibbleTable table{};
  for (int a = 0; a < 128; ++a)
    for (int nibble = 0; nibble < 16; ++nibble)
      for (int pixel = 0; pixel < 4; ++pixel) {
        const bool ink = (nibble >> (3 - pixel)) & 1;
        const RGB c = ink ? InkOf(uint8_t(a)) : PaperOf(uint8_t(a));
        auto& out = table[std::size_t(a)][std::size_t(nibble)];
        out[std::size_t(3 * pixel)] = c.R;
        out[std::size_t(3 * pixel + 1)] = c.G;
        out[std::size_t(3 * pixel + 2)] = c.B;
      }
  return table;
}

constexpr TNibbleTable NibbleTable = MakeNibbleTable();

// The attribute's colour pair with ink and paper exchanged, BRIGHT kept: the
// FLASH phase of a FLASH cell.
constexpr uint8_t Swapped(uint8_t attribute) {
  return uint8_t((attribute & BrightBit) | ((attribute & 7) << 3) | ((attribute >> 3) & 7));
}

// Eight pixels of one pixel byte, bit 7 leftmost.
inline void DrawByte(uint8_t bits, uint8_t attribute, uint8_t* out) {
  const auto& pairs = NibbleTable[attribute & 0x7F];
  std::memcpy(out, pairs[bits >> 4].data(), 12);
  std::memcpy(out + 12, pairs[bits & 15].data(), 12);
}

// Walks the picture by frame rows rather than in file order: every pixel is
// drawn exactly once from its own byte and its cell's attribute, so the frames
// equal those of a walk in file order, and the output is written front to back.
template <bool WithFlash>
void Draw(std::span<const uint8_t> data, Frame& b1, Frame* b2) {
  const uint8_t* attributes = data.data() + PixelBytes;
  for (int y = 0; y < Frame::Height; ++y) {
    // Row y = 64 T + 8 R + L lives at 2048 T + 256 L + 32 R.
    const uint8_t* pixels = data.data() + (2048 * (y >> 6) + 256 * (y & 7) + 32 * ((y >> 3) & 7));
    const uint8_t* cellRow = attributes + 32 * (y >> 3);
    uint8_t* out1 = &b1.Pixels[std::size_t(y) * Frame::BytesPerLine];
    uint8_t* out2 = WithFlash ? &b2->Pixels[std::size_t(y) * Frame::BytesPerLine] : nullptr;
    for (int c = 0; c < 32; ++c) {
      const uint8_t a = cellRow[c];
      DrawByte(pixels[c], a, out1 + 24 * c);
      if constexpr (WithFlash) DrawByte(pixels[c], a & FlashBit ? Swapped(a) : a, out2 + 24 * c);
    }
  }
}

void Prepare(std::optional<Frame>& frame) {
  if (!frame || frame->Pixels.size() != std::size_t(Frame::BytesPerLine) * Frame::Height) frame.emplace();
}

}  // namespace

bool UsesFlash(std::span<const uint8_t> data) {
  if (!IsScreen(data)) return false;
  const auto attributes = data.subspan(PixelBytes, AttributeBytes);
  return std::any_of(attributes.begin(), attributes.end(), [](uint8_t a) { return (a & FlashBit) != 0; });
}

RGB SpectrumColor(int index, bool bright) { return Palette[std::size_t((index & 7) | (bright ? 8 : 0))]; }

bool ScreenToBitmaps(std::span<const uint8_t> data, std::optional<Frame>& b1, std::optional<Frame>& b2) {
  if (!IsScreen(data)) {
    b1.reset();
    b2.reset();
    return false;
  }
  try {
    // Every pixel of a frame is drawn, so a frame the caller passes in is
    // overwritten in place: re-rendering into kept frames costs no allocation.
    Prepare(b1);
    if (UsesFlash(data)) {
      Prepare(b2);
      Draw<true>(data, *b1, &*b2);
    } else {
      b2.reset();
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
