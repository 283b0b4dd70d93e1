#pragma once
// The run-length packing of 8- and 4-bit BMP pictures (RLE8, RLE4).

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

// The palette indices of a width x height picture, bottom row first as the
// file stores them; pixels the runs skip (a delta, an early end of line) are
// index 0. Strict: a run past its row or the last row, a delta out of the
// picture, and data that ends before the end-of-picture mark are errors
// (EInOutError).
std::vector<uint8_t> UnpackBmpRle(std::span<const uint8_t> data, int width, int height, int bits);

}  // namespace tessel
