#include <filesystem>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "formats/screen_save.h"
#include "cli/text_encoding.h"
#include "screen/display_modes.h"

namespace tessel {

int RunSave(const TOptions& options) {
  const std::string& file = options.Files.front();
  TChosenScreen screen = ChooseScreen(LoadInput(file), options.Block);
  try {
    SaveScreen(screen.FileName, screen.Kind, screen.FileOfs, DeriveMode(screen.Data, options.Mode));
  } catch (const std::exception& e) {
    // The saver's sentences usually name the file already; name it once. They
    // are one line, so every control character in them comes from a name.
    const std::string message = ShownPath(e.what());
    const bool named = message.find(ShownPath(std::filesystem::path(file).filename().string())) != std::string::npos;
    throw ECommandError(named ? message : ShownPath(file) + ": " + message);
  }
  return 0;
}

}  // namespace tessel
