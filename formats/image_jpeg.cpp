// JPEG through libjpeg-turbo. Its errors leave by longjmp, so the decoding
// runs in one C-style function whose frame holds nothing with a destructor;
// the picture is reached through a pointer and its message copied out.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "formats/exif_orientation.h"
#include "formats/image_decode.h"
#include "tape/tape_errors.h"

namespace tessel {
namespace {

// A progressive JPEG may hold any number of scans, each a full pass over the
// image: a few bytes can cost minutes. Real files have about ten.
constexpr int MaxScans = 500;

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  info->err->format_message(info, error->Message);
  std::longjmp(error->Jump, 1);
}

// Corrupt-data warnings leave the damaged part grey; the picture still comes.
void OnMessage(j_common_ptr, int) {}

void OnProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->progressive_mode && d->input_scan_number > MaxScans) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    std::snprintf(error->Message, sizeof error->Message, "more than %d scans", MaxScans);
    std::longjmp(error->Jump, 1);
  }
}

// Adobe's CMYK JPEGs store the inks inverted: the colour is the product.
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, int width) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const unsigned k = cmyk[3];
    rgb[0] = uint8_t(cmyk[0] * k / 255), rgb[1] = uint8_t(cmyk[1] * k / 255), rgb[2] = uint8_t(cmyk[2] * k / 255);
  }
}

// Returns false with Error->Message set. Picture is resized once the size is
// known and checked; `tooLarge` is set when the size check failed.
bool Decode(jpeg_decompress_struct* info, TJpegError* error, jpeg_progress_mgr* progress,
            std::span<const uint8_t> bytes, TPicture* picture, std::vector<uint8_t>* cmykLine, bool* tooLarge,
            int* orientation) {
  if (setjmp(error->Jump)) return false;
  jpeg_create_decompress(info);
  info->progress = progress;  // after the create, which clears it
  jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(info, TRUE);
  for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && *orientation == 1) *orientation = ExifOrientation({m->data, m->data_length});
  if (info->image_width < 1 || info->image_height < 1 || info->image_width > unsigned(MaxImageSide) ||
      info->image_height > unsigned(MaxImageSide)) {
    *tooLarge = true;
    return false;
  }
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(info);
  picture->Width = int(info->output_width);
  picture->Height = int(info->output_height);
  picture->Rgb.resize(std::size_t(picture->Width) * std::size_t(picture->Height) * 3);
  if (cmyk) cmykLine->resize(std::size_t(picture->Width) * 4);
  while (info->output_scanline < info->output_height) {
    uint8_t* row = &picture->Rgb[std::size_t(info->output_scanline) * std::size_t(picture->Width) * 3];
    JSAMPROW target = cmyk ? cmykLine->data() : row;
    jpeg_read_scanlines(info, &target, 1);
    if (cmyk) CmykToRgb(cmykLine->data(), row, picture->Width);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

TPicture DecodeJpeg(std::span<const uint8_t> bytes) {
  jpeg_decompress_struct info{};
  TJpegError error{};
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = OnError;
  error.Manager.emit_message = OnMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnProgress;
  TPicture picture;
  std::vector<uint8_t> cmykLine;
  bool tooLarge = false;
  int orientation = 1;
  const bool done = Decode(&info, &error, &progress, bytes, &picture, &cmykLine, &tooLarge, &orientation);
  const int64_t width = info.image_width, height = info.image_height;
  jpeg_destroy_decompress(&info);
  if (tooLarge) CheckImageSize(width, height);
  if (!done) throw EInOutError(std::string("the JPEG image cannot be read: ") + error.Message);
  if (orientation != 1) picture = Orient(picture, orientation);
  return picture;
}

}  // namespace tessel
