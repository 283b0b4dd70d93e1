#pragma once
// The subcommands and their help texts.

#include <span>
#include <string_view>

#include "cli/options.h"
#include "tape/tape_screens.h"

namespace tessel {

struct TCommand {
  TCommandSyntax Syntax;
  std::string_view Summary;
  std::string_view Help;
  int (*Run)(const TOptions& options);
};

std::span<const TCommand> Commands();
const TCommand* FindCommand(std::string_view name);

int RunInfo(const TOptions& options);
int RunRender(const TOptions& options);
int RunConvert(const TOptions& options);
int RunExtract(const TOptions& options);
int RunWav(const TOptions& options);
int RunSave(const TOptions& options);
int RunLoading(const TOptions& options);

// The tape name --name gives (up to 10 Latin-1 characters). Throws EUsageError.
TSpeccyName NameFromOption(const std::string& text);

// The decimal separator of the user's locale, for text meant to be read.
char UserDecimalSeparator();

}  // namespace tessel
