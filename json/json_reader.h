#pragma once
// JSON text to a document value.

#include <memory>
#include <string>

#include "json/json_value.h"

namespace tessel {

// The object a JSON text holds, or null. Text whose first character above
// code 32 is "[" holds an array, which becomes the value of a pair with the
// empty name: [1,2] reads as {"":[1,2]}. Text that starts with anything else
// than "[" or "{", that is no valid JSON (a NUL byte, invalid UTF-8, trailing
// characters) or that is empty holds nothing.
std::unique_ptr<TJSONValue> ParseJSONDocument(const std::string& text);

}  // namespace tessel
