#pragma once
// A picture brought to the screen's 256 x 192 pixels in linear light, where
// averaging pixels gives the colour the eye sees from afar.

#include <cstddef>
#include <vector>

#include "screen/oklab.h"
#include "screen/picture.h"

namespace tessel {

// fit: the whole picture, letterboxed in black; fill: the screen covered, the
// picture's overhang cut off equally on both sides; stretch: both sides to size.
enum class TFit { Fit, Fill, Stretch };

// 256 x 192 linear-light pixels, rows top to bottom.
struct TLinearImage {
  static constexpr int Width = 256;
  static constexpr int Height = 192;
  std::vector<TLinear> Pixels = std::vector<TLinear>(std::size_t(Width) * Height);

  TLinear& At(int x, int y) { return Pixels[std::size_t(y) * Width + std::size_t(x)]; }
  const TLinear& At(int x, int y) const { return Pixels[std::size_t(y) * Width + std::size_t(x)]; }
};

// The part of a picture that is scaled, in its pixels (fractions allowed).
struct TSourceRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// Each screen pixel is the area-weighted mean of the source pixels its box
// covers: a box filter when shrinking, the nearest pixels blended at their
// edges when enlarging.
TLinearImage ScaleToScreen(const TPicture& picture, TFit fit);
TLinearImage ScaleRectToScreen(const TPicture& picture, TSourceRect rect);

}  // namespace tessel
