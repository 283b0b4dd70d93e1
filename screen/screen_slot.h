#pragma once
// One display slot of the main window: the screen of one display mode and where it came from.

#include <cstdint>
#include <optional>
#include <string>

#include "screen/screen_data.h"

namespace tessel {

struct TScreen {
  std::string FileName;     // full name of the file the screen came from
  uint32_t FileOfs = 0;     // offset of the screen's first byte in that file (a tape block's data offset)
  bool TAP = false;         // the file is a tape image
  ScreenData Data;          // this mode's bytes; empty until the mode is derived
  std::optional<Frame> B1;  // normal frame
  std::optional<Frame> B2;  // FLASH frame, only for screens that use FLASH
};

uint64_t CountOneBits(const TScreen& slot);

}  // namespace tessel
