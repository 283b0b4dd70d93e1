#include "cli/info_output.h"

#include "formats/file_kind.h"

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

std::string KindMismatch(const TInput& input) {
  // A +3DOS screen file is a .scr by custom: its extension tells no lie.
  if (input.NamedKind == TFileKind::None || input.NamedKind == input.Kind ||
      (input.Kind == TFileKind::Plus3Dos && input.NamedKind == TFileKind::ScreenFile))
    return {};
  return "the extension says " + std::string(FileKindName(input.NamedKind)) + ", the contents are a " +
         std::string(FileKindName(input.Kind));
}

}  // namespace tessel
