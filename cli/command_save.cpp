#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "screen/display_modes.h"
#include "screen/save_back.h"

namespace tessel {

int RunSave(const TOptions& options) {
  const std::string& file = options.Files.front();
  TChosenScreen screen = ChooseScreen(LoadInput(file), options.Block);
  try {
    SaveBack(screen.FileName, screen.FileOfs, screen.Tap, DeriveMode(screen.Data, options.Mode));
  } catch (const std::exception& e) {
    throw ECommandError(file + ": " + e.what());
  }
  return 0;
}

}  // namespace tessel
