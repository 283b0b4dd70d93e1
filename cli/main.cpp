// tessel-cli: the screen and tape core of Tessel for scripts and batch work.

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/text_encoding.h"
#include "foundation/date_time.h"

#ifndef TESSEL_VERSION
#define TESSEL_VERSION "unknown"
#endif

namespace tessel {
namespace {

void PrintMainHelp(std::ostream& out) {
  out << "Usage: tessel-cli COMMAND [OPTIONS] FILE...\n\n"
         "ZX Spectrum screens from screen files (.scr, or any file of 6912 bytes) and tapes (.tap).\n\n"
         "Commands:\n";
  for (const TCommand& c : Commands()) {
    std::string name(c.Syntax.Name);
    out << "  " << name << std::string(10 - name.size(), ' ') << c.Summary << "\n";
  }
  out << "\nOptions:\n  -h, --help  show this help\n  --version   show the version\n\n"
         "Run 'tessel-cli COMMAND --help' for a command's options.\n"
         "Exit status: 0 on success, 1 on bad input or a failed write, 2 on bad usage.\n";
}

// Arguments are echoed in usage errors; like file names they may hold control characters.
int UsageError(const std::string& command, const std::string& message) {
  std::string where = command.empty() ? "" : ShownPath(command) + ": ";
  std::string help = command.empty() ? "tessel-cli --help" : "tessel-cli " + ShownPath(command) + " --help";
  std::cerr << "tessel-cli: " << where << ShownPath(message) << "\nTry '" << help << "' for more information.\n";
  return 2;
}

int RunCommand(const TCommand& command, const std::vector<std::string>& args) {
  TOptions options = ParseOptions(command.Syntax, args);
  if (options.Help) {
    std::cout << command.Help;
    return 0;
  }
  try {
    return command.Run(options);
  } catch (const ECommandError&) {
    throw;
  } catch (const EUsageError&) {
    throw;
  } catch (const std::exception& e) {
    // Whatever else stops a command concerns its file: say which.
    throw ECommandError(ShownPath(options.Files.front()) + ": " + ShownPath(e.what()));
  }
}

int Main(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("", "missing command");
  const std::string& first = args.front();
  if (first == "-h" || first == "--help") {
    PrintMainHelp(std::cout);
    return 0;
  }
  if (first == "--version") {
    std::cout << "tessel-cli " << TESSEL_VERSION << "\n";
    return 0;
  }
  const TCommand* command = FindCommand(first);
  if (!command) return UsageError("", "unknown command '" + first + "'");
  try {
    return RunCommand(*command, std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const EUsageError& e) {
    return UsageError(first, e.what());
  } catch (const ECommandError& e) {
    std::cerr << "tessel-cli: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "tessel-cli: " << ShownPath(first) << ": " << ShownPath(e.what()) << "\n";
    return 1;
  }
}

}  // namespace
}  // namespace tessel

int main(int argc, char** argv) {
  // Only what is used: the decimal separator of info's figures and the
  // system's error texts in the user's characters. Loading every category of
  // the locale was a sixth of a short run's start.
  for (int category : {LC_CTYPE, LC_NUMERIC, LC_MESSAGES}) std::setlocale(category, "");
  tessel::PinLocalTimeZone();
  int result = tessel::Main(std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "tessel-cli: cannot write to standard output\n";
    return 1;
  }
  return result;
}
