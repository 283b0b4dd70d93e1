#include "cli/atomic_output.h"
#include "cli/standard_output.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/text_encoding.h"

namespace tessel {

int RunExtract(const TOptions& options) {
  const std::string& file = options.Files.front();
  RefuseOverwritingInput(file, *options.Output);
  TInput input = LoadInput(file, options.Import);
  if (input.Kind == TFileKind::ScreenFile)
    throw ECommandError(ShownPath(file) +
                        ": not a tape; extract takes a screen out of a tape, a snapshot, a +3DOS file or an "
                        "archive");
  WriteOutput(*options.Output, ChooseScreen(input, options.Block).Data);
  return 0;
}

}  // namespace tessel
