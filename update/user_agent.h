#pragma once
// The User-Agent the update client sends.

#include <string>

namespace tessel {

// "Tessel/1.00 (Linux)": the product version from the running program's
// version block, or the build's version when the program carries none.
std::string TesselUserAgent();

}  // namespace tessel
