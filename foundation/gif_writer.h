#pragma once
// A small GIF encoder over giflib: palette-indexed frames with delays, one
// global palette, an animation that loops for ever.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace tessel {

class EGifError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TGifColor {
  uint8_t R = 0, G = 0, B = 0;
};

// A rectangle of the picture: Width x Height palette indices, row by row,
// placed at (Left, Top). Each frame is drawn over the ones before it, so a
// frame may cover only what changes.
struct TGifFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::span<const uint8_t> Indices;
  int DelayMs = 0;  // stored in hundredths of a second
};

// The GIF file's bytes. The palette holds 2 to 256 colours (padded with black
// to a power of two); every frame must lie inside width x height and hold
// exactly Width x Height indices below the palette's size. Two or more frames
// make an animation that repeats for ever. Throws EGifError.
std::vector<uint8_t> EncodeGif(int width, int height, std::span<const TGifColor> palette,
                               std::span<const TGifFrame> frames);

}  // namespace tessel
