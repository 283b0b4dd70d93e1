#include "foundation/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace tessel {

namespace {

int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

[[noreturn]] void Fail(const char* step, int error) {
  const char* reason = GifErrorString(error);
  throw EGifError(std::string("cannot encode the GIF image (") + step + "): " + (reason ? reason : "unknown error"));
}

struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};
using TGifFile = std::unique_ptr<GifFileType, TGifCloser>;

struct TMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

void Check(GifFileType* gif, int result, const char* step) {
  if (result != GIF_OK) Fail(step, gif->Error);
}

void CheckFrame(int width, int height, std::size_t colours, const TGifFrame& f) {
  if (f.Left < 0 || f.Top < 0 || f.Width < 1 || f.Height < 1 || f.Left + f.Width > width || f.Top + f.Height > height)
    throw EGifError("a GIF frame lies outside the picture");
  if (f.Indices.size() != std::size_t(f.Width) * std::size_t(f.Height))
    throw EGifError("a GIF frame holds the wrong number of pixels");
  if (std::any_of(f.Indices.begin(), f.Indices.end(), [&](uint8_t i) { return i >= colours; }))
    throw EGifError("a GIF frame uses a colour the palette lacks");
  if (f.Transparent >= int(colours)) throw EGifError("a GIF frame's transparent colour is not in the palette");
}

// The NETSCAPE2.0 application block: loop count 0, for ever.
void PutLoopForever(GifFileType* gif) {
  static const GifByteType id[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType loop[] = {1, 0, 0};
  Check(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop");
  Check(gif, EGifPutExtensionBlock(gif, sizeof id, id), "loop");
  Check(gif, EGifPutExtensionBlock(gif, sizeof loop, loop), "loop");
  Check(gif, EGifPutExtensionTrailer(gif), "loop");
}

void PutFrame(GifFileType* gif, const TGifFrame& frame) {
  GraphicsControlBlock control{};
  // Kept on screen, so the next frame may cover only what it changes.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = (std::max(frame.DelayMs, 0) + 5) / 10;
  control.TransparentColor = frame.Transparent >= 0 ? frame.Transparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  Check(gif, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension), "frame delay");
  Check(gif, EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, false, nullptr), "frame");
  // giflib reads the lines without changing them, whatever its signature says.
  auto* pixels = const_cast<GifPixelType*>(frame.Indices.data());
  for (int y = 0; y < frame.Height; ++y)
    Check(gif, EGifPutLine(gif, pixels + std::size_t(y) * std::size_t(frame.Width), frame.Width), "pixels");
}

}  // namespace

struct TGifEncoder::TState {
  int Width = 0, Height = 0;
  std::size_t Colours = 0;
  std::vector<uint8_t> Out;
  TGifFile Gif;
};

TGifEncoder::TGifEncoder(int width, int height, std::span<const TGifColor> palette, bool loop)
    : State(std::make_unique<TState>()) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535)
    throw EGifError("the GIF picture size is out of range");
  if (palette.size() < 2 || palette.size() > 256) throw EGifError("a GIF palette holds 2 to 256 colours");
  State->Width = width;
  State->Height = height;
  State->Colours = palette.size();
  int bits = 1;
  while ((std::size_t(1) << bits) < palette.size()) ++bits;
  std::unique_ptr<ColorMapObject, TMapDeleter> map(GifMakeMapObject(1 << bits, nullptr));
  if (!map) throw EGifError("cannot encode the GIF image: out of memory");
  for (int i = 0; i < (1 << bits); ++i) {
    const TGifColor c = std::size_t(i) < palette.size() ? palette[std::size_t(i)] : TGifColor{};
    map->Colors[i] = {c.R, c.G, c.B};
  }
  int error = 0;
  State->Gif.reset(EGifOpen(&State->Out, AppendBytes, &error));
  if (!State->Gif) Fail("open", error);
  EGifSetGifVersion(State->Gif.get(), true);
  Check(State->Gif.get(), EGifPutScreenDesc(State->Gif.get(), width, height, bits, 0, map.get()), "screen");
  if (loop) PutLoopForever(State->Gif.get());
}

TGifEncoder::~TGifEncoder() = default;

void TGifEncoder::Add(const TGifFrame& frame) {
  if (!State->Gif) throw EGifError("the GIF image is finished");
  CheckFrame(State->Width, State->Height, State->Colours, frame);
  PutFrame(State->Gif.get(), frame);
}

std::vector<uint8_t> TGifEncoder::Finish() {
  if (!State->Gif) throw EGifError("the GIF image is finished");
  // Closing writes the trailer; a failure there is a failed image too.
  int error = 0;
  if (EGifCloseFile(State->Gif.release(), &error) != GIF_OK) Fail("close", error);
  return std::move(State->Out);
}

std::vector<uint8_t> EncodeGif(int width, int height, std::span<const TGifColor> palette,
                               std::span<const TGifFrame> frames) {
  if (frames.empty()) throw EGifError("a GIF image needs a frame");
  TGifEncoder encoder(width, height, palette, frames.size() > 1);
  for (const TGifFrame& frame : frames) encoder.Add(frame);
  return encoder.Finish();
}

}  // namespace tessel
