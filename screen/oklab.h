#pragma once
// Colour maths for turning pictures into screens: sRGB to linear light (where
// pixels mix, so where scaling and dithering work) and linear light to OKLab
// (where distances match what the eye sees, so where colours are compared).

#include <cstdint>

namespace tessel {

struct TLinear {
  float R = 0, G = 0, B = 0;
};

struct TLab {
  float L = 0, A = 0, B = 0;
};

// The linear-light value of an 8-bit sRGB level, from a table.
float SrgbToLinear(uint8_t level);
TLinear SrgbToLinear(uint8_t r, uint8_t g, uint8_t b);

// Björn Ottosson's OKLab of a linear-light sRGB colour.
TLab LinearToOklab(TLinear c);

inline float LabDistance2(TLab a, TLab b) {
  const float dl = a.L - b.L, da = a.A - b.A, db = a.B - b.B;
  return dl * dl + da * da + db * db;
}

}  // namespace tessel
