// A small, strict BMP reader: uncompressed pictures of 1, 4, 8, 16, 24 and 32
// bits a pixel (16 and 32 also with bit-field masks) and run-length packed
// ones of 4 and 8, from any of the header versions. Everything it reads is
// checked against the file's length first.
#include <bit>

#include "formats/image_bmp_rle.h"
#include "formats/image_decode.h"
#include "tape/tape_errors.h"

namespace tessel {
namespace {

constexpr uint32_t Uncompressed = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6;

[[noreturn]] void Fail(const std::string& reason) { throw EInOutError("the BMP image cannot be read: " + reason); }

class TBytes {
 public:
  explicit TBytes(std::span<const uint8_t> b) : Bytes(b) {}
  uint32_t U16(std::size_t at) const { return Need(at, 2), uint32_t(Bytes[at] | Bytes[at + 1] << 8); }
  uint32_t U32(std::size_t at) const { return Need(at, 4), U16(at) | U16(at + 2) << 16; }
  int32_t S32(std::size_t at) const { return int32_t(U32(at)); }
  const uint8_t* At(std::size_t at, std::size_t length) const { return Need(at, length), &Bytes[at]; }
  void Need(std::size_t at, std::size_t length) const {
    if (at > Bytes.size() || length > Bytes.size() - at) Fail("the file ends too soon");
  }

 private:
  std::span<const uint8_t> Bytes;
};

// A colour channel as a mask in a 16- or 32-bit pixel.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  explicit TChannel(uint32_t mask = 0) : Mask(mask), Shift(mask ? std::countr_zero(mask) : 0), Max(mask >> Shift) {
    if (mask && std::popcount(uint64_t(Max) + 1) != 1) Fail("a colour mask is not one run of bits");
  }
  uint8_t Of(uint32_t pixel) const { return Max ? uint8_t(uint64_t((pixel & Mask) >> Shift) * 255 / Max) : 0; }
};

struct THeader {
  int64_t Width = 0, Height = 0;
  bool TopDown = false;
  uint32_t Bits = 0, Compression = Uncompressed, Colours = 0;
  std::size_t HeaderEnd = 0, PaletteEntry = 4;
  TChannel Red, Green, Blue;
};

THeader ReadHeader(const TBytes& b) {
  THeader h;
  const uint32_t size = b.U32(14);
  h.HeaderEnd = 14 + std::size_t(size);
  if (size == 12) {
    h.Width = b.U16(18), h.Height = b.U16(20), h.Bits = b.U16(24), h.PaletteEntry = 3;
    if (b.U16(22) != 1) Fail("it has more than one plane");
  } else {
    h.Width = b.S32(18);
    const int32_t height = b.S32(22);
    h.TopDown = height < 0;
    h.Height = h.TopDown ? -int64_t(height) : height;
    if (b.U16(26) != 1) Fail("it has more than one plane");
    h.Bits = b.U16(28), h.Compression = b.U32(30), h.Colours = b.U32(46);
    b.Need(14, size);
  }
  CheckImageSize(h.Width, h.Height);
  if (h.Compression == BitFields || h.Compression == AlphaBitFields) {
    if (h.Bits != 16 && h.Bits != 32) Fail("bit-field masks need 16 or 32 bits a pixel");
    // A 40-byte header is followed by its masks; later headers hold them.
    const std::size_t masks = 14 + 40;
    if (size == 40) h.HeaderEnd += h.Compression == AlphaBitFields ? 16 : 12;
    h.Red = TChannel(b.U32(masks)), h.Green = TChannel(b.U32(masks + 4)), h.Blue = TChannel(b.U32(masks + 8));
  } else if (h.Compression == Rle8 || h.Compression == Rle4) {
    if (h.Bits != (h.Compression == Rle8 ? 8u : 4u)) Fail("its run-length packing does not match its depth");
    if (h.TopDown) Fail("a run-length packed picture is stored bottom to top");
  } else if (h.Compression != Uncompressed) {
    Fail("it is compressed (method " + std::to_string(h.Compression) + "); only uncompressed BMP images are read");
  } else if (h.Bits == 16) {
    h.Red = TChannel(0x7C00), h.Green = TChannel(0x03E0), h.Blue = TChannel(0x001F);
  } else if (h.Bits == 32) {
    h.Red = TChannel(0xFF0000), h.Green = TChannel(0xFF00), h.Blue = TChannel(0xFF);
  }
  if (h.Bits != 1 && h.Bits != 4 && h.Bits != 8 && h.Bits != 16 && h.Bits != 24 && h.Bits != 32)
    Fail(std::to_string(h.Bits) + " bits a pixel is no BMP depth");
  return h;
}

std::vector<uint8_t> ReadPalette(const TBytes& b, const THeader& h) {
  if (h.Bits > 8) return {};
  const uint32_t most = 1u << h.Bits;
  const uint32_t count = h.Colours == 0 ? most : h.Colours;
  if (count > most) Fail("its palette has " + std::to_string(count) + " colours, more than " + std::to_string(most));
  const uint8_t* p = b.At(h.HeaderEnd, std::size_t(count) * h.PaletteEntry);
  std::vector<uint8_t> rgb;
  for (uint32_t i = 0; i < count; ++i, p += h.PaletteEntry) rgb.insert(rgb.end(), {p[2], p[1], p[0]});
  return rgb;
}

void SetColour(uint8_t* out, uint32_t index, const std::vector<uint8_t>& palette) {
  if (3 * std::size_t(index) >= palette.size())
    Fail("a pixel names colour " + std::to_string(index) + " of a palette of " + std::to_string(palette.size() / 3));
  out[0] = palette[3 * index], out[1] = palette[3 * index + 1], out[2] = palette[3 * index + 2];
}

void ReadRow(const uint8_t* row, const THeader& h, const std::vector<uint8_t>& palette, uint8_t* out) {
  for (int64_t x = 0; x < h.Width; ++x, out += 3) {
    if (h.Bits <= 8) {
      const std::size_t bit = std::size_t(x) * h.Bits;
      SetColour(out, (row[bit / 8] >> (8 - h.Bits - bit % 8)) & ((1u << h.Bits) - 1), palette);
    } else if (h.Bits == 24) {
      const uint8_t* p = row + 3 * x;
      out[0] = p[2], out[1] = p[1], out[2] = p[0];
    } else {
      const uint8_t* p = row + std::size_t(x) * (h.Bits / 8);
      const uint32_t v = h.Bits == 16 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
      out[0] = h.Red.Of(v), out[1] = h.Green.Of(v), out[2] = h.Blue.Of(v);
    }
  }
}

TPicture DecodeRle(const TBytes& b, std::span<const uint8_t> bytes, const THeader& h,
                   const std::vector<uint8_t>& palette) {
  const uint32_t offset = b.U32(10);
  if (offset > bytes.size()) Fail("the file ends too soon");
  const std::vector<uint8_t> indices = UnpackBmpRle(bytes.subspan(offset), int(h.Width), int(h.Height), int(h.Bits));
  TPicture picture{int(h.Width), int(h.Height), std::vector<uint8_t>(indices.size() * 3)};
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::size_t y = i / std::size_t(h.Width), x = i % std::size_t(h.Width);
    SetColour(&picture.Rgb[((std::size_t(h.Height) - 1 - y) * std::size_t(h.Width) + x) * 3], indices[i], palette);
  }
  return picture;
}

}  // namespace

TPicture DecodeBmp(std::span<const uint8_t> bytes) {
  const TBytes b(bytes);
  if (bytes.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M') Fail("it has no BMP signature");
  const THeader h = ReadHeader(b);
  const std::vector<uint8_t> palette = ReadPalette(b, h);
  if (h.Compression == Rle8 || h.Compression == Rle4) return DecodeRle(b, bytes, h, palette);
  const std::size_t stride = (std::size_t(h.Width) * h.Bits + 31) / 32 * 4;
  const uint8_t* pixels = b.At(b.U32(10), stride * std::size_t(h.Height));
  TPicture picture{int(h.Width), int(h.Height), std::vector<uint8_t>(std::size_t(h.Width) * std::size_t(h.Height) * 3)};
  for (int64_t y = 0; y < h.Height; ++y) {
    const int64_t stored = h.TopDown ? y : h.Height - 1 - y;
    ReadRow(pixels + std::size_t(stored) * stride, h, palette, &picture.Rgb[std::size_t(y) * std::size_t(h.Width) * 3]);
  }
  return picture;
}

}  // namespace tessel
