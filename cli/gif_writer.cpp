#include "cli/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "cli/cli_errors.h"

namespace tessel {
namespace {

// Display frames never use index 8 (bright black is black), so it serves as
// the transparent colour and the palette stays at 16 entries, 4 bits a pixel.
constexpr uint8_t Transparent = 8;
constexpr int PaletteSize = 16;

int AppendOutput(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

std::array<GifColorType, PaletteSize> Palette() {
  std::array<GifColorType, PaletteSize> colours{};
  for (int i = 0; i < PaletteSize; ++i) {
    const RGB c = DisplayColor(uint8_t(i));
    colours[std::size_t(i)] = {c.R, c.G, c.B};
  }
  return colours;
}

// "NETSCAPE2.0" with a loop count of 0: play again and again.
void PutLoopForever(GifFileType* gif, int& result) {
  static constexpr GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static constexpr GifByteType loops[] = {1, 0, 0};
  if (result == GIF_OK) result = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  if (result == GIF_OK) result = EGifPutExtensionBlock(gif, sizeof name, name);
  if (result == GIF_OK) result = EGifPutExtensionBlock(gif, sizeof loops, loops);
  if (result == GIF_OK) result = EGifPutExtensionTrailer(gif);
}

}  // namespace

void TGifWriter::TCloser::operator()(GifFileType* gif) const {
  int error = 0;
  EGifCloseFile(gif, &error);
}

TGifWriter::TGifWriter(int zoom) : Zoom(zoom) {}

TGifWriter::~TGifWriter() = default;

void TGifWriter::Check(int result) const {
  if (result != GIF_OK)
    throw ECommandError(std::string("cannot encode the GIF image: ") +
                        (Gif ? GifErrorString(Gif->Error) : "giflib failed"));
}

void TGifWriter::Start() {
  int error = 0;
  Gif.reset(EGifOpen(&Out, AppendOutput, &error));
  if (!Gif) throw ECommandError(std::string("cannot encode the GIF image: ") + GifErrorString(error));
  EGifSetGifVersion(Gif.get(), true);
  const auto colours = Palette();
  ColorMapObject* map = GifMakeMapObject(PaletteSize, colours.data());
  if (!map) throw ECommandError("cannot encode the GIF image: out of memory");
  int result = EGifPutScreenDesc(Gif.get(), TDisplayFrame::Width * Zoom, TDisplayFrame::Height * Zoom, 4, 0, map);
  GifFreeMapObject(map);
  PutLoopForever(Gif.get(), result);
  Check(result);
}

void TGifWriter::Add(const TDisplayFrame& frame, int delayCs) {
  if (!Gif) {
    Start();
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
  GraphicsControlBlock control{DISPOSE_DO_NOT, false, std::min(PendingDelay, 65535), Transparent};
  GifByteType extension[4];
  const auto length = int(EGifGCBToExtension(&control, extension));
  const TRect r = PendingRect;
  int result = EGifPutExtension(Gif.get(), GRAPHICS_EXT_FUNC_CODE, length, extension);
  if (result == GIF_OK)
    result = EGifPutImageDesc(Gif.get(), r.X * Zoom, r.Y * Zoom, r.W * Zoom, r.H * Zoom, false, nullptr);
  std::vector<GifPixelType> line(std::size_t(r.W * Zoom));
  for (int y = 0; y < r.H && result == GIF_OK; ++y) {
    for (int x = 0; x < r.W; ++x) std::fill_n(line.begin() + x * Zoom, Zoom, Pending[std::size_t(y * r.W + x)]);
    for (int i = 0; i < Zoom && result == GIF_OK; ++i) result = EGifPutLine(Gif.get(), line.data(), int(line.size()));
  }
  Check(result);
  PendingDelay = -1;
}

std::vector<uint8_t> TGifWriter::Finish() {
  if (!Gif) throw ECommandError("cannot encode the GIF image: it has no frames");
  Flush();
  int error = 0;
  const int result = EGifCloseFile(Gif.release(), &error);
  if (result != GIF_OK) throw ECommandError(std::string("cannot encode the GIF image: ") + GifErrorString(error));
  return std::move(Out);
}

}  // namespace tessel
