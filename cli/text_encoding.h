#pragma once
// Byte texts from files and tapes turned into something a terminal or a JSON reader can take.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text_funcs.h"

namespace tessel {

// Two lower-case hexadecimal digits per byte.
std::string HexBytes(std::string_view bytes);
// File names are bytes on Linux: valid UTF-8 stays, anything else is read as Latin-1.
std::string FileNameToUtf8(std::string_view name);
// The Latin-1 bytes of a UTF-8 text; none when it is not UTF-8 or holds a character above U+00FF.
std::optional<std::vector<uint8_t>> Utf8ToLatin1(std::string_view text);
// Tape names may hold control bytes; shown raw they could drive the terminal, so they appear as \xNN.
std::string PrintableText(std::string_view utf8);
// A file name as messages show it: UTF-8, control characters as \xNN.
std::string ShownPath(std::string_view name);

}  // namespace tessel
