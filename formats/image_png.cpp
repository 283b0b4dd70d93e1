// PNG through libpng's simplified reader, which handles every colour type,
// bit depth, palette, gamma and interlacing and reports failures as text.
#include <png.h>

#include <memory>

#include "formats/image_decode.h"
#include "tape/tape_errors.h"

namespace tessel {

TPicture DecodePng(std::span<const uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Frees what libpng holds on every way out, the throws included.
  const std::unique_ptr<png_image, void (*)(png_imagep)> guard(&image, png_image_free);
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw EInOutError(std::string("the PNG image cannot be read: ") + image.message);
  CheckImageSize(image.width, image.height);
  // Transparent pixels are shown over black, the colour of an empty screen.
  image.format = PNG_FORMAT_RGB;
  TPicture picture{int(image.width), int(image.height), {}};
  picture.Rgb.resize(PNG_IMAGE_SIZE(image));
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, picture.Rgb.data(), 0, nullptr))
    throw EInOutError(std::string("the PNG image cannot be read: ") + image.message);
  return picture;
}

}  // namespace tessel
