#pragma once

#include <string>

namespace tessel {

// A version text as a number to compare: one digit after the last "." counts
// as two ("1.5" is 1.05, so 1.10 is newer), "." and "," both separate the
// fraction, and a text that is no number is 0.
double VersionNumber(const std::string& text);

}  // namespace tessel
