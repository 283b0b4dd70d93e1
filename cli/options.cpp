#include "cli/options.h"

#include <algorithm>
#include <charconv>

#include "cli/cli_errors.h"
#include "screen/display_modes.h"

namespace tessel {
namespace {

struct TOptionName {
  TOption Option;
  std::string_view Long;
  char Short;  // 0 when the option has no short form
  bool TakesValue;
};

constexpr TOptionName OptionNames[] = {
    {TOption::Help, "help", 'h', false}, {TOption::Output, "output", 'o', true}, {TOption::Mode, "mode", 0, true},
    {TOption::Zoom, "zoom", 0, true},    {TOption::Phase, "phase", 0, true},     {TOption::Block, "block", 0, true},
    {TOption::Name, "name", 0, true},    {TOption::Rate, "rate", 0, true},       {TOption::Bits, "bits", 0, true},
    {TOption::Json, "json", 0, false},   {TOption::Fps, "fps", 0, true},         {TOption::Timing, "timing", 0, true},
    {TOption::Fit, "fit", 0, false},     {TOption::Fill, "fill", 0, false},      {TOption::Stretch, "stretch", 0, false},
    {TOption::Dither, "dither", 0, true}, {TOption::NoBright, "no-bright", 0, false}, {TOption::Mono, "mono", 0, false},
};

TDither DitherFromName(const std::string& value) {
  for (TDither d : {TDither::None, TDither::Bayer4, TDither::Bayer8, TDither::Floyd, TDither::Atkinson})
    if (DitherName(d) == value) return d;
  throw EUsageError("--dither must be none, bayer4, bayer8, floyd or atkinson, not '" + value + "'");
}

const TOptionName* FindLong(const TCommandSyntax& syntax, std::string_view name) {
  for (const auto& o : OptionNames)
    if (o.Long == name && std::ranges::count(syntax.Allowed, o.Option)) return &o;
  return nullptr;
}

const TOptionName* FindShort(const TCommandSyntax& syntax, char name) {
  for (const auto& o : OptionNames)
    if (o.Short == name && std::ranges::count(syntax.Allowed, o.Option)) return &o;
  return nullptr;
}

int64_t ParseWhole(std::string_view text, int64_t min, int64_t max, std::string_view option) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    throw EUsageError("--" + std::string(option) + " must be a whole number from " + std::to_string(min) + " to " +
                      std::to_string(max) + ", not '" + std::string(text) + "'");
  return value;
}

void Apply(TOptions& options, const TOptionName& o, const std::string& value) {
  switch (o.Option) {
    case TOption::Help:
      options.Help = true;
      break;
    case TOption::Json:
      options.Json = true;
      break;
    case TOption::Output:
      if (value.empty()) throw EUsageError("--output needs a file name");
      options.Output = value;
      break;
    case TOption::Mode:
      options.Mode = int(ParseWhole(value, 1, ModeCount, o.Long));
      break;
    case TOption::Zoom:
      options.Zoom = int(ParseWhole(value, 1, 8, o.Long));
      break;
    case TOption::Phase:
      options.Phase = int(ParseWhole(value, 0, 1, o.Long));
      break;
    case TOption::Block:
      options.Block = int32_t(ParseWhole(value, 1, INT32_MAX, o.Long));
      break;
    case TOption::Name:
      options.Name = value;
      break;
    // The rate lands in a 16-bit header field; below 8000 Hz the shortest pulses vanish.
    case TOption::Rate:
      options.Rate = uint16_t(ParseWhole(value, 8000, 65535, o.Long));
      break;
    case TOption::Bits:
      if (value != "8" && value != "16") throw EUsageError("--bits must be 8 or 16, not '" + value + "'");
      options.Bits = uint8_t(value == "8" ? 8 : 16);
      break;
    // Frame delays are whole hundredths of a second: 4 at 25 fps, 2 at 50.
    case TOption::Fps:
      if (value != "25" && value != "50") throw EUsageError("--fps must be 25 or 50, not '" + value + "'");
      options.Fps = value == "25" ? 25 : 50;
      break;
    case TOption::Fit:
      options.Import.Fit = TFit::Fit;
      break;
    case TOption::Fill:
      options.Import.Fit = TFit::Fill;
      break;
    case TOption::Stretch:
      options.Import.Fit = TFit::Stretch;
      break;
    case TOption::Dither:
      options.Import.Dither = DitherFromName(value);
      break;
    case TOption::NoBright:
      options.Import.NoBright = true;
      break;
    case TOption::Mono:
      options.Import.Mono = true;
      break;
    case TOption::Timing:
      if (value != "rounded" && value != "exact")
        throw EUsageError("--timing must be rounded or exact, not '" + value + "'");
      options.ExactTiming = value == "exact";
      break;
  }
}

void CheckOperands(const TCommandSyntax& syntax, const TOptions& options) {
  if (options.Files.empty()) throw EUsageError("missing input file");
  if (!syntax.ManyFiles && options.Files.size() > 1)
    throw EUsageError("takes one input file, but got " + std::to_string(options.Files.size()));
  if (syntax.NeedsOutput && !options.Output) throw EUsageError("missing output file (-o FILE)");
}

}  // namespace

TOptions ParseOptions(const TCommandSyntax& syntax, std::span<const std::string> args) {
  TOptions options;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
      options.Files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    const TOptionName* o = nullptr;
    std::optional<std::string> value;
    if (arg[1] == '-') {
      std::string_view body = std::string_view(arg).substr(2);
      auto eq = body.find('=');
      o = FindLong(syntax, body.substr(0, eq));
      if (o && eq != std::string_view::npos) value = std::string(body.substr(eq + 1));
      if (o && value && !o->TakesValue) throw EUsageError("--" + std::string(o->Long) + " takes no value");
    } else {
      o = FindShort(syntax, arg[1]);
      if (o && arg.size() > 2) {
        if (!o->TakesValue)
          o = nullptr;
        else
          value = arg.substr(2);
      }
    }
    if (!o) throw EUsageError("unknown option '" + arg + "'");
    if (o->TakesValue && !value) {
      if (i + 1 >= args.size()) throw EUsageError("option '" + arg + "' needs a value");
      value = args[++i];
    }
    Apply(options, *o, value.value_or(""));
    if (options.Help) return options;
  }
  CheckOperands(syntax, options);
  return options;
}

}  // namespace tessel
