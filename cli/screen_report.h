#pragma once
// What info tells about one screen: size, FLASH, and every mode's bit count.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "screen/display_modes.h"

namespace tessel {

struct TModeFigures {
  int Mode = 1;
  uint64_t SetBits = 0;
  double Percent = 0;          // of the 55296 bits of a 6912-byte screen; above 100 for longer data
  uint64_t LoadingTimeMs = 0;  // set bits 978 us, clear bits 489 us, over 55296 bits
};

struct TScreenReport {
  std::size_t Size = 0;
  bool IsScreen = false;
  bool UsesFlash = false;
  std::vector<TModeFigures> Modes;  // empty when the data is no screen
};

TScreenReport ReportScreen(std::span<const uint8_t> data);

}  // namespace tessel
