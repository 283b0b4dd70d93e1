// The live loading view's cost a display frame at zoom 4: the frame drawn
// from the timeline and painted into the picture view's 1280 x 960 backing
// store, as the ticker does on every refresh. It must stay under 2 ms.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <random>

#include "app/loading_view.h"
#include "app/picture_view.h"
#include "tape/loading_timeline.h"

namespace tessel {
namespace {

std::vector<uint8_t> BusyScreen() {
  std::mt19937 random(15);
  std::vector<uint8_t> screen(6912);
  for (auto& b : screen) b = uint8_t(random());
  return screen;
}

// The position steps one Spectrum frame an iteration through the screen
// block, so every iteration draws a new frame.
void BM_LoadingViewFrameAtZoom4(benchmark::State& state) {
  TPictureView view;
  view.resize(1280, 960);
  view.show();
  QApplication::processEvents();
  int64_t position = 10'000'000;
  TLoadingView loading(view, [&] { return position; });
  loading.Start(BusyScreen(), SpeccyName("BENCH"), 22050, 400);
  for (auto _ : state) {
    position = position >= 40'000'000 ? 10'000'000 : position + 19'968;
    loading.Tick();
    view.repaint();
  }
}
BENCHMARK(BM_LoadingViewFrameAtZoom4)->Unit(benchmark::kMicrosecond);

// What Play adds before the sound starts: the timeline of a busy screen.
void BM_LoadingTimeline(benchmark::State& state) {
  const std::vector<uint8_t> screen = BusyScreen();
  for (auto _ : state) benchmark::DoNotOptimize(TLoadingTimeline(screen, SpeccyName("BENCH"), 22050));
}
BENCHMARK(BM_LoadingTimeline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessel
