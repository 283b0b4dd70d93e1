#include <benchmark/benchmark.h>

#include <random>

#include "art_screen.h"
#include "screen/display_modes.h"
#include "screen/fewest_bits.h"

namespace tessel {
namespace {

// Random bytes: every cell a different attribute, a quarter with FLASH.
ScreenData NoiseScreen() {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  ScreenData data(ScreenBytes);
  for (auto& b : data) b = uint8_t(byte(random));
  for (std::size_t i = PixelBytes; i < ScreenBytes; ++i) data[i] = uint8_t(i % 4 ? data[i] & 0x7F : data[i] | 0x80);
  return data;
}

// Mode 9 as the window derives it, the copy included. The counters give the
// sample's set bits in modes 1, 2, 3 and 9 (the figures in the README).
void BM_FewestBitsArtScreen(benchmark::State& state) {
  const ScreenData art = bench::ArtScreen();
  for (auto _ : state) benchmark::DoNotOptimize(DeriveMode(art, FewestBitsMode));
  for (int mode : {1, 2, 3, 9})
    state.counters["mode" + std::to_string(mode)] = double(CountOneBits(DeriveMode(art, mode)));
}
BENCHMARK(BM_FewestBitsArtScreen)->Unit(benchmark::kMicrosecond);

void BM_FewestBitsNoise(benchmark::State& state) {
  const ScreenData noise = NoiseScreen();
  for (auto _ : state) benchmark::DoNotOptimize(DeriveMode(noise, FewestBitsMode));
}
BENCHMARK(BM_FewestBitsNoise)->Unit(benchmark::kMicrosecond);

// Mode 10: the monochrome screen first, then the search.
void BM_FewestBitsMonochromeNoise(benchmark::State& state) {
  const ScreenData noise = NoiseScreen();
  for (auto _ : state) benchmark::DoNotOptimize(DeriveMode(noise, FewestBitsMode + 1));
}
BENCHMARK(BM_FewestBitsMonochromeNoise)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessel
