#include "formats/image_decode.h"

#include <algorithm>
#include <cstring>

#include "foundation/path_funcs.h"
#include "tape/tape_errors.h"

namespace tessel {
namespace {

uint32_t Le32(std::span<const uint8_t> b, std::size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

bool StartsWith(std::span<const uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

TPictureFormat PictureFormatOf(std::span<const uint8_t> head) {
  if (StartsWith(head, "\x89PNG\r\n\x1a\n")) return TPictureFormat::Png;
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return TPictureFormat::Gif;
  if (StartsWith(head, "\xff\xd8\xff")) return TPictureFormat::Jpeg;
  // "BM" alone is two bytes any file may start with: the reserved words and the
  // header size make it a bitmap.
  if (StartsWith(head, "BM") && head.size() >= 18 && Le32(head, 6) == 0) {
    const uint32_t header = Le32(head, 14);
    if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 || header == 124)
      return TPictureFormat::Bmp;
  }
  return TPictureFormat::None;
}

TPictureFormat PictureFormatByExtension(const std::string& fileName) {
  const auto named = [&fileName](std::string_view ext) { return HasExtensionIgnoringCase(fileName, ext); };
  if (named("png")) return TPictureFormat::Png;
  if (named("gif")) return TPictureFormat::Gif;
  if (named("jpg") || named("jpeg") || named("jpe")) return TPictureFormat::Jpeg;
  if (named("bmp")) return TPictureFormat::Bmp;
  return TPictureFormat::None;
}

std::string_view PictureFormatName(TPictureFormat format) {
  static constexpr std::string_view Names[] = {"image", "PNG", "GIF", "JPEG", "BMP"};
  return Names[std::size_t(format)];
}

void CheckImageSize(int64_t width, int64_t height) {
  if (width < 1 || height < 1)
    throw EInOutError("the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, which is empty");
  if (width > MaxImageSide || height > MaxImageSide)
    throw EInOutError("the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
                      std::to_string(MaxImageSide) + " a side can be imported");
}

TPicture DecodeImage(std::span<const uint8_t> bytes) {
  switch (PictureFormatOf(bytes)) {
    case TPictureFormat::Png:
      return DecodePng(bytes);
    case TPictureFormat::Gif:
      return DecodeGif(bytes);
    case TPictureFormat::Jpeg:
      return DecodeJpeg(bytes);
    case TPictureFormat::Bmp:
      return DecodeBmp(bytes);
    case TPictureFormat::None:
      break;
  }
  throw EInOutError("not a PNG, GIF, JPEG or BMP image");
}

}  // namespace tessel
