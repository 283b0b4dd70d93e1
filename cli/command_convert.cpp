#include "cli/atomic_output.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "screen/display_modes.h"

namespace tessel {

// A screen file keeps its length through every mode, so bytes past 6912 are written too.
int RunConvert(const TOptions& options) {
  const std::string& file = options.Files.front();
  RefuseOverwritingInput(file, *options.Output);
  TChosenScreen screen = ChooseScreen(LoadInput(file), options.Block);
  WriteFileAtomically(*options.Output, DeriveMode(screen.Data, options.Mode));
  return 0;
}

}  // namespace tessel
