#pragma once
// One display slot of the main window: the screen of one display mode and where it came from.

#include <cstdint>
#include <optional>
#include <string>

#include "screen/screen_data.h"

namespace tessel {

// The kind of file a screen came from; it decides how the screen is saved back.
// Image: a picture (PNG, GIF, JPEG, BMP) imported as a screen; it takes no screen back.
enum class TFileKind : uint8_t { None, ScreenFile, Tap, Tzx, Sna, Z80, Plus3Dos, Archive, Image };

struct TScreen {
  std::string FileName;     // full name of the file the screen came from
  uint32_t FileOfs = 0;     // offset of the screen's first byte in that file (a tape block's data offset)
  bool TAP = false;         // the file is a tape image
  ScreenData Data;          // this mode's bytes; empty until the mode is derived
  std::optional<Frame> B1;  // normal frame
  std::optional<Frame> B2;  // FLASH frame, only for screens that use FLASH
  TFileKind Kind = TFileKind::None;
};

uint64_t CountOneBits(const TScreen& slot);

}  // namespace tessel
