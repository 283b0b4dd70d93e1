#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "screen/display_modes.h"
#include "screen/screen_slot.h"

namespace tessel {
namespace {

TEST(BitCountLine, ReportsPercentageAndTapeLoadingTime) {
  struct Case {
    uint64_t SetBits;
    const char* Expected;
  };
  const Case cases[] = {
      {0, "0 1-bits (0%) = 00:27.039 loading time"},
      {1, "1 1-bits (0%) = 00:27.040 loading time"},
      {6912, "6912 1-bits (12.5%) = 00:30.419 loading time"},
      {12345, "12345 1-bits (22.33%) = 00:33.076 loading time"},
      {27648, "27648 1-bits (50%) = 00:40.559 loading time"},
      {55295, "55295 1-bits (100%) = 00:54.078 loading time"},  // 99.998 rounds up to 100.00
      {55296, "55296 1-bits (100%) = 00:54.079 loading time"},
      // More bits than a screen holds (a longer screen file): the clear-bit
      // term wraps in 32 bits and the product wraps back.
      {60000, "60000 1-bits (108.51%) = 00:56.379 loading time"},
      {1000000, "1000000 1-bits (1808.45%) = 08:36.039 loading time"},
  };
  for (const auto& c : cases) EXPECT_EQ(BitCountLine(c.SetBits), c.Expected);
}

TEST(BitCountLine, UsesTheDecimalSeparatorItIsGiven) {
  EXPECT_EQ(BitCountLine(12345, ','), "12345 1-bits (22,33%) = 00:33.076 loading time");
  EXPECT_EQ(BitCountLine(6912, ','), "6912 1-bits (12,5%) = 00:30.419 loading time");
  EXPECT_EQ(BitCountLine(27648, ','), "27648 1-bits (50%) = 00:40.559 loading time");
}

TEST(CountOneBits, CountsEveryByteWhateverTheLengthAndAlignment) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> bytes(7010);
  for (auto& b : bytes) b = uint8_t(byte(random));
  for (std::size_t start : {0u, 1u, 3u})
    for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 6912u, 7000u}) {
      const std::span<const uint8_t> data(bytes.data() + start, length);
      uint64_t expected = 0;
      for (uint8_t b : data) expected += uint64_t(std::popcount(b));
      EXPECT_EQ(CountOneBits(data), expected) << "start " << start << " length " << length;
    }
}

int ShiftedCount(uint64_t v) {
  int n = 0;
  for (; v != 0; v >>= 1) n += int(v & 1);
  return n;
}

// The count runs on the POPCNT instruction where the processor has it; it
// must agree with counting by shifts for every byte value, wherever the byte
// stands in a word.
TEST(CountOneBits, EqualsAShiftedCountForEveryByteValueInEveryPlace) {
  for (int v = 0; v < 256; ++v) {
    for (std::size_t place = 0; place < 9; ++place) {
      std::vector<uint8_t> bytes(9, 0);
      bytes[place] = uint8_t(v);
      EXPECT_EQ(CountOneBits(bytes), uint64_t(ShiftedCount(uint64_t(v)))) << v << " at " << place;
    }
  }
  std::vector<uint8_t> all(256);
  for (int v = 0; v < 256; ++v) all[std::size_t(v)] = uint8_t(v);
  EXPECT_EQ(CountOneBits(all), 1024u);
}

// A cell's pixels are counted as one word: a cell of eight equal bytes is
// complemented exactly when it holds more than 32 set bits, for every byte.
TEST(OptimizeCell, CountsTheCellsPixelsForEveryByteValue) {
  for (int v = 0; v < 256; ++v) {
    ScreenCell cell;
    cell.Pixels.fill(uint8_t(v));
    cell.Attribute = 0x38;
    EXPECT_EQ(OptimizeCell(cell, false), 8 * ShiftedCount(uint64_t(v)) > 32) << v;
    ScreenCell half;
    half.Pixels = {uint8_t(v), 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    half.Attribute = 0x38;
    EXPECT_EQ(OptimizeCell(half, false), v != 0) << v;
  }
}

TEST(CountOneBits, CountsASlotOverAllItsData) {
  TScreen slot;
  EXPECT_EQ(CountOneBits(slot), 0u);
  slot.Data.assign(7000, 0xFF);
  EXPECT_EQ(CountOneBits(slot), 56000u);
}

}  // namespace
}  // namespace tessel
