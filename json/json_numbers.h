#pragma once
// Numbers between their JSON text and the values a lookup asks for.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// A whole number in decimal digits with an optional sign ("42", "-7", "+3");
// false for anything else or a number past 64 bits.
bool TryTextToInt64(std::string_view text, int64_t& value);

// A JSON number's text as a 64-bit integer. A text that is no whole number
// within 64 bits ("1.5", "1e3", 400 digits) raises EJSONConvertError
// "'1.5' is not a valid integer value".
int64_t NumberTextToInt64(std::string_view text);

// A JSON number's text as a double; false when it is past the double's range.
bool TryNumberTextToDouble(std::string_view text, double& value);

// The shortest text that reads back as Value. Not a number and the
// infinities, which JSON cannot hold, raise EJSONConvertError.
std::string FloatToJSONText(double value);

// Text quoted for a message, cut short when long: a number may have
// thousands of digits.
std::string QuotedForMessage(std::string_view text);

}  // namespace tessel
