#include "screen/flash_animation.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tessel {

namespace {

constexpr uint8_t FlashBit = 0x80;
constexpr uint8_t BrightBit = 0x40;

struct TCellBox {
  int Left = 32, Top = 24, Right = -1, Bottom = -1;  // inclusive cell columns and rows
  bool Empty() const { return Right < Left; }
};

// Only cells with FLASH set whose ink and paper differ change between phases.
TCellBox FlashingCells(std::span<const uint8_t> data) {
  TCellBox box;
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col) {
      const uint8_t a = data[PixelBytes + std::size_t(32 * row + col)];
      if (!(a & FlashBit) || (a & 7) == ((a >> 3) & 7)) continue;
      box.Left = std::min(box.Left, col);
      box.Right = std::max(box.Right, col);
      box.Top = std::min(box.Top, row);
      box.Bottom = std::max(box.Bottom, row);
    }
  return box;
}

// The part of a 256 x 192 index picture inside `rect` (in Spectrum pixels),
// every pixel a zoom x zoom block.
TIndexedFrame Zoomed(const std::vector<uint8_t>& indices, int left, int top, int width, int height, int zoom) {
  TIndexedFrame frame{left * zoom, top * zoom, width * zoom, height * zoom, {}, FlashPhaseMs};
  frame.Indices.resize(std::size_t(frame.Width) * std::size_t(frame.Height));
  uint8_t* out = frame.Indices.data();
  const std::size_t line = std::size_t(frame.Width);
  for (int y = top; y < top + height; ++y) {
    uint8_t* first = out;
    const uint8_t* in = &indices[std::size_t(y) * Frame::Width + std::size_t(left)];
    for (int x = 0; x < width; ++x, out += zoom) std::memset(out, in[x], std::size_t(zoom));
    for (int i = 1; i < zoom; ++i, out += line) std::memcpy(out, first, line);
  }
  return frame;
}

}  // namespace

std::array<RGB, 16> SpectrumPalette() {
  std::array<RGB, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[std::size_t(i)] = SpectrumColor(i & 7, i >= 8);
  return palette;
}

std::vector<uint8_t> ScreenIndices(std::span<const uint8_t> data, int phase) {
  if (!IsScreen(data)) throw std::invalid_argument("a screen needs 6912 bytes");
  std::vector<uint8_t> indices(std::size_t(Frame::Width) * Frame::Height);
  for (int y = 0; y < Frame::Height; ++y) {
    // Row y = 64 T + 8 R + L lives at 2048 T + 256 L + 32 R.
    const uint8_t* pixels = data.data() + (2048 * (y >> 6) + 256 * (y & 7) + 32 * ((y >> 3) & 7));
    const uint8_t* cells = data.data() + PixelBytes + 32 * (y >> 3);
    uint8_t* out = &indices[std::size_t(y) * Frame::Width];
    for (int c = 0; c < 32; ++c) {
      const uint8_t a = cells[c];
      const uint8_t bright = a & BrightBit ? 8 : 0;
      uint8_t ink = uint8_t((a & 7) | bright), paper = uint8_t(((a >> 3) & 7) | bright);
      if (phase == 1 && (a & FlashBit)) std::swap(ink, paper);
      for (int bit = 0; bit < 8; ++bit) *out++ = (pixels[c] & (0x80 >> bit)) ? ink : paper;
    }
  }
  return indices;
}

TFlashAnimation FlashAnimation(std::span<const uint8_t> data, int zoom) {
  if (zoom < 1) throw std::invalid_argument("the zoom must be 1 or more");
  TFlashAnimation animation{Frame::Width * zoom, Frame::Height * zoom, {}};
  animation.Frames.push_back(Zoomed(ScreenIndices(data, 0), 0, 0, Frame::Width, Frame::Height, zoom));
  const TCellBox box = FlashingCells(data);
  if (box.Empty()) {
    animation.Frames.front().DelayMs = 0;
    return animation;
  }
  animation.Frames.push_back(Zoomed(ScreenIndices(data, 1), 8 * box.Left, 8 * box.Top, 8 * (box.Right - box.Left + 1),
                                    8 * (box.Bottom - box.Top + 1), zoom));
  return animation;
}

}  // namespace tessel
