#pragma once
// A small GIF encoder over giflib: palette-indexed frames with delays, one
// global palette, an animation that loops for ever.

#include <cstdint>
#include <memory>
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
  // A palette index that lets the picture below show through; -1 for none.
  int Transparent = -1;
};

// Writes a GIF frame by frame, so that a long animation is never held whole.
// The palette holds 2 to 256 colours (padded with black to a power of two);
// every frame must lie inside width x height and hold exactly Width x Height
// indices below the palette's size. Throws EGifError.
class TGifEncoder {
 public:
  // Loop: the animation repeats for ever.
  TGifEncoder(int width, int height, std::span<const TGifColor> palette, bool loop);
  ~TGifEncoder();
  TGifEncoder(const TGifEncoder&) = delete;
  TGifEncoder& operator=(const TGifEncoder&) = delete;

  void Add(const TGifFrame& frame);
  // The file's bytes; the encoder takes no frame after this.
  std::vector<uint8_t> Finish();

 private:
  struct TState;
  std::unique_ptr<TState> State;
};

// The GIF file's bytes, as TGifEncoder makes them; two or more frames make an
// animation that repeats for ever.
std::vector<uint8_t> EncodeGif(int width, int height, std::span<const TGifColor> palette,
                               std::span<const TGifFrame> frames);

}  // namespace tessel
