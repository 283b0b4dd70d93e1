#include "screen/display_frame.h"

#include <gtest/gtest.h>

#include <numeric>

#include "screen_fixture.h"

namespace tessel {
namespace {

std::vector<uint8_t> LinesOf(uint8_t colour) { return std::vector<uint8_t>(312, colour); }

// The screen inside the border is the renderer's picture, colour for colour,
// in both FLASH phases.
TEST(DisplayFrame, TheScreenIsTheRenderersPictureInBothPhases) {
  std::mt19937 random(77);
  const ScreenData screen = testing::RandomScreen(random, 0.3);
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(screen, b1, b2));
  ASSERT_TRUE(b2);
  for (bool phase : {false, true}) {
    SCOPED_TRACE(phase);
    TDisplayFrame frame;
    DrawDisplay(frame, screen, LinesOf(3), phase);
    const Frame& expected = phase ? *b2 : *b1;
    for (int y = 0; y < Frame::Height; ++y)
      for (int x = 0; x < Frame::Width; ++x)
        ASSERT_EQ(DisplayColor(frame.Pixel(TDisplayFrame::Left + x, TDisplayFrame::Top + y)), expected.Pixel(x, y))
            << x << "," << y;
  }
}

// Display lines 40 to 63 are the top border, line 64 + y holds screen row y
// between its side borders, lines 256 to 279 the bottom border.
TEST(DisplayFrame, EachRowOfTheBorderIsItsDisplayLine) {
  std::vector<uint8_t> lines(312);
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = uint8_t(i % 8);
  TDisplayFrame frame;
  DrawDisplay(frame, testing::BlankScreen(), lines, false);
  for (int y = 0; y < TDisplayFrame::Height; ++y) {
    const uint8_t colour = uint8_t((40 + y) % 8);
    const bool screenRow = y >= 24 && y < 216;
    for (int x = 0; x < TDisplayFrame::Width; ++x) {
      const bool border = !screenRow || x < 32 || x >= 288;
      if (border) {
        ASSERT_EQ(frame.Pixel(x, y), colour) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(frame.Pixel(32, 24), 7);  // white paper, not the border
  EXPECT_EQ(frame.Pixel(287, 215), 7);
}

TEST(DisplayFrame, BrightBlackIsPlainBlack) {
  ScreenData screen = testing::BlankScreen(0x40 | (0 << 3) | 7);  // BRIGHT, black paper, white ink
  screen[0] = 0x80;
  TDisplayFrame frame;
  DrawDisplay(frame, screen, LinesOf(0), false);
  EXPECT_EQ(frame.Pixel(32, 24), 15);  // bright white ink
  EXPECT_EQ(frame.Pixel(33, 24), 0);   // black paper, BRIGHT or not
  EXPECT_EQ(std::count(frame.Pixels.begin(), frame.Pixels.end(), 8), 0);
}

TEST(DisplayFrame, PartlyLoadedKeepsTheFirstBytesAndClearsTheRest) {
  std::vector<uint8_t> screen(7000);
  std::iota(screen.begin(), screen.end(), uint8_t(1));
  struct TCase {
    std::size_t loaded, kept;
  } cases[] = {{0, 0}, {1, 1}, {6144, 6144}, {6500, 6500}, {6912, 6912}, {9000, 6912}};
  for (auto [loaded, kept] : cases) {
    SCOPED_TRACE(loaded);
    const ScreenData data = PartlyLoaded(screen, loaded);
    ASSERT_EQ(data.size(), ScreenBytes);
    for (std::size_t i = 0; i < ScreenBytes; ++i)
      ASSERT_EQ(data[i], i < kept ? screen[i] : i < PixelBytes ? 0 : 0x38) << i;
  }
  EXPECT_EQ(PartlyLoaded(std::vector<uint8_t>(10, 0xFF), 6912)[10], 0);
}

TEST(DisplayFrame, RefusesAShortScreenOrBorder) {
  TDisplayFrame frame;
  EXPECT_THROW(DrawDisplay(frame, ScreenData(6911), LinesOf(0), false), std::invalid_argument);
  EXPECT_THROW(DrawDisplay(frame, testing::BlankScreen(), std::vector<uint8_t>(279), false), std::invalid_argument);
}

}  // namespace
}  // namespace tessel
