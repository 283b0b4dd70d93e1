// Pictures that are Spectrum screens come back exactly: every screen Tessel
// renders, at zoom 1 to 3, bare or in either border, imports to a screen that
// renders to the very same pixels, in the fewest set bits.

#include <gtest/gtest.h>

#include <random>

#include "screen/display_frame.h"
#include "screen/fewest_bits.h"
#include "screen/picture_import.h"
#include "screen/popcount.h"
#include "screen_fixture.h"

namespace tessel {
namespace {

using testing::RandomScreen;

Frame Render(std::span<const uint8_t> screen, int phase = 0) {
  std::optional<Frame> b1, b2;
  EXPECT_TRUE(ScreenToBitmaps(screen, b1, b2));
  return phase == 1 && b2 ? *b2 : *b1;
}

// The frame as a picture: each pixel zoom x zoom, inside a border of `left`
// and `top` pixels (before zoom) in the border colour.
TPicture FramePicture(const Frame& frame, int zoom, int left = 0, int top = 0, RGB border = {205, 0, 0}) {
  const int width = (256 + 2 * left) * zoom, height = (192 + 2 * top) * zoom;
  TPicture p{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int sx = x / zoom - left, sy = y / zoom - top;
      const RGB c = sx >= 0 && sx < 256 && sy >= 0 && sy < 192 ? frame.Pixel(sx, sy) : border;
      uint8_t* q = &p.Rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
      q[0] = c.R, q[1] = c.G, q[2] = c.B;
    }
  return p;
}

// Tessel's own display with its border, as the loading view and `loading` draw it.
TPicture DisplayPicture(std::span<const uint8_t> screen, int zoom, uint8_t border) {
  TDisplayFrame display;
  const std::vector<uint8_t> lines(TDisplayFrame::LinesUsed, border);
  DrawDisplay(display, screen, lines, false);
  Frame inner;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) inner.SetPixel(x, y, DisplayColor(display.Pixel(x + 32, y + 24)));
  return FramePicture(inner, zoom, 32, 24, DisplayColor(border));
}

uint64_t SetBits(std::span<const uint8_t> data) {
  uint64_t n = 0;
  for (uint8_t b : data) n += uint64_t(std::popcount(b));
  return n;
}

ScreenData WithoutFlash(ScreenData s) {
  for (std::size_t i = PixelBytes; i < ScreenBytes; ++i) s[i] &= 0x7F;
  return s;
}

struct TRoundTrip {
  int Zoom;
  int Left, Top;  // border before zoom
};

class PictureRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(PictureRoundTrip, EveryRenderedScreenImportsExactlyInTheFewestBits) {
  const TRoundTrip t = GetParam();
  std::mt19937 random(7 + unsigned(t.Zoom));
  for (int i = 0; i < 3; ++i) {
    const ScreenData screen = RandomScreen(random, i == 0 ? 0.0 : 0.3);
    for (int phase = 0; phase < (UsesFlash(screen) ? 2 : 1); ++phase) {
      const Frame frame = Render(screen, phase);
      const TPictureImport import = ImportPicture(FramePicture(frame, t.Zoom, t.Left, t.Top), {});
      ASSERT_TRUE(import.Exact) << "screen " << i << " phase " << phase;
      EXPECT_TRUE(import.BrokenCells.empty());
      EXPECT_EQ(import.Screen.size(), ScreenBytes);
      EXPECT_FALSE(UsesFlash(import.Screen)) << "a phase of a FLASH screen is a screen without it";
      EXPECT_EQ(Render(import.Screen), frame);
      EXPECT_NEAR(import.MeanError, 0.0, 1e-6);
      // The fewest bits any encoding of this picture needs: the screen's own
      // phase-0 picture re-coded by the core (no FLASH left to keep).
      if (phase == 0) {
        EXPECT_EQ(SetBits(import.Screen), SetBits(FewestBitsScreen(WithoutFlash(screen))));
      }
      EXPECT_EQ(FewestBitsScreen(import.Screen), import.Screen);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ZoomAndBorder, PictureRoundTrip,
                         ::testing::Values(TRoundTrip{1, 0, 0}, TRoundTrip{2, 0, 0}, TRoundTrip{3, 0, 0},
                                           TRoundTrip{1, 32, 24}, TRoundTrip{2, 32, 24}, TRoundTrip{3, 32, 24},
                                           TRoundTrip{1, 48, 52}, TRoundTrip{2, 48, 52}, TRoundTrip{3, 48, 52},
                                           TRoundTrip{8, 0, 0}));

TEST(PictureImport, TesselsOwnDisplayWithItsBorderImportsExactly) {
  std::mt19937 random(3);
  const ScreenData screen = WithoutFlash(RandomScreen(random, 0));
  for (int zoom = 1; zoom <= 3; ++zoom) {
    const TPictureImport import = ImportPicture(DisplayPicture(screen, zoom, 5), {});
    ASSERT_TRUE(import.Exact) << zoom;
    EXPECT_EQ(Render(import.Screen), Render(screen));
  }
}

// Other emulators' and paint programs' palettes: normal levels 0xC0 to 0xD7, bright 0xFF.
TEST(PictureImport, CommonPalettesAreReadAsTheSpectrumColours) {
  std::mt19937 random(11);
  const ScreenData screen = WithoutFlash(RandomScreen(random, 0));
  const Frame frame = Render(screen);
  for (uint8_t normal : {uint8_t(0xC0), uint8_t(0xCD), uint8_t(0xD7)}) {
    Frame other = frame;
    for (uint8_t& v : other.Pixels) v = v == 205 ? normal : v;
    const TPictureImport import = ImportPicture(FramePicture(other, 1), {});
    ASSERT_TRUE(import.Exact) << int(normal);
    EXPECT_EQ(Render(import.Screen), frame);
  }
}

TEST(PictureImport, CellsThatBreakTheRulesAreNamedAndTheRestStaysExact) {
  std::mt19937 random(5);
  const ScreenData screen = WithoutFlash(RandomScreen(random, 0));
  const Frame frame = Render(screen);
  Frame broken = frame;
  // Column 3, row 7: a third colour. Column 10, row 20: a colour no Spectrum shows.
  // Column 31, row 0: bright red beside normal blue.
  broken.SetPixel(3 * 8 + 1, 7 * 8 + 1, {0, 205, 0});
  broken.SetPixel(3 * 8 + 2, 7 * 8 + 1, {205, 0, 0});
  broken.SetPixel(3 * 8 + 3, 7 * 8 + 1, {0, 0, 205});
  broken.SetPixel(10 * 8, 20 * 8, {100, 100, 100});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) broken.SetPixel(31 * 8 + x, y, x < 4 ? RGB{255, 0, 0} : RGB{0, 0, 205});
  const TPictureImport import = ImportPicture(FramePicture(broken, 2), {});
  EXPECT_FALSE(import.Exact);
  EXPECT_TRUE(import.ScreenShaped);
  EXPECT_EQ(import.BrokenCells, (std::vector<TCellPlace>{{31, 0}, {3, 7}, {10, 20}}));
  const Frame result = Render(import.Screen);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool inBroken = (x / 8 == 3 && y / 8 == 7) || (x / 8 == 10 && y / 8 == 20) || (x / 8 == 31 && y / 8 == 0);
      if (!inBroken) {
        ASSERT_EQ(result.Pixel(x, y), frame.Pixel(x, y)) << x << "," << y;
      }
    }
}

TEST(PictureImport, APhotoOfAScreensSizeIsScaledWholeNotCropped) {
  // 640 x 480 is twice the bordered display, but a photo has no Spectrum cells.
  TPicture photo{640, 480, std::vector<uint8_t>(640 * 480 * 3)};
  for (std::size_t i = 0; i < photo.Rgb.size(); i += 3) photo.Rgb[i] = uint8_t(i / 3 % 640 * 255 / 639);  // red ramp
  const TPictureImport import = ImportPicture(photo, {});
  EXPECT_FALSE(import.ScreenShaped);
  EXPECT_TRUE(import.BrokenCells.empty());
  const Frame result = Render(import.Screen);
  // Scaled whole with fit (same aspect): the left edge is dark, the right edge red, no black border.
  EXPECT_EQ(result.Pixel(0, 96).R, 0);
  EXPECT_GT(result.Pixel(255, 96).R, 200);
}

TEST(PictureImport, GeometriesOfScreens) {
  struct TCase {
    int Width, Height;
    bool Screen;
    int Zoom, Left, Top;
  };
  const TCase cases[] = {{256, 192, true, 1, 0, 0},    {512, 384, true, 2, 0, 0},   {320, 240, true, 1, 32, 24},
                         {960, 720, true, 3, 96, 72},  {352, 296, true, 1, 48, 52}, {704, 592, true, 2, 96, 104},
                         {256, 193, false, 0, 0, 0},   {255, 192, false, 0, 0, 0},  {1920, 1080, false, 0, 0, 0},
                         {0, 0, false, 0, 0, 0}};
  for (const TCase& c : cases) {
    const auto g = ScreenGeometryOf(c.Width, c.Height);
    ASSERT_EQ(g.has_value(), c.Screen) << c.Width << "x" << c.Height;
    if (!g) continue;
    EXPECT_EQ(g->Zoom, c.Zoom);
    EXPECT_EQ(g->Left, c.Left);
    EXPECT_EQ(g->Top, c.Top);
  }
}

}  // namespace
}  // namespace tessel
