#include "cli/atomic_output.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/standard_output.h"
#include "foundation/path_funcs.h"
#include "screen/display_modes.h"
#include "tape/screen_tape.h"

namespace tessel {

// A screen file keeps its length through every mode, so bytes past 6912 are
// written too. A .tap output becomes a tape a Spectrum loads: a code header
// with the screen's name, then the screen.
int RunConvert(const TOptions& options) {
  const std::string& file = options.Files.front();
  RefuseOverwritingInput(file, *options.Output);
  TChosenScreen screen = ChooseScreen(LoadInput(file, options.Import), options.Block);
  const ScreenData data = DeriveMode(screen.Data, options.Mode);
  if (MatchesExtension(ExtractName(*options.Output), "tap"))
    WriteOutput(*options.Output, ScreenTape(data, screen.Name));
  else
    WriteOutput(*options.Output, data);
  return 0;
}

}  // namespace tessel
