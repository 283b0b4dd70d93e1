#include <optional>

#include "cli/atomic_output.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/gif_output.h"
#include "cli/input_file.h"
#include "cli/png_writer.h"
#include "cli/standard_output.h"
#include "cli/text_encoding.h"
#include "foundation/path_funcs.h"
#include "screen/display_modes.h"

namespace tessel {

namespace {

enum class TImageFormat { Png, Gif };

// The format follows the output's name; standard output gets a PNG. Any other
// name is refused: a PNG under a name that promises something else would
// mislead whatever opens it.
TImageFormat FormatOf(const std::string& output) {
  if (IsStandardOutput(output)) return TImageFormat::Png;
  const std::string name = ExtractName(output);
  if (MatchesExtension(name, "png")) return TImageFormat::Png;
  if (MatchesExtension(name, "gif")) return TImageFormat::Gif;
  throw EUsageError("cannot tell the image format of '" + output +
                    "': name the output .png (a picture) or .gif (the FLASH animation)");
}

void RenderPng(const ScreenData& data, const TOptions& options, const std::string& file) {
  std::optional<Frame> b1, b2;
  if (!ScreenToBitmaps(data, b1, b2)) throw ECommandError(ShownPath(file) + ": the screen could not be rendered");
  // Phase 1 is what the window shows on every other tick: the FLASH frame where there is one.
  const Frame& frame = options.Phase == 1 && b2 ? *b2 : *b1;
  // A big zoom makes megabytes of rows: each goes out as it is encoded.
  TOutputFile output = OpenOutput(*options.Output);
  WritePng(frame, options.Zoom, [&output](std::span<const uint8_t> bytes) { output.Write(bytes); });
  output.Finish();
}

}  // namespace

int RunRender(const TOptions& options) {
  const std::string& file = options.Files.front();
  RefuseOverwritingInput(file, *options.Output);
  const TImageFormat format = FormatOf(*options.Output);
  TChosenScreen screen = ChooseScreen(LoadInput(file, options.Import), options.Block);
  const ScreenData data = DeriveMode(screen.Data, options.Mode);
  if (format == TImageFormat::Gif)
    WriteOutput(*options.Output, EncodeFlashGif(data, options.Zoom));
  else
    RenderPng(data, options, file);
  return 0;
}

}  // namespace tessel
