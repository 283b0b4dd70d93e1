#pragma once
// A character cell's eight pixel lines as one 64-bit word, for the loops that
// transform every cell of a screen in place.

#include <cstddef>
#include <cstdint>

#include "screen/popcount.h"

namespace tessel {

// The offset of a cell's top line: the display file interleaves its lines, so
// a cell's next line is 256 bytes further on.
TESSEL_INLINE std::size_t CellBase(int r, int c) { return std::size_t(2048 * (r / 8) + 32 * (r % 8) + c); }

// Line 0 in the lowest byte.
TESSEL_INLINE uint64_t LoadCellWord(const uint8_t* top) {
  uint64_t pixels = 0;
#pragma GCC unroll 8
  for (int line = 0; line < 8; ++line) pixels |= uint64_t(top[256 * line]) << (8 * line);
  return pixels;
}

TESSEL_INLINE void StoreCellWord(uint8_t* top, uint64_t pixels) {
#pragma GCC unroll 8
  for (int line = 0; line < 8; ++line) top[256 * line] = uint8_t(pixels >> (8 * line));
}

}  // namespace tessel
