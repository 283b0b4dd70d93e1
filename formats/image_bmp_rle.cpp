#include "formats/image_bmp_rle.h"

#include <string>

#include "tape/tape_errors.h"

namespace tessel {
namespace {

[[noreturn]] void Fail(const std::string& reason) { throw EInOutError("the BMP image cannot be read: " + reason); }

class TUnpacker {
 public:
  TUnpacker(int width, int height, int bits)
      : Width(width),
        Height(height),
        Bits(bits),
        Padded(int((std::size_t(width) * std::size_t(bits) + 31) / 32 * 32 / std::size_t(bits))),
        Indices(std::size_t(width) * std::size_t(height)) {}

  // Some writers (ImageMagick) pack a row's padding as pixels too: those past
  // the width up to the padded row are dropped; beyond that a run is broken.
  void Put(uint8_t index) {
    if (X >= Padded) Fail("a run passes the end of its row");
    if (Y >= Height) Fail("a run passes the last row");
    if (X < Width) Indices[std::size_t(Y) * std::size_t(Width) + std::size_t(X)] = index;
    ++X;
  }
  // The i-th pixel of a byte: itself at 8 bits, its high then low half at 4.
  uint8_t Pixel(uint8_t byte, int i) const { return Bits == 8 ? byte : uint8_t(i % 2 == 0 ? byte >> 4 : byte & 15); }
  void EndLine() { X = 0, ++Y; }
  void Move(int dx, int dy) {
    X += dx, Y += dy;
    if (X > Width || Y >= Height) Fail("a jump leaves the picture");
  }

  const int Width, Height, Bits, Padded;
  int X = 0, Y = 0;
  std::vector<uint8_t> Indices;
};

}  // namespace

std::vector<uint8_t> UnpackBmpRle(std::span<const uint8_t> data, int width, int height, int bits) {
  TUnpacker u(width, height, bits);
  std::size_t at = 0;
  while (at + 2 <= data.size()) {
    const uint8_t count = data[at], code = data[at + 1];
    at += 2;
    if (count > 0) {  // a run of one byte's pixels
      for (int i = 0; i < count; ++i) u.Put(u.Pixel(code, i));
    } else if (code == 0) {
      u.EndLine();
    } else if (code == 1) {
      return std::move(u.Indices);
    } else if (code == 2) {
      if (at + 2 > data.size()) break;
      u.Move(data[at], data[at + 1]);
      at += 2;
    } else {  // `code` pixels as they are, padded to a whole 16-bit word
      const std::size_t bytes = bits == 8 ? code : (code + 1u) / 2;
      if (at + bytes > data.size()) break;
      for (int i = 0; i < code; ++i) u.Put(u.Pixel(data[at + std::size_t(bits == 8 ? i : i / 2)], i));
      at += bytes + bytes % 2;
    }
  }
  Fail("the packed pixels end before their end mark");
}

}  // namespace tessel
