// The picture decoders against files ImageMagick writes: the same pixels back
// from every flavour of each format (lossless ones exactly, JPEG within its
// loss), a clear error for pictures over the size limit, for damaged and cut
// files and for what the BMP reader does not take, and no crash on any.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "formats/file_kind.h"
#include "formats/image_decode.h"
#include "picture_fixture.h"
#include "tape/tape_builder_fixture.h"
#include "tape/tape_errors.h"

namespace tessel {
namespace {

using test::TTempDir;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WritePpm(const std::filesystem::path& path, const TPicture& p) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << p.Width << " " << p.Height << "\n255\n";
  out.write(reinterpret_cast<const char*>(p.Rgb.data()), std::streamsize(p.Rgb.size()));
}

// ImageMagick's convert: `options` between the input and the output.
std::vector<uint8_t> Convert(const TTempDir& dir, const TPicture& picture, const std::string& options,
                             const std::string& output) {
  WritePpm(dir / "in.ppm", picture);
  const std::string command = "convert " + (dir / "in.ppm").string() + " " + options + " " + output.substr(0, output.find(':') + 1) +
                              (dir / output.substr(output.find(':') + 1)).string() + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadBytes(dir / output.substr(output.find(':') + 1));
}

// Twelve flat colours in blocks: fits every palette format without loss.
TPicture FewColours(int width, int height) {
  const RGB colours[] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 40},  {20, 180, 60}, {30, 60, 220}, {250, 240, 10},
                         {128, 128, 128}, {90, 20, 120}, {10, 200, 200}, {250, 130, 0}, {60, 40, 20}, {180, 180, 250}};
  return testing::ShadePicture(width, height, [&](double u, double v) { return colours[(int(u * 4) + 4 * int(v * 3)) % 12]; });
}

TPicture BlackAndWhite(int width, int height) {
  return testing::ShadePicture(width, height, [](double u, double v) {
    return (int(u * 7) + int(v * 5)) % 2 ? RGB{255, 255, 255} : RGB{0, 0, 0};
  });
}

double MeanDifference(const TPicture& a, const TPicture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.Rgb.size(); ++i) sum += std::abs(int(a.Rgb[i]) - int(b.Rgb[i]));
  return sum / double(a.Rgb.size());
}

struct TFlavour {
  const char* Name;
  const char* Options;
  const char* Output;
  TPictureFormat Format;
  double Tolerance;  // mean difference a channel; 0 is exact
  int Source;        // 0 many colours, 1 twelve colours, 2 black and white
};

class PictureFlavours : public ::testing::TestWithParam<TFlavour> {};

TEST_P(PictureFlavours, DecodeToThePixelsWritten) {
  const TFlavour f = GetParam();
  const TTempDir dir;
  // Odd sizes catch row padding and partial bytes.
  const TPicture source = f.Source == 0 ? testing::Noise(37, 23, 5, 9) : f.Source == 1 ? FewColours(37, 23) : BlackAndWhite(37, 23);
  const std::vector<uint8_t> bytes = Convert(dir, source, f.Options, f.Output);
  ASSERT_EQ(PictureFormatOf(bytes), f.Format);
  const TPicture decoded = DecodeImage(bytes);
  ASSERT_EQ(decoded.Width, 37);
  ASSERT_EQ(decoded.Height, 23);
  if (f.Tolerance == 0)
    EXPECT_EQ(decoded.Rgb, source.Rgb);
  else
    EXPECT_LT(MeanDifference(decoded, source), f.Tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    ImageMagick, PictureFlavours,
    ::testing::Values(
        TFlavour{"png_rgb", "", "PNG24:a.png", TPictureFormat::Png, 0, 0},
        TFlavour{"png_16bit", "-depth 16", "PNG48:a.png", TPictureFormat::Png, 0, 0},
        TFlavour{"png_palette", "", "PNG8:a.png", TPictureFormat::Png, 0, 1},
        TFlavour{"png_interlaced", "-interlace PNG", "PNG24:a.png", TPictureFormat::Png, 0, 0},
        TFlavour{"png_alpha", "-alpha set", "PNG32:a.png", TPictureFormat::Png, 0, 0},
        TFlavour{"gif", "", "GIF:a.gif", TPictureFormat::Gif, 0, 1},
        TFlavour{"gif_interlaced", "-interlace GIF", "GIF:a.gif", TPictureFormat::Gif, 0, 1},
        TFlavour{"bmp_24", "-compress None", "BMP3:a.bmp", TPictureFormat::Bmp, 0, 0},
        TFlavour{"bmp_v5_24", "-compress None", "BMP:a.bmp", TPictureFormat::Bmp, 0, 0},
        TFlavour{"bmp_8bit", "-compress None -type Palette", "BMP3:a.bmp", TPictureFormat::Bmp, 0, 1},
        TFlavour{"bmp_1bit", "-compress None -type Bilevel", "BMP3:a.bmp", TPictureFormat::Bmp, 0, 2},
        TFlavour{"bmp_rle8", "-compress RLE -type Palette", "BMP3:a.bmp", TPictureFormat::Bmp, 0, 1},
        TFlavour{"bmp_rle8_noise", "-compress RLE -colors 200", "BMP3:a.bmp", TPictureFormat::Bmp, 0, 1},
        TFlavour{"bmp_32_bitfields", "-compress None -alpha set", "BMP:a.bmp", TPictureFormat::Bmp, 0, 0},
        TFlavour{"bmp_565", "-compress None -define bmp:subtype=RGB565", "BMP:a.bmp", TPictureFormat::Bmp, 4.5, 0},
        TFlavour{"jpeg", "-quality 95", "JPEG:a.jpg", TPictureFormat::Jpeg, 4, 0},
        TFlavour{"jpeg_progressive", "-quality 95 -interlace JPEG", "JPEG:a.jpg", TPictureFormat::Jpeg, 4, 0},
        TFlavour{"jpeg_grey", "-quality 95 -colorspace Gray", "JPEG:a.jpg", TPictureFormat::Jpeg, 6, 2},
        TFlavour{"jpeg_cmyk", "-quality 95 -colorspace CMYK", "JPEG:a.jpg", TPictureFormat::Jpeg, 6, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TPicture ReadPpm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, most = 0;
  in >> magic >> width >> height >> most;
  in.get();
  TPicture p{width, height, std::vector<uint8_t>(std::size_t(width) * std::size_t(height) * 3)};
  in.read(reinterpret_cast<char*>(p.Rgb.data()), std::streamsize(p.Rgb.size()));
  return p;
}

// An Exif block (little-endian TIFF, one entry: Orientation) right after the JPEG's start.
std::vector<uint8_t> WithOrientation(const std::vector<uint8_t>& jpeg, uint8_t orientation) {
  const std::vector<uint8_t> body = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                     0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, 0, uint8_t(body.size() + 2)});
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// Phone photos lie on their side with a tag that says so: they come upright,
// as ImageMagick's -auto-orient turns them.
TEST(JpegReader, TurnsPhotosUprightByTheirExifOrientation) {
  const TTempDir dir;
  const std::vector<uint8_t> plain = Convert(dir, testing::Noise(40, 24, 6, 12), "-quality 95", "JPEG:a.jpg");
  for (uint8_t orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(int(orientation));
    test::WriteFile(dir / "o.jpg", WithOrientation(plain, orientation));
    const std::string command = "convert " + (dir / "o.jpg").string() + " -auto-orient " + (dir / "o.ppm").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const TPicture want = ReadPpm(dir / "o.ppm");
    const TPicture got = DecodeImage(test::ReadFile(dir / "o.jpg"));
    ASSERT_EQ(got.Width, want.Width);
    ASSERT_EQ(got.Height, want.Height);
    EXPECT_EQ(got.Width, orientation >= 5 ? 24 : 40);
    EXPECT_LT(MeanDifference(got, want), 2.0);
  }
}

// A BMP stored top to bottom (negative height), built by hand: ImageMagick writes none.
TEST(BmpReader, ReadsTopDownRowsAndFourBitPalettes) {
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 8, 0, 0, 0,
                              40, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,  // 3 x -2
                              1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                              // palette: blue, then red (B, G, R, 0)
                              255, 0, 0, 0, 0, 0, 255, 0,
                              // rows of 4 bytes: pixels 0 1 0, then 1 1 0
                              0x01, 0x00, 0, 0, 0x11, 0x00, 0, 0};
  const TPicture p = DecodeBmp(bmp);
  ASSERT_EQ(p.Width, 3);
  ASSERT_EQ(p.Height, 2);
  const std::vector<uint8_t> want = {0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0, 255};
  EXPECT_EQ(p.Rgb, want);
}

// ImageMagick writes no 4-bit runs: one built by hand, 3 x 2, bottom row a
// run, top row absolute pixels, with a delta and the end marks.
TEST(BmpReader, ReadsFourBitRuns) {
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40 + 8, 0, 0, 0,
                              40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,  // 3 x 2, bottom up
                              1, 0, 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                              255, 0, 0, 0, 0, 0, 255, 0,  // blue, red
                              3, 0x01,                     // bottom row: 0 1 0
                              0, 0,                        // end of line
                              0, 3, 0x10, 0x10,            // top row, absolute: 1 0 1
                              0, 1};                       // end of picture
  const TPicture p = DecodeBmp(bmp);
  ASSERT_EQ(p.Width, 3);
  ASSERT_EQ(p.Height, 2);
  const std::vector<uint8_t> want = {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255};
  EXPECT_EQ(p.Rgb, want);
}

void ExpectRefused(std::span<const uint8_t> bytes, const std::string& words, const std::string& what) {
  try {
    DecodeImage(bytes);
    ADD_FAILURE() << what << " was decoded";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << what << ": " << e.what();
  }
}

TEST(PictureDecoders, RefuseMoreThan8192PixelsASideBeforeDecoding) {
  const TTempDir dir;
  for (const char* output : {"a.png", "a.gif", "a.bmp", "a.jpg"}) {
    const std::string command = "convert -size 8193x2 xc:red -compress None " + (dir / output).string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    ExpectRefused(ReadBytes(dir / output), "8193 x 2 pixels; at most 8192 a side", output);
  }
}

TEST(PictureDecoders, DamagedAndCutFilesFailWithAReason) {
  const TTempDir dir;
  const TPicture source = testing::Noise(64, 48, 8, 4);
  std::mt19937 random(8);
  for (const char* output : {"PNG24:a.png", "GIF:a.gif", "BMP3:a.bmp", "JPEG:a.jpg"}) {
    const std::vector<uint8_t> whole = Convert(dir, source, "-compress None", output);
    // Cut inside the pixels: an error, never a crash. libjpeg fills a JPEG's
    // missing rows with grey and only warns, so a cut JPEG may still decode.
    const bool jpeg = PictureFormatOf(whole) == TPictureFormat::Jpeg;
    for (std::size_t length : {std::size_t(20), whole.size() / 3, whole.size() / 2}) {
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
      if (jpeg) {
        try {
          DecodeImage(cut);
        } catch (const EInOutError&) {
        }
      } else {
        EXPECT_THROW(DecodeImage(cut), EInOutError) << output << " cut at " << length;
      }
    }
    // Only the end marker missing (PNG's IEND, GIF's trailer): the pixels are all there.
    if (PictureFormatOf(whole) == TPictureFormat::Png || PictureFormatOf(whole) == TPictureFormat::Gif) {
      EXPECT_NO_THROW(DecodeImage(std::span(whole).first(whole.size() - 1))) << output;
    }
    for (int i = 0; i < 50; ++i) {
      std::vector<uint8_t> damaged = whole;
      for (int k = 0; k < 8; ++k) damaged[20 + random() % (damaged.size() - 20)] = uint8_t(random());
      try {
        DecodeImage(damaged);
      } catch (const EInOutError&) {
      }
    }
  }
}

TEST(PictureDecoders, SayWhatTheyDoNotRead) {
  const TTempDir dir;
  const std::vector<uint8_t> rle = Convert(dir, FewColours(16, 8), "-type Palette -compress RLE", "BMP3:a.bmp");
  std::vector<uint8_t> jpegInside = rle;
  jpegInside[30] = 4;  // BI_JPEG
  ExpectRefused(jpegInside, "compressed (method 4)", "a bitmap holding a JPEG");
  // A run-length packed picture whose runs overrun its rows, or that stops before its end mark.
  std::vector<uint8_t> overrun = rle;
  const uint32_t offset = overrun[10] | overrun[11] << 8;
  overrun.resize(offset);
  overrun.insert(overrun.end(), {17, 1, 0, 1});  // 17 pixels in a row of 16 (no padding at 8 bits)
  ExpectRefused(overrun, "a run passes the end of its row", "an overrunning run");
  std::vector<uint8_t> unfinished(rle.begin(), rle.begin() + offset);
  unfinished.insert(unfinished.end(), {16, 1, 0, 0});
  ExpectRefused(unfinished, "end before their end mark", "runs without an end");
  ExpectRefused(std::vector<uint8_t>(100, 'x'), "not a PNG, GIF, JPEG or BMP image", "text");
}

TEST(PictureKinds, ASignatureMakesAPictureButARawScreenStaysAScreen) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0};
  EXPECT_EQ(DetectFileKind("photo.png", png, 1000), TFileKind::Image);
  EXPECT_EQ(DetectFileKind("photo.tap", png, 1000), TFileKind::Image);
  EXPECT_EQ(DetectFileKind("PHOTO.JPEG", {}, 1000), TFileKind::Image);
  EXPECT_EQ(DetectFileKind("photo.bmp", {}, 1000), TFileKind::Image);
  // 6912 bytes that begin like a bitmap are still a screen under a screen's name or none.
  std::vector<uint8_t> bm = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  EXPECT_EQ(DetectFileKind("game.scr", bm, ScreenBytes), TFileKind::ScreenFile);
  EXPECT_EQ(DetectFileKind("noname", bm, ScreenBytes), TFileKind::ScreenFile);
  // "BM" alone is not a bitmap's signature.
  std::vector<uint8_t> notBmp = {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(DetectFileKind("noname", notBmp, 100), TFileKind::None);
}

}  // namespace
}  // namespace tessel
