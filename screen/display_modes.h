#pragma once
// The display modes: how each derives its screen data from the loaded screen,
// the set-bit count and the line that reports it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/screen_data.h"

namespace tessel {

// Modes 1..8, then 9 the fewest set bits and 10 its monochrome form.
inline constexpr int ModeCount = 10;
inline constexpr int FewestBitsMode = 9;

// One 8 x 8 character cell: its pixel bytes top line first, and its attribute.
struct ScreenCell {
  std::array<uint8_t, 8> Pixels{};
  uint8_t Attribute = 0;
};

// Transforms return a full copy of Source (bytes past 6912 included) with only
// the copy changed. Source must hold at least 6912 bytes (std::invalid_argument).
ScreenData OptimizeScreen(std::span<const uint8_t> source, bool v2);
bool OptimizeCell(ScreenCell& cell, bool v2) noexcept;
ScreenData InvertScreen(std::span<const uint8_t> source);
ScreenData MonochromeScreen(std::span<const uint8_t> source);

// Mode 1..10 without its monochrome part: 1 Original, 2 Optimized, 3 Optimized
// v2, 4 Inverted, 9 Fewest bits.
int BaseMode(int mode);
// Modes 5..8 and 10.
bool IsMonochromeMode(int mode);
// The data of display mode 1..10 derived from mode 1's data (the screen as loaded).
ScreenData DeriveMode(std::span<const uint8_t> original, int mode);

// What DeriveMode gives for every mode 1..10 (index mode - 1), each transform
// made once: the monochrome modes start from the results of the others.
// Original must hold at least 6912 bytes (std::invalid_argument).
std::array<ScreenData, ModeCount> DeriveModes(std::span<const uint8_t> original);

// "Original", "Optimized", "Optimized v2", "Inverted", then the same with
// " monochrome", then "Fewest bits" and "Fewest bits monochrome"; empty for
// any other number.
std::string_view ModeName(int mode);

// Set bits over every byte of the data, also those past 6912.
uint64_t CountOneBits(std::span<const uint8_t> data) noexcept;

// The time the bits take on tape in microseconds: 978 a set bit, 489 a clear one,
// over a screen's 55296 bits, in unsigned 32-bit arithmetic as the line reports it.
uint32_t LoadingTimeMicros(uint64_t setBits);

// "12345 1-bits (22.33%) = 00:33.076 loading time", with the user's decimal separator.
std::string BitCountLine(uint64_t setBits, char decimalSeparator = '.');

}  // namespace tessel
