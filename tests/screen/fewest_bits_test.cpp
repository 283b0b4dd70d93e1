#include "screen/fewest_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <stdexcept>

#include "screen/display_modes.h"
#include "screen_fixture.h"

namespace tessel {
namespace {

using testing::AttributeOffset;
using testing::BlankScreen;
using testing::PixelOffset;
using testing::RandomScreen;

// Reference model, kept apart from the code under test: what each of the 64
// pixels shows in FLASH phase 0 and phase 1, drawn with the palette.
using TCellPicture = std::array<RGB, 128>;

RGB PixelColour(const ScreenCell& cell, int i, int phase) {
  const uint8_t a = cell.Attribute;
  const bool bright = a & 0x40, flash = a & 0x80;
  const bool set = (cell.Pixels[std::size_t(i / 8)] >> (7 - i % 8)) & 1;
  return SpectrumColor(set != (flash && phase == 1) ? a & 7 : a >> 3, bright);
}

TCellPicture Picture(const ScreenCell& cell) {
  TCellPicture picture;
  for (int i = 0; i < 64; ++i) {
    picture[std::size_t(i)] = PixelColour(cell, i, 0);
    picture[std::size_t(64 + i)] = PixelColour(cell, i, 1);
  }
  return picture;
}

// Picture(cell) == wanted, stopping at the first pixel that differs: most
// attributes fail at once, which keeps the exhaustive search quick.
bool Shows(const ScreenCell& cell, const TCellPicture& wanted) {
  for (int i = 0; i < 64; ++i)
    if (PixelColour(cell, i, 0) != wanted[std::size_t(i)] || PixelColour(cell, i, 1) != wanted[std::size_t(64 + i)])
      return false;
  return true;
}

int Cost(const ScreenCell& cell) {
  int bits = std::popcount(cell.Attribute);
  for (uint8_t p : cell.Pixels) bits += std::popcount(p);
  return bits;
}

// The least cost of any attribute with any pixels that show the cell's
// picture. For a given attribute the pixels are forced: each pixel must show
// its colour with ink or with paper, so they are the cell's own pixels or
// their complement; or, when the attribute's ink and paper look alike, any
// pixels do and all clear is cheapest (all set covers the cell of one colour
// that only the ink can show).
int ExhaustiveMinimum(const ScreenCell& cell) {
  const TCellPicture wanted = Picture(cell);
  int best = 1000;
  for (int b = 0; b < 256; ++b) {
    ScreenCell candidates[4] = {cell, cell, cell, cell};
    for (std::size_t line = 0; line < 8; ++line) {
      candidates[1].Pixels[line] = uint8_t(~cell.Pixels[line]);
      candidates[2].Pixels[line] = 0x00;
      candidates[3].Pixels[line] = 0xFF;
    }
    for (ScreenCell& candidate : candidates) {
      candidate.Attribute = uint8_t(b);
      if (Shows(candidate, wanted)) best = std::min(best, Cost(candidate));
    }
  }
  return best;
}

ScreenCell CellOf(const ScreenData& screen, int r, int c) {
  ScreenCell cell;
  for (int line = 0; line < 8; ++line) cell.Pixels[std::size_t(line)] = screen[PixelOffset(r, c, line)];
  cell.Attribute = screen[AttributeOffset(r, c)];
  return cell;
}

// The picture in both FLASH phases; a screen without a FLASH frame shows its
// normal frame in phase 1.
std::pair<Frame, Frame> Phases(const ScreenData& screen) {
  std::optional<Frame> b1, b2;
  EXPECT_TRUE(ScreenToBitmaps(screen, b1, b2));
  return {*b1, b2 ? *b2 : *b1};
}

ScreenCell PatternCell(int setBits, uint32_t seed) {
  std::mt19937 random(seed);
  std::array<int, 64> order{};
  for (int i = 0; i < 64; ++i) order[std::size_t(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  ScreenCell cell;
  for (int i = 0; i < setBits; ++i) {
    const int bit = order[std::size_t(i)];
    cell.Pixels[std::size_t(bit / 8)] |= uint8_t(1 << (bit % 8));
  }
  return cell;
}

TEST(FewestBitsCell, ReachesTheExhaustiveMinimumForEveryAttributeWithTheSamePicture) {
  for (int setBits : {0, 1, 20, 31, 32, 33, 50, 63, 64}) {
    const ScreenCell pixels = PatternCell(setBits, uint32_t(setBits));
    for (int a = 0; a < 256; ++a) {
      ScreenCell cell = pixels;
      cell.Attribute = uint8_t(a);
      const ScreenCell before = cell;
      const bool changed = FewestBitsCell(cell);
      SCOPED_TRACE(::testing::Message() << "attribute " << a << ", " << setBits << " set pixels");
      ASSERT_TRUE(Picture(cell) == Picture(before));
      ASSERT_EQ(Cost(cell), ExhaustiveMinimum(before));
      ASSERT_EQ(changed, cell.Pixels != before.Pixels || cell.Attribute != before.Attribute);
    }
  }
}

TEST(FewestBitsCell, FindsEachSavingAndKeepsCellsThatAreAlreadyCheapest) {
  struct Case {
    const char* What;
    uint8_t Attribute;
    int SetBits;
    uint8_t AttributeAfter;
    int SetBitsAfter;
  };
  const Case cases[] = {
      {"one colour: white paper, pixels clear", 0x3F, 40, 0x38, 0},
      {"ink equal to paper with FLASH: FLASH dropped", 0xBF, 20, 0x38, 0},
      {"BRIGHT black on black is black", 0x40, 30, 0x00, 0},
      {"black without BRIGHT", 0x00, 64, 0x00, 0},
      {"all ink: the ink colour becomes paper", 0x47, 64, 0x78, 0},
      {"more than half set: ink and paper exchanged", 0x0A, 40, 0x11, 24},
      {"FLASH cell exchanged keeps both phases", 0xC2, 50, 0xD0, 14},
      {"exactly half: the cell's own bytes win the tie", 0x38, 32, 0x38, 32},
      {"FLASH, exactly half: own bytes win", 0x87, 32, 0x87, 32},
      {"already cheapest", 0x45, 10, 0x45, 10},
  };
  for (const Case& c : cases) {
    ScreenCell cell = PatternCell(c.SetBits, 7);
    cell.Attribute = c.Attribute;
    const ScreenCell before = cell;
    const bool changed = FewestBitsCell(cell);
    EXPECT_EQ(int(cell.Attribute), int(c.AttributeAfter)) << c.What;
    EXPECT_EQ(Cost(cell) - std::popcount(cell.Attribute), c.SetBitsAfter) << c.What;
    EXPECT_EQ(changed, c.Attribute != c.AttributeAfter || c.SetBits != c.SetBitsAfter) << c.What;
    EXPECT_TRUE(Picture(cell) == Picture(before)) << c.What;
  }
}

// A screen whose every cell takes the given attribute, with random pixels.
ScreenData EveryCell(uint8_t attribute, uint32_t seed) {
  std::mt19937 random(seed);
  ScreenData screen = RandomScreen(random, 0.0);
  std::fill(screen.begin() + PixelBytes, screen.begin() + ScreenBytes, attribute);
  return screen;
}

struct TScreenCase {
  std::string What;
  ScreenData Screen;
};

std::vector<TScreenCase> ScreenCases() {
  std::vector<TScreenCase> cases;
  std::mt19937 random(1966);
  for (int i = 0; i < 12; ++i)
    cases.push_back({"random " + std::to_string(i), RandomScreen(random, i % 3 == 0 ? 0.0 : 0.5, 6912 + i)});
  ScreenData allFlash = RandomScreen(random, 1.0);
  cases.push_back({"all FLASH", allFlash});
  cases.push_back({"all one colour", EveryCell(0x2D, 3)});
  cases.push_back({"black without BRIGHT", EveryCell(0x00, 4)});
  cases.push_back({"black with BRIGHT", EveryCell(0x40, 5)});
  cases.push_back({"ink equal to paper with FLASH", EveryCell(0xE4, 6)});
  cases.push_back({"already optimal", FewestBitsScreen(RandomScreen(random, 0.5))});
  ScreenData full = BlankScreen(0xFF);
  std::fill(full.begin(), full.begin() + PixelBytes, 0xFF);
  cases.push_back({"every bit set", full});
  return cases;
}

TEST(FewestBitsScreen, ShowsTheSamePictureWithTheLeastBitsOfEveryCell) {
  for (const TScreenCase& c : ScreenCases()) {
    SCOPED_TRACE(c.What);
    const ScreenData copy = c.Screen;
    const ScreenData result = FewestBitsScreen(c.Screen);
    EXPECT_EQ(c.Screen, copy);
    ASSERT_EQ(result.size(), c.Screen.size());
    EXPECT_TRUE(std::equal(result.begin() + ScreenBytes, result.end(), c.Screen.begin() + ScreenBytes));
    EXPECT_TRUE(Phases(result) == Phases(c.Screen));

    uint64_t least = 0;
    for (int r = 0; r < 24; ++r)
      for (int col = 0; col < 32; ++col) least += uint64_t(ExhaustiveMinimum(CellOf(c.Screen, r, col)));
    const uint64_t tail = CountOneBits(std::span(c.Screen).subspan(ScreenBytes));
    EXPECT_EQ(CountOneBits(result), least + tail);
    EXPECT_LE(CountOneBits(result), CountOneBits(OptimizeScreen(c.Screen, true)));
    // Cells already at their least cost are left as they are.
    EXPECT_EQ(FewestBitsScreen(result), result);
  }
}

TEST(FewestBitsScreen, ChangesACellOnlyInItsInterleavedPlaces) {
  const int row = 17, column = 30;  // third third, so every part of the offset counts
  ScreenData screen = BlankScreen(0x38);
  for (int line = 0; line < 8; ++line) screen[PixelOffset(row, column, line)] = line < 6 ? 0xFF : 0x0F;
  screen[AttributeOffset(row, column)] = 0x0E;  // yellow ink on blue paper, 56 pixels set
  ScreenData expected = screen;
  for (int line = 0; line < 8; ++line) expected[PixelOffset(row, column, line)] = line < 6 ? 0x00 : 0xF0;
  expected[AttributeOffset(row, column)] = 0x31;
  EXPECT_EQ(FewestBitsScreen(screen), expected);
}

TEST(FewestBitsScreen, MonochromeFormIsTheLeastBitsOfTheMonochromePicture) {
  std::mt19937 random(48);
  for (int i = 0; i < 4; ++i) {
    const ScreenData original = RandomScreen(random, 0.3, 7000);
    const ScreenData mono = DeriveMode(original, 10);
    EXPECT_EQ(mono, FewestBitsScreen(MonochromeScreen(original)));
    EXPECT_TRUE(Phases(mono) == Phases(DeriveMode(original, 5)));
    EXPECT_LE(CountOneBits(mono), CountOneBits(OptimizeScreen(MonochromeScreen(original), true)));
    EXPECT_EQ(DeriveMode(original, 9), FewestBitsScreen(original));
  }
}

TEST(FewestBitsScreen, RefusesDataShorterThanAScreen) {
  EXPECT_THROW(FewestBitsScreen(ScreenData(6911, 0)), std::invalid_argument);
  EXPECT_THROW(FewestBitsScreen(ScreenData{}), std::invalid_argument);
  EXPECT_THROW(DeriveMode(ScreenData(6911, 0), 9), std::invalid_argument);
  EXPECT_THROW(DeriveMode(ScreenData(6911, 0), 10), std::invalid_argument);
}

}  // namespace
}  // namespace tessel
