#include "cli/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "cli/cli_errors.h"

namespace tessel {
namespace {

std::vector<uint8_t> ZoomedRows(const Frame& frame, int zoom) {
  const std::size_t width = std::size_t(Frame::Width) * zoom;
  std::vector<uint8_t> rows(width * 3 * Frame::Height * zoom);
  uint8_t* out = rows.data();
  for (int y = 0; y < Frame::Height; ++y) {
    uint8_t* lineStart = out;
    for (int x = 0; x < Frame::Width; ++x) {
      RGB c = frame.Pixel(x, y);
      for (int i = 0; i < zoom; ++i, out += 3) {
        out[0] = c.R;
        out[1] = c.G;
        out[2] = c.B;
      }
    }
    for (int i = 1; i < zoom; ++i, out += width * 3) std::memcpy(out, lineStart, width * 3);
  }
  return rows;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// An 8-bit RGB image, or with a palette, a 4-bit indexed one.
struct TPngLayout {
  uint32_t Width = 0, Height = 0;
  const png_color* Palette = nullptr;
  int PaletteSize = 0;
  bool Zoomed = false;
};

// libpng reports errors by longjmp, so nothing with a destructor may live in this frame.
bool WritePng(std::vector<uint8_t>* out, const std::vector<png_bytep>* rowPointers, const TPngLayout* layout) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToVector, NoFlush);
  const bool indexed = layout->Palette != nullptr;
  png_set_IHDR(png, info, layout->Width, layout->Height, indexed ? 4 : 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, layout->Palette, layout->PaletteSize);
  // A zoomed picture repeats every row zoom times: the row above predicts a
  // row best. Choosing it outright spares libpng trying every filter on every
  // row, which was the largest part of writing the image.
  if (layout->Zoomed) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rowPointers->data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<uint8_t> Encode(std::vector<uint8_t>& rows, std::size_t rowBytes, const TPngLayout& layout) {
  std::vector<png_bytep> rowPointers(layout.Height);
  for (uint32_t y = 0; y < layout.Height; ++y) rowPointers[y] = rows.data() + std::size_t(y) * rowBytes;
  std::vector<uint8_t> out;
  if (!WritePng(&out, &rowPointers, &layout)) throw ECommandError("cannot encode the PNG image");
  return out;
}

// Two pixels a byte, the left one in the high nibble, each index a zoom x zoom block.
std::vector<uint8_t> PackedRows(const TDisplayFrame& frame, int zoom, std::size_t rowBytes) {
  std::vector<uint8_t> rows(rowBytes * TDisplayFrame::Height * zoom);
  for (int y = 0; y < TDisplayFrame::Height; ++y) {
    uint8_t* row = &rows[std::size_t(y) * zoom * rowBytes];
    for (int x = 0; x < TDisplayFrame::Width * zoom; ++x)
      row[x / 2] |= uint8_t(frame.Pixel(x / zoom, y) << (x % 2 == 0 ? 4 : 0));
    for (int i = 1; i < zoom; ++i) std::memcpy(row + i * rowBytes, row, rowBytes);
  }
  return rows;
}

}  // namespace

std::vector<uint8_t> EncodePng(const TDisplayFrame& frame, int zoom) {
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    const RGB c = DisplayColor(uint8_t(i));
    palette[i] = {c.R, c.G, c.B};
  }
  const TPngLayout layout{uint32_t(TDisplayFrame::Width * zoom), uint32_t(TDisplayFrame::Height * zoom), palette, 16,
                          zoom > 1};
  const std::size_t rowBytes = (layout.Width + 1) / 2;
  std::vector<uint8_t> rows = PackedRows(frame, zoom, rowBytes);
  return Encode(rows, rowBytes, layout);
}

std::vector<uint8_t> EncodePng(const Frame& frame, int zoom) {
  const TPngLayout layout{uint32_t(Frame::Width * zoom), uint32_t(Frame::Height * zoom), nullptr, 0, zoom > 1};
  std::vector<uint8_t> rows = ZoomedRows(frame, zoom);
  return Encode(rows, std::size_t(layout.Width) * 3, layout);
}

}  // namespace tessel
