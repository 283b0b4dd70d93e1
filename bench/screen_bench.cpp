#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include "screen/display_modes.h"
#include "screen/screen_data.h"

namespace tessel {
namespace {

// A busy picture: random pixels and colours, FLASH on a share of the cells.
ScreenData BenchScreen(double flashShare) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  std::bernoulli_distribution flash(flashShare);
  ScreenData data(ScreenBytes);
  for (auto& b : data) b = uint8_t(byte(random));
  for (std::size_t i = PixelBytes; i < ScreenBytes; ++i)
    data[i] = uint8_t(flash(random) ? data[i] | 0x80 : data[i] & 0x7F);
  return data;
}

// The drawing alone: the frames are kept between runs and overwritten in place.
void Render(benchmark::State& state, double flashShare) {
  const ScreenData data = BenchScreen(flashShare);
  std::optional<Frame> b1, b2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ScreenToBitmaps(data, b1, b2));
    benchmark::ClobberMemory();
  }
}

// Drawing into new frames each time, as after emptying the slots: adds the
// allocation and the first touch of fresh pages, which depend on the allocator.
void RenderFresh(benchmark::State& state, double flashShare) {
  const ScreenData data = BenchScreen(flashShare);
  for (auto _ : state) {
    std::optional<Frame> b1, b2;
    benchmark::DoNotOptimize(ScreenToBitmaps(data, b1, b2));
    benchmark::ClobberMemory();
  }
}

void BM_ScreenToBitmapsWithoutFlash(benchmark::State& state) { Render(state, 0.0); }
void BM_ScreenToBitmapsWithFlash(benchmark::State& state) { Render(state, 0.25); }
void BM_ScreenToBitmapsFreshFramesWithoutFlash(benchmark::State& state) { RenderFresh(state, 0.0); }
void BM_ScreenToBitmapsFreshFramesWithFlash(benchmark::State& state) { RenderFresh(state, 0.25); }
BENCHMARK(BM_ScreenToBitmapsWithoutFlash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenToBitmapsWithFlash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenToBitmapsFreshFramesWithoutFlash)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenToBitmapsFreshFramesWithFlash)->Unit(benchmark::kMicrosecond);

// Every display mode of one loaded screen derived, drawn into its own slot's
// frames (kept, as the eight slots of the window are) and counted.
void BM_AllModesDerivedRenderedCounted(benchmark::State& state) {
  const ScreenData original = BenchScreen(0.25);
  std::array<std::optional<Frame>, ModeCount> b1, b2;
  for (auto _ : state) {
    for (int mode = 1; mode <= ModeCount; ++mode) {
      const ScreenData data = DeriveMode(original, mode);
      benchmark::DoNotOptimize(ScreenToBitmaps(data, b1[std::size_t(mode - 1)], b2[std::size_t(mode - 1)]));
      benchmark::DoNotOptimize(BitCountLine(CountOneBits(data)));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AllModesDerivedRenderedCounted)->Unit(benchmark::kMicrosecond);

// The cell transform of modes 2 and 3 on a busy screen, where about half
// the cells change.
void BM_OptimizeScreen(benchmark::State& state) {
  const ScreenData data = BenchScreen(0.25);
  for (auto _ : state) benchmark::DoNotOptimize(OptimizeScreen(data, state.range(0) != 0));
}
BENCHMARK(BM_OptimizeScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CountOneBits(benchmark::State& state) {
  const ScreenData data = BenchScreen(0.25);
  for (auto _ : state) benchmark::DoNotOptimize(CountOneBits(data));
}
BENCHMARK(BM_CountOneBits)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace tessel
