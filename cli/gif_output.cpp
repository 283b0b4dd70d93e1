#include "cli/gif_output.h"

#include "cli/cli_errors.h"
#include "formats/flash_gif.h"
#include "foundation/gif_writer.h"

namespace tessel {

std::vector<uint8_t> EncodeFlashGif(std::span<const uint8_t> screen, int zoom) {
  try {
    return FlashGif(screen, zoom);
  } catch (const EGifError& e) {
    throw ECommandError(e.what());
  }
}

}  // namespace tessel
