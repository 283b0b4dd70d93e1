// Converting pictures: without dithering every cell is the exact optimum (a
// brute force over every attribute, with its own OKLab in double precision,
// finds no better cell), dithering beats it on smooth pictures as the eye
// sees them, the options hold, and scaling averages in linear light.

#include <gtest/gtest.h>

#include <cmath>

#include "picture_fixture.h"
#include "screen/picture_convert.h"
#include "screen/picture_scale.h"

namespace tessel {
namespace {

struct TLabD {
  double L, A, B;
};

// Written from Ottosson's published matrices, apart from the program's.
TLabD OklabD(double r, double g, double b) {
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double ToLinear(int level) {
  const double v = level / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

TLabD SpectrumLab(int index, bool bright) {
  const double on = ToLinear(bright ? 255 : 205);
  return OklabD(index & 2 ? on : 0, index & 4 ? on : 0, index & 1 ? on : 0);
}

double Distance2(const TLabD& a, const TLabD& b) {
  return (a.L - b.L) * (a.L - b.L) + (a.A - b.A) * (a.A - b.A) + (a.B - b.B) * (a.B - b.B);
}

Frame Render(std::span<const uint8_t> screen) {
  std::optional<Frame> b1, b2;
  EXPECT_TRUE(ScreenToBitmaps(screen, b1, b2));
  return *b1;
}

// For every cell: the least cost any attribute allowed can reach (each pixel
// the nearer of the attribute's two colours), and the cost of the cell as the
// converted screen renders it.
void ExpectOptimalCells(const TLinearImage& image, const TImportOptions& options) {
  const Frame frame = Render(ConvertToScreen(image, options));
  for (int row = 0; row < 24; ++row)
    for (int column = 0; column < 32; ++column) {
      std::vector<TLabD> source;
      double got = 0;
      for (int y = 8 * row; y < 8 * row + 8; ++y)
        for (int x = 8 * column; x < 8 * column + 8; ++x) {
          const TLinear& p = image.At(x, y);
          source.push_back(OklabD(p.R, p.G, p.B));
          const RGB shown = frame.Pixel(x, y);
          got += Distance2(source.back(), OklabD(ToLinear(shown.R), ToLinear(shown.G), ToLinear(shown.B)));
        }
      double best = INFINITY;
      for (int attribute = 0; attribute < 128; ++attribute) {
        const bool bright = attribute & 0x40;
        const int ink = attribute & 7, paper = (attribute >> 3) & 7;
        if (bright && options.NoBright) continue;
        if (options.Mono && ((ink != 0 && ink != 7) || (paper != 0 && paper != 7))) continue;
        const TLabD a = SpectrumLab(ink, bright), b = SpectrumLab(paper, bright);
        double cost = 0;
        for (const TLabD& s : source) cost += std::min(Distance2(s, a), Distance2(s, b));
        best = std::min(best, cost);
      }
      ASSERT_NEAR(got, best, 1e-4 + 1e-5 * best) << "column " << column << ", row " << row;
    }
}

// Small pictures, enlarged to the screen, so that cells hold edges, slopes and flats.
TEST(PictureConvert, WithoutDitheringEveryCellIsTheOptimumABruteForceFinds) {
  const TImportOptions plain, noBright{TFit::Stretch, TDither::None, true, false},
      mono{TFit::Stretch, TDither::None, false, true};
  const std::pair<const char*, TPicture> pictures[] = {{"noise", testing::Noise(40, 30, 3, 5)},
                                                       {"fine noise", testing::Noise(256, 192, 1, 6)},
                                                       {"wheel", testing::ColourWheel(48, 36)},
                                                       {"scene", testing::Scene(64, 48)}};
  for (const auto& [name, picture] : pictures) {
    SCOPED_TRACE(name);
    const TLinearImage image = ScaleToScreen(picture, TFit::Stretch);
    ExpectOptimalCells(image, plain);
    ExpectOptimalCells(image, noBright);
    ExpectOptimalCells(image, mono);
  }
}

TEST(PictureConvert, DitheringBeatsPlainCellsOnSmoothPicturesAsTheEyeSeesThem) {
  for (const testing::TNamedPicture& p : testing::QualityPictures(320, 240)) {
    if (!p.Smooth) continue;
    const TLinearImage source = ScaleToScreen(p.Picture, TFit::Fit);
    const double plain = BlurredOklabError(source, Render(ConvertToScreen(source, {})), 1.0);
    for (TDither d : {TDither::Bayer4, TDither::Bayer8, TDither::Floyd, TDither::Atkinson}) {
      const double dithered = BlurredOklabError(source, Render(ConvertToScreen(source, {TFit::Fit, d})), 1.0);
      EXPECT_LT(dithered, plain) << p.Name << ", " << DitherName(d);
    }
  }
}

TEST(PictureConvert, OptionsHoldForEveryMethod) {
  const TLinearImage source = ScaleToScreen(testing::Scene(320, 240), TFit::Fit);
  for (TDither d : {TDither::None, TDither::Bayer4, TDither::Bayer8, TDither::Floyd, TDither::Atkinson}) {
    SCOPED_TRACE(DitherName(d));
    const ScreenData noBright = ConvertToScreen(source, {TFit::Fit, d, true, false});
    for (std::size_t i = PixelBytes; i < ScreenBytes; ++i) ASSERT_EQ(noBright[i] & 0xC0, 0) << i;
    const Frame mono = Render(ConvertToScreen(source, {TFit::Fit, d, false, true}));
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 256; ++x) {
        const RGB c = mono.Pixel(x, y);
        ASSERT_TRUE(c.R == c.G && c.G == c.B && (c.R == 0 || c.R == 205 || c.R == 255)) << x << "," << y;
      }
  }
}

// One-pixel black and white squares average to half the light, which sRGB
// writes as 188, not 128: the mean is taken in linear light.
TEST(PictureScale, ShrinkingAveragesInLinearLight) {
  const TPicture checker = testing::ShadePicture(512, 384, [](double u, double v) {
    return (int(u * 512) + int(v * 384)) % 2 ? RGB{255, 255, 255} : RGB{0, 0, 0};
  });
  const TLinearImage scaled = ScaleToScreen(checker, TFit::Stretch);
  for (const TLinear& p : scaled.Pixels) ASSERT_NEAR(p.G, 0.5, 1e-5);
}

TEST(PictureScale, FitLetterboxesFillCropsStretchCovers) {
  // 512 x 96: twice as wide for its height as the screen.
  const TPicture wide = testing::ShadePicture(512, 96, [](double u, double) { return u < 0.5 ? RGB{255, 0, 0} : RGB{0, 0, 255}; });
  const TLinearImage fit = ScaleToScreen(wide, TFit::Fit);
  EXPECT_EQ(fit.At(10, 71).R, 0.0f);  // band above: 48 rows scaled picture in 192, rows 72-119
  EXPECT_GT(fit.At(10, 72).R, 0.99f);
  EXPECT_GT(fit.At(10, 119).R, 0.99f);
  EXPECT_EQ(fit.At(10, 120).R, 0.0f);
  const TLinearImage fill = ScaleToScreen(wide, TFit::Fill);
  // Fill keeps the middle half of the width: red on the left, blue on the right, all rows.
  EXPECT_GT(fill.At(0, 0).R, 0.99f);
  EXPECT_GT(fill.At(255, 191).B, 0.99f);
  EXPECT_NEAR(fill.At(127, 0).R, 1.0f, 1e-5);
  const TLinearImage stretch = ScaleToScreen(wide, TFit::Stretch);
  EXPECT_GT(stretch.At(0, 0).R, 0.99f);
  EXPECT_GT(stretch.At(127, 191).R, 0.99f);
  EXPECT_GT(stretch.At(128, 0).B, 0.99f);
}

}  // namespace
}  // namespace tessel
