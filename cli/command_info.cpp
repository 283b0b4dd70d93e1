#include <clocale>
#include <cstring>
#include <iostream>
#include <sstream>

#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/info_output.h"
#include "cli/text_encoding.h"

namespace tessel {

char UserDecimalSeparator() {
  const char* point = std::localeconv()->decimal_point;
  return point && std::strlen(point) == 1 ? point[0] : '.';
}

int RunInfo(const TOptions& options) {
  TJsonWriter json;
  json.BeginArray();
  int result = 0;
  for (const std::string& file : options.Files) {
    try {
      TInput input = LoadInput(file, options.Import);
      if (options.Json) {
        WriteInfoJson(json, input, options.Block);
      } else if (input.Kind == TFileKind::Tap && !options.Block) {
        // A tape's list of blocks grows with the tape (a line for every
        // block); once the tape is read nothing in it can fail, so it goes out
        // as it is made instead of being held whole.
        PrintInfoText(std::cout, input, options.Block);
      } else {
        // Whole reports only: a file that fails half-way prints nothing on standard output.
        std::ostringstream text;
        PrintInfoText(text, input, options.Block);
        std::cout << text.view();
      }
    } catch (const std::exception& e) {
      // Our own errors name the file already; anything else gets its name here.
      const bool ours = dynamic_cast<const ECommandError*>(&e) != nullptr;
      const std::string message = ours ? e.what() : ShownPath(file) + ": " + ShownPath(e.what());
      std::cerr << "tessel-cli: " << message << "\n";
      if (options.Json) {
        json.BeginObject();
        json.Key("file"), json.String(FileNameToUtf8(file));
        json.Key("error"), json.String(FileNameToUtf8(message));
        json.EndObject();
      }
      result = 1;
    }
  }
  json.EndArray();
  if (options.Json) std::cout << json.Text() << "\n";
  return result;
}

}  // namespace tessel
