#include "formats/exif_orientation.h"

#include <cstring>

namespace tessel {
namespace {

constexpr uint16_t OrientationTag = 0x0112;

class TTiff {
 public:
  TTiff(std::span<const uint8_t> bytes, bool bigEndian) : Bytes(bytes), BigEndian(bigEndian) {}
  bool Has(std::size_t at, std::size_t length) const { return at <= Bytes.size() && length <= Bytes.size() - at; }
  uint32_t U16(std::size_t at) const {
    return BigEndian ? uint32_t(Bytes[at] << 8 | Bytes[at + 1]) : uint32_t(Bytes[at] | Bytes[at + 1] << 8);
  }
  uint32_t U32(std::size_t at) const {
    return BigEndian ? U16(at) << 16 | U16(at + 2) : U16(at) | U16(at + 2) << 16;
  }

 private:
  std::span<const uint8_t> Bytes;
  bool BigEndian;
};

}  // namespace

int ExifOrientation(std::span<const uint8_t> app1) {
  if (app1.size() < 14 || std::memcmp(app1.data(), "Exif\0\0", 6) != 0) return 1;
  const std::span<const uint8_t> tiff = app1.subspan(6);
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return 1;
  const TTiff t(tiff, big);
  if (t.U16(2) != 42) return 1;
  const std::size_t ifd = t.U32(4);
  if (!t.Has(ifd, 2)) return 1;
  const std::size_t entries = t.U16(ifd);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (!t.Has(entry, 12)) return 1;
    // A SHORT of count 1 sits in the first two bytes of the value field.
    if (t.U16(entry) == OrientationTag && t.U16(entry + 2) == 3 && t.U32(entry + 4) == 1) {
      const int value = int(t.U16(entry + 8));
      return value >= 1 && value <= 8 ? value : 1;
    }
  }
  return 1;
}

TPicture Orient(const TPicture& picture, int orientation) {
  if (orientation <= 1 || orientation > 8) return picture;
  const int w = picture.Width, h = picture.Height;
  const bool turned = orientation >= 5;  // 5-8 swap width and height
  TPicture out{turned ? h : w, turned ? w : h, std::vector<uint8_t>(picture.Rgb.size())};
  for (int y = 0; y < out.Height; ++y)
    for (int x = 0; x < out.Width; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
      }
      std::memcpy(&out.Rgb[(std::size_t(y) * std::size_t(out.Width) + std::size_t(x)) * 3], picture.Pixel(sx, sy), 3);
    }
  return out;
}

}  // namespace tessel
