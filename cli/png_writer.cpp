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

// libpng reports errors by longjmp, so nothing with a destructor may live in this frame.
bool WritePng(std::vector<uint8_t>* out, const std::vector<png_bytep>* rowPointers, uint32_t width, uint32_t height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rowPointers->data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Frame& frame, int zoom) {
  const uint32_t width = uint32_t(Frame::Width * zoom), height = uint32_t(Frame::Height * zoom);
  std::vector<uint8_t> rows = ZoomedRows(frame, zoom);
  std::vector<png_bytep> rowPointers(height);
  for (uint32_t y = 0; y < height; ++y) rowPointers[y] = rows.data() + std::size_t(y) * width * 3;
  std::vector<uint8_t> out;
  if (!WritePng(&out, &rowPointers, width, height)) throw ECommandError("cannot encode the PNG image");
  return out;
}

}  // namespace tessel
