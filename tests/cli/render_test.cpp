// render: the PNG holds the mode's frame pixel for pixel at the zoom.

#include <png.h>

#include "cli/cli_fixture.h"
#include "screen/display_modes.h"

namespace tessel::test {
namespace {

struct TDecodedPng {
  uint32_t Width = 0, Height = 0;
  png_uint_32 Format = 0;
  Bytes Pixels;  // RGB
};

TDecodedPng DecodePng(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  TDecodedPng out;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return out;
  out.Format = image.format;
  image.format = PNG_FORMAT_RGB;
  out.Pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr)) return out;
  out.Width = image.width;
  out.Height = image.height;
  return out;
}

// Every output pixel against the frame pixel it magnifies; stops at the first difference.
void ExpectZoomedFrame(const TDecodedPng& png, const Frame& frame, int zoom) {
  ASSERT_EQ(png.Width, uint32_t(256 * zoom));
  ASSERT_EQ(png.Height, uint32_t(192 * zoom));
  EXPECT_EQ(png.Format, png_uint_32(PNG_FORMAT_RGB)) << "8-bit RGB without alpha";
  for (uint32_t y = 0; y < png.Height; ++y)
    for (uint32_t x = 0; x < png.Width; ++x) {
      const uint8_t* p = &png.Pixels[(std::size_t(y) * png.Width + x) * 3];
      RGB want = frame.Pixel(int(x) / zoom, int(y) / zoom);
      if (p[0] != want.R || p[1] != want.G || p[2] != want.B) {
        FAIL() << "pixel (" << x << ", " << y << ") differs at zoom " << zoom;
      }
    }
}

struct TRenderCase {
  int Mode, Zoom, Phase;
};

// Readable, stable test names instead of the case's raw bytes.
void PrintTo(const TRenderCase& c, std::ostream* os) {
  *os << "mode " << c.Mode << " zoom " << c.Zoom << " phase " << c.Phase;
}

class RenderTest : public TCliTest, public ::testing::WithParamInterface<TRenderCase> {};

TEST_P(RenderTest, PngIsTheModesFrameAtTheZoom) {
  const auto& c = GetParam();
  Bytes screen = PatternScreen(11, true);
  Write("pic.scr", screen);
  TRunResult r = Run({"render", "pic.scr", "-o", "out.png", "--mode", std::to_string(c.Mode), "--zoom",
                      std::to_string(c.Zoom), "--phase", std::to_string(c.Phase)});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(DeriveMode(screen, c.Mode), b1, b2));
  ASSERT_TRUE(b2.has_value());
  ASSERT_NE(*b1, *b2);  // so a phase mix-up cannot pass
  ExpectZoomedFrame(DecodePng(Read("out.png")), c.Phase == 1 ? *b2 : *b1, c.Zoom);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderTest,
                         ::testing::Values(TRenderCase{1, 1, 0}, TRenderCase{1, 1, 1}, TRenderCase{2, 3, 0},
                                           TRenderCase{4, 2, 1}, TRenderCase{7, 1, 1}, TRenderCase{8, 8, 0},
                                           TRenderCase{9, 2, 1}, TRenderCase{10, 1, 0}));

class RenderSourceTest : public TCliTest {};

TEST_F(RenderSourceTest, PhaseOneOfAScreenWithoutFlashIsTheNormalFrame) {
  Bytes screen = PatternScreen(12, false);
  Write("pic.scr", screen);
  ASSERT_EQ(Run({"render", "pic.scr", "-o", "out.png", "--phase", "1"}).ExitCode, 0);
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(screen, b1, b2));
  ASSERT_FALSE(b2.has_value());
  ExpectZoomedFrame(DecodePng(Read("out.png")), *b1, 1);
}

// The fewest-bits modes re-code the screen without changing what it shows:
// their PNGs equal those of the screen as loaded and of its monochrome form.
TEST_F(RenderSourceTest, FewestBitsModesDrawTheSamePictureAsTheirSources) {
  Bytes screen = PatternScreen(16, true);
  // Dense cells in the top third, so even the monochrome screen has cells to flip.
  for (std::size_t i = 0; i < 2048; ++i) screen[i] = uint8_t(~screen[i]);
  ASSERT_NE(DeriveMode(screen, 9), screen);
  ASSERT_NE(DeriveMode(screen, 10), DeriveMode(screen, 5));
  Write("pic.scr", screen);
  for (auto [fewest, source] : {std::pair{9, 1}, std::pair{10, 5}})
    for (const char* phase : {"0", "1"}) {
      SCOPED_TRACE(::testing::Message() << "mode " << fewest << " phase " << phase);
      for (int mode : {fewest, source})
        ASSERT_EQ(Run({"render", "pic.scr", "--mode", std::to_string(mode), "--phase", phase, "-o",
                       "mode" + std::to_string(mode) + ".png"})
                      .ExitCode,
                  0);
      const TDecodedPng drawn = DecodePng(Read("mode" + std::to_string(fewest) + ".png"));
      ASSERT_EQ(drawn.Width, 256u);
      EXPECT_TRUE(drawn.Pixels == DecodePng(Read("mode" + std::to_string(source) + ".png")).Pixels);
    }
}

TEST_F(RenderSourceTest, TapeBlockIsRendered) {
  Bytes first = PatternScreen(13, false), second = PatternScreen(14, true);
  Write("two.tap", Concat({TapBlock(255, first), TapBlock(255, second)}));
  ASSERT_EQ(Run({"render", "two.tap", "--block", "2", "--mode", "3", "--zoom", "2", "-o", "out.png"}).ExitCode, 0);
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(DeriveMode(second, 3), b1, b2));
  ExpectZoomedFrame(DecodePng(Read("out.png")), *b1, 2);
}

TEST_F(RenderSourceTest, LongScreenFileRendersItsFirst6912Bytes) {
  Bytes screen = PatternScreen(15, false);
  Bytes longer = screen;
  longer.resize(7000, 0xAA);
  Write("long.scr", longer);
  ASSERT_EQ(Run({"render", "long.scr", "-o", "out.png"}).ExitCode, 0);
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(screen, b1, b2));
  ExpectZoomedFrame(DecodePng(Read("out.png")), *b1, 1);
}

}  // namespace
}  // namespace tessel::test
