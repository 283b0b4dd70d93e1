#pragma once
// Reading an input file and choosing its screen, as the window's loader decides.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/screen_data.h"
#include "tape/tap_reader.h"
#include "tape/tape_screens.h"

namespace tessel {

enum class TInputKind { ScreenFile, Tape };

struct TInput {
  std::string Path;
  TInputKind Kind = TInputKind::ScreenFile;
  std::vector<uint8_t> Bytes;  // the whole file
  std::unique_ptr<TAP> Tape;   // parsed blocks, for a tape
};

// Extension "scr" (any case): a screen file; "tap": a tape; any other: a screen
// file exactly when the file holds 6912 bytes. Throws ECommandError naming the
// file: missing, unreadable, neither kind, or a tape the reader rejects.
TInput LoadInput(const std::string& path);

// The screen a command works on and where it lives, as a display slot holds it.
struct TChosenScreen {
  std::string FileName;
  uint32_t FileOfs = 0;  // the block's data offset for a tape, 0 for a screen file
  bool Tap = false;
  int32_t BlockIndex = 0;  // 1-based for a tape, 0 for a screen file
  ScreenData Data;         // as loaded (mode 1)
  TSpeccyName Name{};      // the name the main window would show
};

// For a tape, `block` must name a screen block; without it the tape must hold
// exactly one (several are listed in the error). A screen file must hold at
// least 6912 bytes and takes no block. Throws ECommandError.
TChosenScreen ChooseScreen(const TInput& input, std::optional<int32_t> block);

}  // namespace tessel
