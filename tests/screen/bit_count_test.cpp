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

TEST(CountOneBits, CountsASlotOverAllItsData) {
  TScreen slot;
  EXPECT_EQ(CountOneBits(slot), 0u);
  slot.Data.assign(7000, 0xFF);
  EXPECT_EQ(CountOneBits(slot), 56000u);
}

}  // namespace
}  // namespace tessel
