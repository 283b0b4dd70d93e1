#include "process/process_info.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace tessel {

bool IsDebuggerPresent() {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = "TracerPid:";
  while (std::getline(status, line))
    if (line.compare(0, key.size(), key) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10) != 0;
  return false;
}

}  // namespace tessel
