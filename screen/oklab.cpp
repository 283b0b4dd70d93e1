#include "screen/oklab.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tessel {
namespace {

std::array<float, 256> MakeLinearTable() {
  std::array<float, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    table[std::size_t(i)] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return table;
}

const std::array<float, 256> LinearTable = MakeLinearTable();

// The cube root is most of what a colour's OKLab costs, and the library's
// works to double precision: a guess from the float's exponent and two Newton
// steps reach float precision in a third of the time.
float CubeRoot(float x) {
  if (x <= 0) return x == 0 ? 0 : -CubeRoot(-x);
  float y = std::bit_cast<float>(std::bit_cast<uint32_t>(x) / 3 + 709921077u);
  y = y - (y * y * y - x) / (3 * y * y);
  y = y - (y * y * y - x) / (3 * y * y);
  return y - (y * y * y - x) / (3 * y * y);
}

}  // namespace

float SrgbToLinear(uint8_t level) { return LinearTable[level]; }

TLinear SrgbToLinear(uint8_t r, uint8_t g, uint8_t b) { return {LinearTable[r], LinearTable[g], LinearTable[b]}; }

TLab LinearToOklab(TLinear c) {
  const float l = CubeRoot(0.4122214708f * c.R + 0.5363325363f * c.G + 0.0514459929f * c.B);
  const float m = CubeRoot(0.2119034982f * c.R + 0.6806995451f * c.G + 0.1073969566f * c.B);
  const float s = CubeRoot(0.0883024619f * c.R + 0.2817188376f * c.G + 0.6299787005f * c.B);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

}  // namespace tessel
