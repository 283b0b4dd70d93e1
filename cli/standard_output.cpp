#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/atomic_output.h"
#include "cli/cli_errors.h"
#include "foundation/file_handle.h"

namespace tessel {

void WriteOutput(const std::string& path, std::span<const uint8_t> bytes) {
  if (!IsStandardOutput(path)) return WriteFileAtomically(path, bytes);
  if (isatty(STDOUT_FILENO))
    throw ECommandError("-o -: standard output is a terminal; refusing to write binary data there");
  // Anything the stream holds goes out first, so the bytes stay in order.
  std::cout.flush();
  if (!WriteAll(STDOUT_FILENO, bytes))
    throw ECommandError(std::string("-o -: cannot write to standard output: ") + std::strerror(errno));
}

}  // namespace tessel
