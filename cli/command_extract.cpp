#include "cli/atomic_output.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/text_encoding.h"

namespace tessel {

int RunExtract(const TOptions& options) {
  const std::string& file = options.Files.front();
  RefuseOverwritingInput(file, *options.Output);
  TInput input = LoadInput(file);
  if (input.Kind != TInputKind::Tape)
    throw ECommandError(ShownPath(file) + ": not a tape; extract takes a screen out of a .tap file");
  WriteFileAtomically(*options.Output, ChooseScreen(input, options.Block).Data);
  return 0;
}

}  // namespace tessel
