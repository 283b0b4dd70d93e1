#pragma once
// A readable name of a stream's kind for messages: "std::ifstream",
// "std::stringstream", or the demangled type of any other stream.

#include <iosfwd>
#include <string>

namespace tessel {

std::string StreamKindName(const std::ios& stream);

}  // namespace tessel
