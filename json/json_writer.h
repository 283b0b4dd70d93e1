#pragma once
// A value tree to compact JSON text: no white space between tokens, and every
// character below code 32 or above 127 written as a \u escape (characters past
// U+FFFF as a UTF-16 surrogate pair), so the text is plain ASCII.

#include <string>

#include "json/json_value.h"

namespace tessel {

std::string WriteJSON(const TJSONValue& value);

// Appends Text as a JSON string with its quotes. A byte of Text that starts no
// valid UTF-8 sequence is written as the Latin-1 character of that code.
void AppendJSONString(std::string& out, const std::string& text);

}  // namespace tessel
