// The first frame of a GIF through giflib, record by record, so that the
// frames after it are never decoded.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/image_decode.h"
#include "tape/tape_errors.h"

namespace tessel {
namespace {

struct TMemoryReader {
  std::span<const uint8_t> Bytes;
  std::size_t At = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* to, int wanted) {
  auto* reader = static_cast<TMemoryReader*>(gif->UserData);
  const std::size_t n = std::min(std::size_t(std::max(wanted, 0)), reader->Bytes.size() - reader->At);
  std::memcpy(to, reader->Bytes.data() + reader->At, n);
  reader->At += n;
  return int(n);
}

struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using TGif = std::unique_ptr<GifFileType, TGifCloser>;

[[noreturn]] void Fail(int error) {
  const char* text = GifErrorString(error);
  throw EInOutError(std::string("the GIF image cannot be read: ") + (text ? text : "damaged data"));
}

// The transparent colour of the graphic control extension, -1 for none.
int TransparentIndex(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* data = nullptr;
  if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) return gif->Error;
  while (data) {
    if (code == GRAPHICS_EXT_FUNC_CODE && data[0] >= 4 && (data[1] & 1)) transparent = data[4];
    if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) return gif->Error;
  }
  return 0;
}

void ReadFrame(GifFileType* gif, TPicture& picture, int transparent) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) Fail(gif->Error);
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map) throw EInOutError("the GIF image has no colour table");
  if (d.Width < 1 || d.Height < 1 || d.Width > MaxImageSide || d.Height > MaxImageSide)
    throw EInOutError("the GIF image's first frame is " + std::to_string(d.Width) + " x " + std::to_string(d.Height) +
                      " pixels");
  std::vector<GifPixelType> line(std::size_t(d.Width));
  // Interlaced frames send rows in four passes.
  std::vector<int> order;
  if (d.Interlace) {
    constexpr int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = Start[pass]; y < d.Height; y += Step[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < d.Height; ++y) order.push_back(y);
  }
  for (int y : order) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) Fail(gif->Error);
    const int py = d.Top + y;
    if (py < 0 || py >= picture.Height) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int px = d.Left + x, index = line[std::size_t(x)];
      if (px < 0 || px >= picture.Width || index == transparent || index >= map->ColorCount) continue;
      uint8_t* p = &picture.Rgb[(std::size_t(py) * std::size_t(picture.Width) + std::size_t(px)) * 3];
      p[0] = map->Colors[index].Red, p[1] = map->Colors[index].Green, p[2] = map->Colors[index].Blue;
    }
  }
}

}  // namespace

TPicture DecodeGif(std::span<const uint8_t> bytes) {
  TMemoryReader reader{bytes, 0};
  int error = 0;
  const TGif gif(DGifOpen(&reader, ReadFromMemory, &error));
  if (!gif) Fail(error);
  CheckImageSize(gif->SWidth, gif->SHeight);
  // Uncovered and transparent pixels show black, the colour of an empty screen.
  TPicture picture{gif->SWidth, gif->SHeight, std::vector<uint8_t>(std::size_t(gif->SWidth) * std::size_t(gif->SHeight) * 3)};
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) Fail(gif->Error);
    if (type == IMAGE_DESC_RECORD_TYPE) {
      ReadFrame(gif.get(), picture, transparent);
      return picture;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      if (const int e = TransparentIndex(gif.get(), transparent)) Fail(e);
      continue;
    }
    if (type == TERMINATE_RECORD_TYPE) throw EInOutError("the GIF image holds no frame");
    throw EInOutError("the GIF image cannot be read: damaged data");
  }
}

}  // namespace tessel
