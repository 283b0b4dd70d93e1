#pragma once
// Small screens built in the tests: blank ones, single cells, and random ones.

#include <cstdint>
#include <random>

#include "screen/screen_data.h"

namespace tessel::testing {

inline ScreenData BlankScreen(uint8_t attribute = 0x38, std::size_t size = ScreenBytes) {
  ScreenData data(size, 0);
  for (std::size_t i = PixelBytes; i < ScreenBytes; ++i) data[i] = attribute;
  return data;
}

// Offset of pixel line `line` of the cell in character row r, column c.
inline std::size_t PixelOffset(int r, int c, int line) {
  return std::size_t(2048 * (r / 8) + 256 * line + 32 * (r % 8) + c);
}
inline std::size_t AttributeOffset(int r, int c) { return PixelBytes + std::size_t(32 * r + c); }

// Random bytes; with flashShare below 1 only that share of cells keeps FLASH,
// so both screens with and without it come up.
inline ScreenData RandomScreen(std::mt19937& random, double flashShare = 0.5, std::size_t size = ScreenBytes) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::bernoulli_distribution flash(flashShare);
  ScreenData data(size);
  for (auto& b : data) b = uint8_t(byte(random));
  for (std::size_t i = PixelBytes; i < ScreenBytes; ++i)
    data[i] = uint8_t(flash(random) ? data[i] | 0x80 : data[i] & 0x7F);
  return data;
}

}  // namespace tessel::testing
