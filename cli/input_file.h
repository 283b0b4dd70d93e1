#pragma once
// Reading an input file and choosing its screen, as the window's loader decides.

#include <cstdint>
#include <optional>
#include <string>

#include "formats/screen_file.h"
#include "screen/screen_data.h"
#include "tape/tape_screens.h"

namespace tessel {

// The file a command works on: its kind, what its reader found, its screens.
using TInput = TScreenFile;

// The kind by extension, or by a signature where the extension lies ("ZXTape!",
// "PLUS3DOS", a ZIP header); a file of no kind is a screen file exactly when it
// holds 6912 bytes. Throws ECommandError naming the file: missing, unreadable,
// of no kind, or rejected by its reader. A file read only in part (the damaged
// rest of a tape) is noted on standard error.
// A picture becomes a screen as `import` says.
TInput LoadInput(const std::string& path, const TImportOptions& import = {});

// The screen a command works on and where it lives, as a display slot holds it.
struct TChosenScreen {
  std::string FileName;
  uint32_t FileOfs = 0;  // the screen's offset in the file (see TFoundScreen), 0 for a screen file
  bool Tap = false;      // a TAP or TZX tape
  TFileKind Kind = TFileKind::ScreenFile;
  int32_t BlockIndex = 0;  // what --block names it by: a tape's block, else the screen's number; 0 for a screen file
  TSharedBytes Data;       // as loaded (mode 1); views the file's bytes
  TSpeccyName Name{};      // the name the main window would show
};

// For a tape, a snapshot or an archive, `block` must name a screen; without it
// the file must hold exactly one (several are listed in the error). A screen
// file must hold at least 6912 bytes and, like a +3DOS file, takes no block.
// Throws ECommandError.
TChosenScreen ChooseScreen(const TInput& input, std::optional<int32_t> block);

// "tape", "snapshot", "archive", ...: what the kind is called in a sentence.
std::string KindNoun(TFileKind kind);

}  // namespace tessel
