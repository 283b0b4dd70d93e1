#include "formats/flash_gif.h"

#include "foundation/gif_writer.h"
#include "screen/flash_animation.h"

namespace tessel {

std::vector<uint8_t> FlashGif(std::span<const uint8_t> screen, int zoom) {
  const TFlashAnimation animation = FlashAnimation(screen, zoom);
  std::vector<TGifColor> palette;
  for (const RGB& c : SpectrumPalette()) palette.push_back({c.R, c.G, c.B});
  std::vector<TGifFrame> frames;
  for (const TIndexedFrame& f : animation.Frames)
    frames.push_back({f.Left, f.Top, f.Width, f.Height, f.Indices, f.DelayMs});
  return EncodeGif(animation.Width, animation.Height, palette, frames);
}

}  // namespace tessel
