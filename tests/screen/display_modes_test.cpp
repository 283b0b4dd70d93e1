#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <stdexcept>

#include "screen/display_modes.h"
#include "screen/fewest_bits.h"
#include "screen_fixture.h"

namespace tessel {
namespace {

using testing::AttributeOffset;
using testing::BlankScreen;
using testing::PixelOffset;
using testing::RandomScreen;

ScreenCell CellWithSetBits(int setBits, uint8_t attribute) {
  ScreenCell cell;
  for (int i = 0; i < setBits; ++i) cell.Pixels[std::size_t(i % 8)] |= uint8_t(1 << (i / 8));
  cell.Attribute = attribute;
  return cell;
}

int SetBits(const ScreenCell& cell) {
  int n = 0;
  for (uint8_t p : cell.Pixels) n += std::popcount(p);
  return n;
}

TEST(OptimizeCell, KeepsCellsUpToHalfSetAndFlipsFullerOnesKeepingFlashAndBright) {
  struct Case {
    int SetBits;
    uint8_t Attribute;
    bool V2;
    bool Changed;
    int SetBitsAfter;
    uint8_t AttributeAfter;
  };
  const Case cases[] = {
      {32, 0x38, false, false, 32, 0x38},  // exactly half: left alone
      {33, 0x38, false, true, 31, 0x07},   // one more: complemented, ink and paper exchanged
      {64, 0x47, false, true, 0, 0x78},    // BRIGHT white ink on black, all set
      {40, 0xC1, true, true, 24, 0xC8},    // FLASH and BRIGHT stay on the exchange
      {0, 0xBF, true, true, 0, 0x3F},      // v2, ink equal to paper: FLASH cleared
      {20, 0xBF, true, true, 0, 0x3F},     // v2 clears the pixels too
      {20, 0xBF, false, false, 20, 0xBF},  // without v2 only the count decides
      {50, 0xBF, false, true, 14, 0xBF},
      {50, 0x52, true, true, 0, 0x52},   // v2, ink equal to paper (2, 2) without FLASH
      {50, 0x51, true, true, 14, 0x4A},  // v2 leaves cells with different colours to the count
  };
  for (const auto& c : cases) {
    ScreenCell cell = CellWithSetBits(c.SetBits, c.Attribute);
    const ScreenCell before = cell;
    EXPECT_EQ(OptimizeCell(cell, c.V2), c.Changed) << c.SetBits << " bits, attribute " << int(c.Attribute);
    EXPECT_EQ(SetBits(cell), c.SetBitsAfter) << c.SetBits << " bits, attribute " << int(c.Attribute);
    EXPECT_EQ(int(cell.Attribute), int(c.AttributeAfter)) << c.SetBits << " bits, attribute " << int(c.Attribute);
    if (c.Changed && c.SetBitsAfter != 0) {
      for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(cell.Pixels[i], uint8_t(~before.Pixels[i]));
    }
  }
}

TEST(OptimizeScreen, ChangesOnlyTheCellThatNeedsItInItsInterleavedPlaces) {
  const int row = 9, column = 5;  // second third, so every part of the offset counts
  ScreenData screen = BlankScreen(0x38);
  for (int line = 0; line < 8; ++line) screen[PixelOffset(row, column, line)] = line < 5 ? 0xFF : 0x01;
  screen[AttributeOffset(row, column)] = 0x42;  // BRIGHT, black paper, red ink
  const ScreenData result = OptimizeScreen(screen, false);
  ScreenData expected = screen;
  for (int line = 0; line < 8; ++line) expected[PixelOffset(row, column, line)] = line < 5 ? 0x00 : 0xFE;
  expected[AttributeOffset(row, column)] = 0x50;
  EXPECT_EQ(result, expected);
}

TEST(InvertScreen, ComplementsPixelsOnly) {
  ScreenData screen = BlankScreen(0xB9);
  screen[100] = 0x0F;
  const ScreenData result = InvertScreen(screen);
  for (std::size_t i = 0; i < PixelBytes; ++i) ASSERT_EQ(result[i], i == 100 ? 0xF0 : 0xFF) << i;
  for (std::size_t i = PixelBytes; i < ScreenBytes; ++i) ASSERT_EQ(result[i], 0xB9) << i;
}

TEST(MonochromeScreen, MakesWhiteInkOnBlackKeepingFlashBrightAndPixels) {
  struct Case {
    uint8_t Attribute, Expected;
  };
  const Case cases[] = {{0xFF, 0xC7}, {0x38, 0x07}, {0x00, 0x07}, {0x80, 0x87}, {0x5A, 0x47}};
  for (const auto& c : cases) {
    ScreenData screen = BlankScreen(c.Attribute);
    screen[0] = 0xA5;
    const ScreenData result = MonochromeScreen(screen);
    EXPECT_EQ(result[0], 0xA5);
    EXPECT_EQ(int(result[6144]), int(c.Expected)) << int(c.Attribute);
    EXPECT_EQ(int(result[6911]), int(c.Expected)) << int(c.Attribute);
  }
}

TEST(DeriveMode, ComposesTheTransformsOfEachModeAndKeepsTheTail) {
  std::mt19937 random(11);
  const ScreenData original = RandomScreen(random, 0.3, 7000);
  const ScreenData copy = original;
  const ScreenData optimized = OptimizeScreen(original, false);
  const ScreenData optimizedV2 = OptimizeScreen(original, true);
  const ScreenData inverted = InvertScreen(original);
  const ScreenData expected[] = {original,
                                 optimized,
                                 optimizedV2,
                                 inverted,
                                 MonochromeScreen(original),
                                 MonochromeScreen(optimized),
                                 MonochromeScreen(optimizedV2),
                                 MonochromeScreen(inverted),
                                 FewestBitsScreen(original),
                                 FewestBitsScreen(MonochromeScreen(original))};
  EXPECT_NE(optimized, original);
  EXPECT_NE(optimized, optimizedV2);
  for (int mode = 1; mode <= ModeCount; ++mode) {
    const ScreenData derived = DeriveMode(original, mode);
    ASSERT_EQ(derived.size(), 7000u) << mode;
    EXPECT_EQ(derived, expected[mode - 1]) << "mode " << mode;
    EXPECT_TRUE(std::equal(derived.begin() + ScreenBytes, derived.end(), original.begin() + ScreenBytes)) << mode;
  }
  EXPECT_EQ(original, copy);
}

// Every mode at once starts the monochrome modes from the other results; each
// must be what DeriveMode makes of the screen on its own.
TEST(DeriveModes, GivesWhatDeriveModeGivesForEveryMode) {
  std::mt19937 random(12);
  const ScreenData screens[] = {RandomScreen(random, 0.3, 7000), RandomScreen(random, 0.0, 6912),
                                ScreenData(6912, 0xFF), BlankScreen()};
  for (const ScreenData& original : screens) {
    const auto modes = DeriveModes(original);
    for (int mode = 1; mode <= ModeCount; ++mode)
      EXPECT_EQ(modes[std::size_t(mode - 1)], DeriveMode(original, mode)) << "mode " << mode;
  }
  EXPECT_THROW(DeriveModes(ScreenData(6911, 0)), std::invalid_argument);
}

TEST(DisplayModes, RefuseDataShorterThanAScreen) {
  const ScreenData shortData(6911, 0xFF);
  EXPECT_THROW(OptimizeScreen(shortData, false), std::invalid_argument);
  EXPECT_THROW(OptimizeScreen(shortData, true), std::invalid_argument);
  EXPECT_THROW(InvertScreen(shortData), std::invalid_argument);
  EXPECT_THROW(MonochromeScreen(ScreenData{}), std::invalid_argument);
  for (int mode = 2; mode <= ModeCount; ++mode)
    EXPECT_THROW(DeriveMode(shortData, mode), std::invalid_argument) << mode;
  for (int mode : {0, 11, -1}) EXPECT_THROW(DeriveMode(BlankScreen(), mode), std::invalid_argument) << mode;
}

TEST(BaseMode, DropsTheMonochromePart) {
  const int expected[] = {1, 2, 3, 4, 1, 2, 3, 4, 9, 9};
  for (int mode = 1; mode <= ModeCount; ++mode) {
    EXPECT_EQ(BaseMode(mode), expected[mode - 1]) << mode;
    EXPECT_EQ(IsMonochromeMode(mode), (mode > 4 && mode < 9) || mode == 10) << mode;
  }
}

// What the user sees in one 8 x 8 cell of a frame, as bytes.
std::vector<uint8_t> CellPicture(const Frame& frame, int r, int c) {
  std::vector<uint8_t> bytes;
  for (int y = 8 * r; y < 8 * r + 8; ++y) {
    const auto* line = &frame.Pixels[std::size_t(y) * Frame::BytesPerLine + std::size_t(24 * c)];
    bytes.insert(bytes.end(), line, line + 24);
  }
  return bytes;
}

// The FLASH phase of a picture: a screen without a FLASH frame shows its
// normal frame then. Mode 3 may lose FLASH in a cell (ink equal to paper, so
// both phases looked the same anyway) or the FLASH frame altogether, so the
// phase is compared as the user sees it, cell by cell.
const Frame& FlashPhase(const std::optional<Frame>& b1, const std::optional<Frame>& b2) { return b2 ? *b2 : *b1; }

TEST(OptimizeScreen, ShowsTheSamePictureWithAtMostHalfTheCellBitsSet) {
  std::mt19937 random(1982);
  for (int i = 0; i < 300; ++i) {
    const ScreenData original = RandomScreen(random, i % 3 == 0 ? 0.0 : 0.4);
    std::optional<Frame> o1, o2;
    ASSERT_TRUE(ScreenToBitmaps(original, o1, o2));
    for (int mode : {2, 3}) {
      const ScreenData derived = DeriveMode(original, mode);
      std::optional<Frame> d1, d2;
      ASSERT_TRUE(ScreenToBitmaps(derived, d1, d2));
      ASSERT_EQ(*d1, *o1) << "normal frame, screen " << i << " mode " << mode;
      if (mode == 2) {
        ASSERT_EQ(d2.has_value(), o2.has_value()) << "screen " << i;
      }
      for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c) {
          ASSERT_EQ(CellPicture(FlashPhase(d1, d2), r, c), CellPicture(FlashPhase(o1, o2), r, c))
              << "FLASH phase, screen " << i << " mode " << mode << " cell " << r << "," << c;
          int setBits = 0;
          for (int line = 0; line < 8; ++line) setBits += std::popcount(derived[PixelOffset(r, c, line)]);
          ASSERT_LE(setBits, 32) << "screen " << i << " mode " << mode << " cell " << r << "," << c;
          const uint8_t a = derived[AttributeOffset(r, c)];
          if (mode == 3 && (a & 7) == ((a >> 3) & 7)) {
            ASSERT_EQ(setBits, 0) << "screen " << i << " cell " << r << "," << c;
          }
        }
    }
  }
}

}  // namespace
}  // namespace tessel
