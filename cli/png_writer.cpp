#include "cli/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <exception>

#include "cli/cli_errors.h"

namespace tessel {
namespace {

// One Spectrum line, every pixel repeated zoom times across.
void FillRgbRow(const void* source, int y, int zoom, uint8_t* row) {
  const Frame& frame = *static_cast<const Frame*>(source);
  for (int x = 0; x < Frame::Width; ++x) {
    const RGB c = frame.Pixel(x, y);
    for (int i = 0; i < zoom; ++i, row += 3) {
      row[0] = c.R;
      row[1] = c.G;
      row[2] = c.B;
    }
  }
}

// Two pixels a byte, the left one in the high nibble.
void FillPackedRow(const void* source, int y, int zoom, uint8_t* row) {
  const TDisplayFrame& frame = *static_cast<const TDisplayFrame*>(source);
  const int width = TDisplayFrame::Width * zoom;
  std::memset(row, 0, std::size_t(width + 1) / 2);
  for (int x = 0; x < width; ++x) row[x / 2] |= uint8_t(frame.Pixel(x / zoom, y) << (x % 2 == 0 ? 4 : 0));
}

// An 8-bit RGB image, or with a palette, a 4-bit indexed one, made a
// source line at a time: each line is zoom rows of the image.
struct TPngLayout {
  uint32_t Width = 0, Height = 0;
  const png_color* Palette = nullptr;
  int PaletteSize = 0;
  int Zoom = 1;
  const void* Source = nullptr;
  void (*FillRow)(const void* source, int y, int zoom, uint8_t* row) = nullptr;
};

// libpng cannot pass an exception through its C frames: the sink's is kept
// here while libpng unwinds by its own longjmp, and thrown again after.
struct TPngOutput {
  const TPngSink* Sink = nullptr;
  std::exception_ptr Failure;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* output = static_cast<TPngOutput*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    (*output->Sink)(std::span<const uint8_t>(data, length));
  } catch (...) {
    output->Failure = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "the output failed");
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor may live in
// this frame: the row buffer belongs to the caller.
bool WritePngRows(TPngOutput* output, const TPngLayout* layout, uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, output, WriteToSink, NoFlush);
  const bool indexed = layout->Palette != nullptr;
  png_set_IHDR(png, info, layout->Width, layout->Height, indexed ? 4 : 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, layout->Palette, layout->PaletteSize);
  // A zoomed picture repeats every row zoom times: the row above predicts a
  // row best. Choosing it outright spares libpng trying every filter on every
  // row, which was the largest part of writing the image.
  if (layout->Zoom > 1) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  const int lines = int(layout->Height) / layout->Zoom;
  for (int y = 0; y < lines; ++y) {
    layout->FillRow(layout->Source, y, layout->Zoom, row);
    for (int i = 0; i < layout->Zoom; ++i) png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void WritePng(const TPngLayout& layout, const TPngSink& sink) {
  const std::size_t rowBytes = layout.Palette ? (layout.Width + 1) / 2 : std::size_t(layout.Width) * 3;
  std::vector<uint8_t> row(rowBytes);
  TPngOutput output{&sink, nullptr};
  const bool written = WritePngRows(&output, &layout, row.data());
  if (output.Failure) std::rethrow_exception(output.Failure);
  if (!written) throw ECommandError("cannot encode the PNG image");
}

std::vector<uint8_t> Encoded(const auto& frame, int zoom) {
  std::vector<uint8_t> bytes;
  WritePng(frame, zoom,
           [&bytes](std::span<const uint8_t> piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
  return bytes;
}

}  // namespace

void WritePng(const TDisplayFrame& frame, int zoom, const TPngSink& sink) {
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    const RGB c = DisplayColor(uint8_t(i));
    palette[i] = {c.R, c.G, c.B};
  }
  WritePng(TPngLayout{uint32_t(TDisplayFrame::Width * zoom), uint32_t(TDisplayFrame::Height * zoom), palette, 16, zoom,
                      &frame, FillPackedRow},
           sink);
}

void WritePng(const Frame& frame, int zoom, const TPngSink& sink) {
  WritePng(
      TPngLayout{uint32_t(Frame::Width * zoom), uint32_t(Frame::Height * zoom), nullptr, 0, zoom, &frame, FillRgbRow},
      sink);
}

std::vector<uint8_t> EncodePng(const TDisplayFrame& frame, int zoom) { return Encoded(frame, zoom); }

std::vector<uint8_t> EncodePng(const Frame& frame, int zoom) { return Encoded(frame, zoom); }

}  // namespace tessel
