#include "cli/gif_writer.h"

#include <algorithm>
#include <string>

#include "cli/cli_errors.h"

namespace tessel {
namespace {

// Display frames never use index 8 (bright black is black), so it serves as
// the transparent colour and the palette stays at 16 entries, 4 bits a pixel.
constexpr uint8_t Transparent = 8;
constexpr int PaletteSize = 16;

std::vector<TGifColor> Palette() {
  std::vector<TGifColor> colours;
  for (int i = 0; i < PaletteSize; ++i) {
    const RGB c = DisplayColor(uint8_t(i));
    colours.push_back({c.R, c.G, c.B});
  }
  return colours;
}

}  // namespace

TGifWriter::TGifWriter(int zoom) : Zoom(zoom) {}

TGifWriter::~TGifWriter() = default;

void TGifWriter::Add(const TDisplayFrame& frame, int delayCs) {
  if (!Gif) {
    try {
      Gif = std::make_unique<TGifEncoder>(TDisplayFrame::Width * Zoom, TDisplayFrame::Height * Zoom, Palette(), true);
    } catch (const EGifError& e) {
      throw ECommandError(e.what());
    }
    Shown = frame;
    PendingRect = {0, 0, TDisplayFrame::Width, TDisplayFrame::Height};
    Pending = frame.Pixels;
    PendingDelay = delayCs;
    return;
  }
  int left = TDisplayFrame::Width, right = -1, top = TDisplayFrame::Height, bottom = -1;
  for (int y = 0; y < TDisplayFrame::Height; ++y)
    for (int x = 0; x < TDisplayFrame::Width; ++x)
      if (frame.Pixel(x, y) != Shown.Pixel(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) {
    PendingDelay += delayCs;
    return;
  }
  Flush();
  PendingRect = {left, top, right - left + 1, bottom - top + 1};
  Pending.clear();
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      Pending.push_back(frame.Pixel(x, y) == Shown.Pixel(x, y) ? Transparent : frame.Pixel(x, y));
  Shown = frame;
  PendingDelay = delayCs;
}

// The frame stays in place (no disposal) and its transparent pixels let the
// picture below show through.
void TGifWriter::Flush() {
  if (PendingDelay < 0) return;
  const TRect r = PendingRect;
  std::vector<uint8_t> pixels;
  pixels.reserve(std::size_t(r.W * Zoom) * std::size_t(r.H * Zoom));
  std::vector<uint8_t> line(std::size_t(r.W * Zoom));
  for (int y = 0; y < r.H; ++y) {
    for (int x = 0; x < r.W; ++x) std::fill_n(line.begin() + x * Zoom, Zoom, Pending[std::size_t(y * r.W + x)]);
    for (int i = 0; i < Zoom; ++i) pixels.insert(pixels.end(), line.begin(), line.end());
  }
  try {
    Gif->Add({r.X * Zoom, r.Y * Zoom, r.W * Zoom, r.H * Zoom, pixels, std::min(PendingDelay, 65535) * 10, Transparent});
  } catch (const EGifError& e) {
    throw ECommandError(e.what());
  }
  PendingDelay = -1;
}

std::vector<uint8_t> TGifWriter::Finish() {
  if (!Gif) throw ECommandError("cannot encode the GIF image: it has no frames");
  Flush();
  try {
    return Gif->Finish();
  } catch (const EGifError& e) {
    throw ECommandError(e.what());
  }
}

}  // namespace tessel
