// Pictures to screens. Speed: a 1920 x 1080 JPEG from its bytes to a screen
// (decoding, scaling and conversion; goal 60 ms) and, for the window's import
// bar, one option change on a picture already decoded (goal 30 ms).
// Quality: the mean OKLab error of every method on the test pictures, plain
// and after a Gaussian blur of one pixel (how the eye mixes dithered pixels),
// reported as counters.

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <cstdlib>
#include <vector>

#include "formats/image_decode.h"
#include "formats/screen_file.h"
#include "picture_fixture.h"
#include "screen/picture_import.h"

namespace {

using namespace tessel;

constexpr TDither Methods[] = {TDither::None, TDither::Bayer4, TDither::Bayer8, TDither::Floyd, TDither::Atkinson};

std::vector<uint8_t> EncodeJpeg(const TPicture& picture, int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(picture.Width), info.image_height = JDIMENSION(picture.Height);
  info.input_components = 3, info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(picture.Pixel(0, int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> bytes = EncodeJpeg(testing::Scene(1920, 1080), 90);
  return bytes;
}

void BM_JpegToScreen1080p(benchmark::State& state) {
  const TImportOptions options{TFit::Fit, Methods[state.range(0)]};
  const TSharedBytes bytes(Photo());
  for (auto _ : state) benchmark::DoNotOptimize(ReadScreenFile("photo.jpg", bytes, TFileKind::Image, options));
  state.SetLabel(std::string(DitherName(options.Dither)));
}
BENCHMARK(BM_JpegToScreen1080p)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg1080p(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeJpeg(Photo()));
}
BENCHMARK(BM_DecodeJpeg1080p)->Unit(benchmark::kMillisecond);

// What the window redoes when an option changes: the decoded picture is kept.
void BM_OptionChange1080p(benchmark::State& state) {
  const TPicture picture = DecodeJpeg(Photo());
  const TImportOptions options{TFit::Fill, Methods[state.range(0)]};
  for (auto _ : state) benchmark::DoNotOptimize(ImportPicture(picture, options));
  state.SetLabel(std::string(DitherName(options.Dither)));
}
BENCHMARK(BM_OptionChange1080p)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One run for each picture and method; the figures are counters, not times.
void BM_Quality(benchmark::State& state) {
  static const std::vector<testing::TNamedPicture> pictures = testing::QualityPictures(640, 480);
  const testing::TNamedPicture& p = pictures[std::size_t(state.range(0))];
  const TImportOptions options{TFit::Fit, Methods[state.range(1)]};
  const TLinearImage source = ScaleToScreen(p.Picture, TFit::Fit);
  ScreenData screen;
  for (auto _ : state) screen = ConvertToScreen(source, options);
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  state.counters["error"] = MeanOklabError(source, *b1);
  state.counters["blurred"] = BlurredOklabError(source, *b1, 1.0);
  state.SetLabel(p.Name + ", " + std::string(DitherName(options.Dither)));
}
BENCHMARK(BM_Quality)->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), benchmark::CreateDenseRange(0, 4, 1)})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
