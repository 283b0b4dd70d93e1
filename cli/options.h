#pragma once
// The command line of one subcommand: POSIX-style options and operands.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/picture_convert.h"

namespace tessel {

enum class TOption { Help, Output, Mode, Zoom, Phase, Block, Name, Rate, Bits, Json, Fps, Timing, Fit, Fill, Stretch, Dither, NoBright, Mono };

struct TCommandSyntax {
  std::string_view Name;
  std::vector<TOption> Allowed;
  bool NeedsOutput = false;
  bool ManyFiles = false;  // info takes several files, the others exactly one
};

struct TOptions {
  bool Help = false;
  std::vector<std::string> Files;
  std::optional<std::string> Output;
  int Mode = 1;
  int Zoom = 1;
  int Phase = 0;
  std::optional<int32_t> Block;
  std::optional<std::string> Name;  // as given, UTF-8; checked by the wav command
  uint16_t Rate = 22050;
  uint8_t Bits = 16;
  bool Json = false;
  int Fps = 25;
  bool ExactTiming = false;  // wav --timing exact: edges on the nearest sample to their exact time
  TImportOptions Import;     // how a picture becomes a screen: --fit/--fill/--stretch, --dither, --no-bright, --mono
};

// Parses the arguments after the subcommand's name. Throws EUsageError.
// "--help" anywhere wins over everything after it, so a half-typed line still gets its help.
TOptions ParseOptions(const TCommandSyntax& syntax, std::span<const std::string> args);

}  // namespace tessel
