#include "cli/info_output.h"

namespace tessel {

std::string_view HeaderTypeName(uint8_t type) {
  switch (type) {
    case 0:
      return "program";
    case 1:
      return "number array";
    case 2:
      return "character array";
    case 3:
      return "code";
    default:
      return "unknown";
  }
}

// The reader makes a header block only of a 17-byte block with flag 0.
bool IsHeader(const TTAPBlock& block) { return dynamic_cast<const THeaderBlock*>(&block) != nullptr; }

}  // namespace tessel
