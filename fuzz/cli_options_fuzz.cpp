// tessel-cli's option parsing, for every command's syntax. Beside not
// crashing: bad usage is an EUsageError and nothing else, and options that
// parsed, written out again in their long "--name=value" form, parse to the
// very same options.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "fuzz/fuzz_check.h"

using namespace tessel;

namespace {

bool Allowed(const TCommandSyntax& syntax, TOption option) {
  for (TOption o : syntax.Allowed)
    if (o == option) return true;
  return false;
}

std::vector<std::string> Written(const TCommandSyntax& syntax, const TOptions& o) {
  std::vector<std::string> args;
  const auto add = [&](TOption option, const std::string& text) {
    if (Allowed(syntax, option)) args.push_back(text);
  };
  if (o.Output) add(TOption::Output, "--output=" + *o.Output);
  add(TOption::Mode, "--mode=" + std::to_string(o.Mode));
  add(TOption::Zoom, "--zoom=" + std::to_string(o.Zoom));
  add(TOption::Phase, "--phase=" + std::to_string(o.Phase));
  if (o.Block) add(TOption::Block, "--block=" + std::to_string(*o.Block));
  if (o.Name) add(TOption::Name, "--name=" + *o.Name);
  add(TOption::Rate, "--rate=" + std::to_string(o.Rate));
  add(TOption::Bits, "--bits=" + std::to_string(o.Bits));
  if (o.Json) add(TOption::Json, "--json");
  args.push_back("--");
  args.insert(args.end(), o.Files.begin(), o.Files.end());
  return args;
}

bool Same(const TOptions& a, const TOptions& b) {
  return a.Help == b.Help && a.Files == b.Files && a.Output == b.Output && a.Mode == b.Mode && a.Zoom == b.Zoom &&
         a.Phase == b.Phase && a.Block == b.Block && a.Name == b.Name && a.Rate == b.Rate && a.Bits == b.Bits &&
         a.Json == b.Json;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto commands = Commands();
  const TCommandSyntax& syntax = commands[data[0] % commands.size()].Syntax;
  // The arguments, separated as the system passes them: by NUL bytes.
  std::vector<std::string> args;
  std::string current;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += char(data[i]);
    }
  }
  if (size > 1) args.push_back(current);

  TOptions options;
  try {
    options = ParseOptions(syntax, args);
  } catch (const EUsageError&) {
    return 0;
  }
  if (options.Help) return 0;
  const std::vector<std::string> again = Written(syntax, options);
  TOptions reparsed;
  try {
    reparsed = ParseOptions(syntax, again);
  } catch (const EUsageError&) {
    FUZZ_CHECK(!"options written out again no longer parse");
  }
  FUZZ_CHECK(Same(options, reparsed));
  return 0;
}
