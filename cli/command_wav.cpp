#include "cli/atomic_output.h"
#include "cli/standard_output.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "cli/text_encoding.h"
#include "screen/display_modes.h"
#include "tape/exact_signal.h"
#include "tape/screen_signal.h"

namespace tessel {

// A tape name holds 10 single-byte characters; the text arrives as UTF-8.
TSpeccyName NameFromOption(const std::string& text) {
  auto latin1 = Utf8ToLatin1(text);
  if (!latin1) throw EUsageError("--name takes Latin-1 characters only (no characters above U+00FF)");
  if (latin1->size() > 10)
    throw EUsageError("--name takes at most 10 characters, not " + std::to_string(latin1->size()));
  return SpeccyName(std::string_view(reinterpret_cast<const char*>(latin1->data()), latin1->size()));
}

int RunWav(const TOptions& options) {
  const std::string& file = options.Files.front();
  std::optional<TSpeccyName> name;
  if (options.Name) name = NameFromOption(*options.Name);
  RefuseOverwritingInput(file, *options.Output);
  TChosenScreen screen = ChooseScreen(LoadInput(file, options.Import), options.Block);
  const ScreenData data = DeriveMode(screen.Data, options.Mode);
  // A minute of 16-bit sound is megabytes: it goes out as it is made.
  TOutputFile output = OpenOutput(*options.Output);
  const auto sink = [&output](std::span<const uint8_t> bytes) { output.Write(bytes); };
  if (options.ExactTiming)
    StreamExactScreenSignal(data, name.value_or(screen.Name), options.Bits, options.Rate, sink);
  else
    StreamScreenSignal(data, name.value_or(screen.Name), options.Bits, options.Rate, sink);
  output.Finish();
  return 0;
}

}  // namespace tessel
