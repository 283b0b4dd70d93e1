#pragma once
// A picture from outside the Spectrum (a PNG, a photo) on its way to becoming
// a screen: 8-bit sRGB pixels as a decoder delivers them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // 3 bytes a pixel (R, G, B), rows top to bottom, no padding

  const uint8_t* Pixel(int x, int y) const { return &Rgb[(std::size_t(y) * std::size_t(Width) + std::size_t(x)) * 3]; }
};

}  // namespace tessel
