#pragma once
// One ZX Spectrum screen as bytes, and the frames it renders to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tessel {

// 6144 pixel bytes in the Spectrum's interleaved line order, then 768 attribute
// bytes. Longer arrays are screens too; the bytes past 6912 travel with the data
// but take no part in rendering.
using ScreenData = std::vector<uint8_t>;

inline constexpr std::size_t PixelBytes = 6144;
inline constexpr std::size_t AttributeBytes = 768;
inline constexpr std::size_t ScreenBytes = PixelBytes + AttributeBytes;  // 6912

inline bool IsScreen(std::span<const uint8_t> data) { return data.size() >= ScreenBytes; }

// The most a screen file may hold to be read at all. Screen files a little
// longer than 6912 bytes exist and keep their tail; a limit far above them
// stops a huge file, or a link to an endless device, from being read whole.
inline constexpr std::size_t MaxScreenFileBytes = std::size_t(1) << 20;  // 1 MB

struct RGB {
  uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const RGB&, const RGB&) = default;
};

// A 256 x 192 picture, 3 bytes a pixel (R, G, B), rows top to bottom with no
// padding, so the GUI can wrap Pixels as an RGB888 image without copying.
struct Frame {
  static constexpr int Width = 256;
  static constexpr int Height = 192;
  static constexpr int BytesPerLine = Width * 3;

  std::vector<uint8_t> Pixels = std::vector<uint8_t>(std::size_t(BytesPerLine) * Height);

  RGB Pixel(int x, int y) const {
    const uint8_t* p = &Pixels[std::size_t(y) * BytesPerLine + std::size_t(x) * 3];
    return {p[0], p[1], p[2]};
  }
  void SetPixel(int x, int y, RGB c) {
    uint8_t* p = &Pixels[std::size_t(y) * BytesPerLine + std::size_t(x) * 3];
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
  }
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The colour of a Spectrum colour index (only its three low bits count).
RGB SpectrumColor(int index, bool bright);

// Some attribute of the screen has FLASH set; false for data shorter than 6912 bytes.
bool UsesFlash(std::span<const uint8_t> data);

// Renders Data into its normal frame B1 and, only when some attribute has FLASH
// set, the FLASH frame B2 with ink and paper exchanged in FLASH cells. Returns
// false, with both outputs empty, for data shorter than 6912 bytes. Frames
// already in the outputs are overwritten in place rather than reallocated.
bool ScreenToBitmaps(std::span<const uint8_t> data, std::optional<Frame>& b1, std::optional<Frame>& b2);

}  // namespace tessel
