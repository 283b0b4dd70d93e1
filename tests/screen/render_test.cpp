#include <gtest/gtest.h>

#include <random>

#include "screen/screen_data.h"
#include "screen_fixture.h"

namespace tessel {
namespace {

using testing::AttributeOffset;
using testing::BlankScreen;
using testing::RandomScreen;

// The renderer as the Spectrum draws it: one pixel at a time in display-file
// order, looking up the attribute for every pixel, the FLASH frame made as a
// copy of the normal one when the first FLASH pixel is met.
bool ReferenceRender(const ScreenData& data, std::optional<Frame>& b1, std::optional<Frame>& b2) {
  b1.reset();
  b2.reset();
  if (data.size() < 6912) return false;
  b1.emplace();
  std::size_t ofs = 0;
  for (int t = 0; t < 3; ++t)
    for (int l = 0; l < 8; ++l)
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 32; ++c) {
          const uint8_t byte = data[ofs++];
          const int y = 64 * t + 8 * r + l;
          for (int bit = 0; bit < 8; ++bit) {
            const int x = 8 * c + bit;
            const bool s = (byte >> (7 - bit)) & 1;
            const uint8_t a = data[6144 + 32 * (y / 8) + x / 8];
            const bool bright = a & 0x40;
            const int ink = a & 7, paper = (a >> 3) & 7;
            b1->SetPixel(x, y, SpectrumColor(s ? ink : paper, bright));
            if (a & 0x80) {
              if (!b2) b2 = b1;
              b2->SetPixel(x, y, SpectrumColor(s ? paper : ink, bright));
            } else if (b2) {
              b2->SetPixel(x, y, b1->Pixel(x, y));
            }
          }
        }
  return true;
}

TEST(SpectrumColor, GivesThePaletteAndUsesOnlyTheLowThreeIndexBits) {
  struct Case {
    int Index;
    bool Bright;
    RGB Expected;
  };
  const Case cases[] = {
      {0, false, {0, 0, 0}},     {0, true, {0, 0, 0}},        {1, false, {0, 0, 205}},     {1, true, {0, 0, 255}},
      {2, false, {205, 0, 0}},   {2, true, {255, 0, 0}},      {3, false, {205, 0, 205}},   {3, true, {255, 0, 255}},
      {4, false, {0, 205, 0}},   {4, true, {0, 255, 0}},      {5, false, {0, 205, 205}},   {5, true, {0, 255, 255}},
      {6, false, {205, 205, 0}}, {6, true, {255, 255, 0}},    {7, false, {205, 205, 205}}, {7, true, {255, 255, 255}},
      {9, false, {0, 0, 205}},   {15, true, {255, 255, 255}}, {-1, false, {205, 205, 205}}};
  for (const auto& c : cases) {
    const RGB got = SpectrumColor(c.Index, c.Bright);
    EXPECT_EQ(got, c.Expected) << "index " << c.Index << " bright " << c.Bright;
  }
}

TEST(ScreenToBitmaps, RefusesDataShorterThanAScreenAndOverwritesTheOutputs) {
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(6911)}) {
    std::optional<Frame> b1 = Frame{}, b2 = Frame{};
    EXPECT_FALSE(ScreenToBitmaps(ScreenData(size, 0x80), b1, b2)) << size;
    EXPECT_FALSE(b1.has_value()) << size;
    EXPECT_FALSE(b2.has_value()) << size;
  }
}

TEST(UsesFlash, AnyFlashAttributeCountsAndBytesPastTheScreenDoNot) {
  ScreenData data = BlankScreen(0x38, ScreenBytes + 10);
  data[ScreenBytes] = 0x80;     // past the attributes
  data[PixelBytes - 1] = 0xFF;  // a pixel byte, not an attribute
  EXPECT_FALSE(UsesFlash(data));
  data[AttributeOffset(23, 31)] = 0xB8;
  EXPECT_TRUE(UsesFlash(data));
  EXPECT_FALSE(UsesFlash(ScreenData(ScreenBytes - 1, 0x80)));
}

TEST(ScreenToBitmaps, FillsPlainScreensWithTheirPaper) {
  struct Case {
    uint8_t Attribute;
    RGB Expected;
  };
  const Case cases[] = {
      {0x00, {0, 0, 0}}, {0x38, {205, 205, 205}}, {0x78, {255, 255, 255}}, {0x40, {0, 0, 0}}, {0x0A, {0, 0, 205}}};
  for (const auto& c : cases) {
    std::optional<Frame> b1, b2 = Frame{};
    ASSERT_TRUE(ScreenToBitmaps(BlankScreen(c.Attribute), b1, b2));
    ASSERT_TRUE(b1.has_value());
    EXPECT_FALSE(b2.has_value()) << "no FLASH, no second frame";
    for (int y = 0; y < Frame::Height; ++y)
      for (int x = 0; x < Frame::Width; ++x)
        ASSERT_EQ(b1->Pixel(x, y), c.Expected) << int(c.Attribute) << " at " << x << "," << y;
  }
}

// One set bit at a time: where each pixel byte lands in the frame.
TEST(ScreenToBitmaps, PlacesPixelBytesInTheInterleavedRowOrder) {
  struct Case {
    std::size_t Offset;
    uint8_t Byte;
    int X, Y;
  };
  const Case cases[] = {
      {0, 0x80, 0, 0},     {0, 0x01, 7, 0},
      {1, 0x80, 8, 0},     {31, 0x01, 255, 0},
      {256, 0x80, 0, 1},   {32, 0x80, 0, 8},
      {2048, 0x80, 0, 64}, {1792, 0x80, 0, 7},
      {224, 0x80, 0, 56},  {4096 + 1792 + 224 + 31, 0x01, 255, 191},
  };
  for (const auto& c : cases) {
    ScreenData data = BlankScreen(0x07);  // white ink on black paper
    data[c.Offset] = c.Byte;
    std::optional<Frame> b1, b2;
    ASSERT_TRUE(ScreenToBitmaps(data, b1, b2));
    for (int y = 0; y < Frame::Height; ++y)
      for (int x = 0; x < Frame::Width; ++x) {
        const RGB expected = (x == c.X && y == c.Y) ? RGB{205, 205, 205} : RGB{0, 0, 0};
        ASSERT_EQ(b1->Pixel(x, y), expected) << "offset " << c.Offset << " pixel " << x << "," << y;
      }
  }
}

TEST(ScreenToBitmaps, MakesTheFlashFrameOnlyForFlashCellsWithInkAndPaperSwapped) {
  ScreenData data = BlankScreen(0x38);
  data[6911] = 0x80 | 0x40 | (1 << 3) | 6;  // last cell: FLASH, BRIGHT, blue paper, yellow ink
  data[testing::PixelOffset(23, 31, 7)] = 0xF0;
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(data, b1, b2));
  ASSERT_TRUE(b2.has_value());
  for (int y = 0; y < Frame::Height; ++y)
    for (int x = 0; x < Frame::Width; ++x) {
      if (x < 248 || y < 184) {
        ASSERT_EQ(b2->Pixel(x, y), b1->Pixel(x, y)) << x << "," << y;
        continue;
      }
      const bool ink = y == 191 && x < 252;
      EXPECT_EQ(b1->Pixel(x, y), (ink ? RGB{255, 255, 0} : RGB{0, 0, 255})) << x << "," << y;
      EXPECT_EQ(b2->Pixel(x, y), (ink ? RGB{0, 0, 255} : RGB{255, 255, 0})) << x << "," << y;
    }
}

TEST(ScreenToBitmaps, FlashCellWithInkEqualToPaperGivesAnIdenticalFlashFrame) {
  ScreenData data = BlankScreen(0xBF);
  for (std::size_t i = 0; i < PixelBytes; i += 7) data[i] = 0x5A;
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(data, b1, b2));
  ASSERT_TRUE(b2.has_value());
  EXPECT_EQ(*b1, *b2);
}

TEST(ScreenToBitmaps, IgnoresBytesPastTheScreen) {
  std::mt19937 random(7);
  const ScreenData screen = RandomScreen(random);
  ScreenData longer = screen;
  longer.resize(7000, 0xFF);
  std::optional<Frame> a1, a2, b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(screen, a1, a2));
  ASSERT_TRUE(ScreenToBitmaps(longer, b1, b2));
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(a2, b2);
}

// Frames already in the outputs are drawn over: nothing of the earlier
// picture may show through, and a FLASH frame goes when FLASH does.
TEST(ScreenToBitmaps, DrawsOverFramesItIsGivenAsIfTheyWereNew) {
  std::mt19937 random(3);
  const ScreenData screens[] = {RandomScreen(random, 0.5), RandomScreen(random, 0.0), RandomScreen(random, 0.1),
                                BlankScreen(0x38)};
  std::optional<Frame> kept1, kept2;
  for (const auto& screen : screens) {
    std::optional<Frame> fresh1, fresh2;
    ASSERT_TRUE(ScreenToBitmaps(screen, fresh1, fresh2));
    ASSERT_TRUE(ScreenToBitmaps(screen, kept1, kept2));
    EXPECT_EQ(kept1, fresh1);
    EXPECT_EQ(kept2, fresh2);
  }
  std::optional<Frame> emptied = Frame{};
  emptied->Pixels.clear();
  ASSERT_TRUE(ScreenToBitmaps(screens[0], emptied, kept2));
  EXPECT_EQ(emptied->Pixels.size(), std::size_t(Frame::BytesPerLine) * Frame::Height);
}

TEST(ScreenToBitmaps, MatchesThePixelByPixelRendererOnRandomScreens) {
  std::mt19937 random(20240601);
  for (int i = 0; i < 200; ++i) {
    // Every fourth screen has no FLASH at all; the others a varying share.
    const double flashShare = i % 4 == 0 ? 0.0 : (i % 4) * 0.02;
    const ScreenData data = RandomScreen(random, flashShare);
    std::optional<Frame> b1, b2, r1, r2;
    ASSERT_TRUE(ScreenToBitmaps(data, b1, b2));
    ASSERT_TRUE(ReferenceRender(data, r1, r2));
    ASSERT_EQ(b1, r1) << "screen " << i;
    ASSERT_EQ(b2.has_value(), r2.has_value()) << "screen " << i;
    ASSERT_EQ(b2, r2) << "screen " << i;
  }
}

}  // namespace
}  // namespace tessel
