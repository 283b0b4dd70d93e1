#include <optional>

#include "cli/atomic_output.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/png_writer.h"
#include "cli/text_encoding.h"
#include "screen/display_modes.h"

namespace tessel {

int RunRender(const TOptions& options) {
  const std::string& file = options.Files.front();
  RefuseOverwritingInput(file, *options.Output);
  TChosenScreen screen = ChooseScreen(LoadInput(file), options.Block);
  std::optional<Frame> b1, b2;
  if (!ScreenToBitmaps(DeriveMode(screen.Data, options.Mode), b1, b2))
    throw ECommandError(ShownPath(file) + ": the screen could not be rendered");
  // Phase 1 is what the window shows on every other tick: the FLASH frame where there is one.
  const Frame& frame = options.Phase == 1 && b2 ? *b2 : *b1;
  WriteFileAtomically(*options.Output, EncodePng(frame, options.Zoom));
  return 0;
}

}  // namespace tessel
