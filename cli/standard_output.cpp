#include "cli/standard_output.h"

#include <unistd.h>

#include <iostream>

#include "cli/cli_errors.h"

namespace tessel {

TOutputFile OpenOutput(const std::string& path) {
  if (!IsStandardOutput(path)) return TOutputFile(path);
  if (isatty(STDOUT_FILENO))
    throw ECommandError("-o -: standard output is a terminal; refusing to write binary data there");
  // Anything the stream holds goes out first, so the bytes stay in order.
  std::cout.flush();
  return TOutputFile::StandardOutput();
}

void WriteOutput(const std::string& path, std::span<const uint8_t> bytes) {
  TOutputFile output = OpenOutput(path);
  output.Write(bytes);
  output.Finish();
}

}  // namespace tessel
