// Speed of the tape core: one screen's signal, and parsing a large tape.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tape/screen_signal.h"
#include "tape/tap_reader.h"

namespace {

using namespace tessel;

std::vector<uint8_t> Screen(int kind) {
  if (kind == 0) return std::vector<uint8_t>(6912, 0x00);
  if (kind == 1) return std::vector<uint8_t>(6912, 0xFF);
  std::mt19937 gen(6912);
  std::vector<uint8_t> screen(6912);
  for (auto& b : screen) b = static_cast<uint8_t>(gen());
  return screen;
}

void BM_ScreenSignal(benchmark::State& state) {
  const auto screen = Screen(static_cast<int>(state.range(0)));
  const auto name = DefaultSpeccyName();
  for (auto _ : state) {
    auto audio = ScreenSignal(screen, name);
    benchmark::DoNotOptimize(audio.Bytes().data());
  }
  state.SetLabel(state.range(0) == 0 ? "all zero" : state.range(0) == 1 ? "all set" : "random picture");
}
BENCHMARK(BM_ScreenSignal)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// About 10 MB of header and data block pairs, data of 1 to `maxData` bytes.
std::vector<uint8_t> LargeTape(uint32_t maxData) {
  std::mt19937 gen(10);
  std::vector<uint8_t> tape;
  auto block = [&](uint8_t flag, const std::vector<uint8_t>& data) {
    const auto len = static_cast<uint16_t>(data.size() + 2);
    tape.push_back(static_cast<uint8_t>(len));
    tape.push_back(static_cast<uint8_t>(len >> 8));
    tape.push_back(flag);
    uint8_t check = flag;
    for (uint8_t d : data) check ^= d;
    tape.insert(tape.end(), data.begin(), data.end());
    tape.push_back(check);
  };
  while (tape.size() < 10'000'000) {
    std::vector<uint8_t> data(1 + gen() % maxData);
    for (auto& d : data) d = static_cast<uint8_t>(gen());
    std::vector<uint8_t> header(17, ' ');
    header[0] = 3;
    header[11] = static_cast<uint8_t>(data.size());
    header[12] = static_cast<uint8_t>(data.size() >> 8);
    block(0, header);
    block(255, data);
  }
  return tape;
}

void BM_ParseTape(benchmark::State& state) {
  const auto tape = LargeTape(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    TAP parsed(tape);
    benchmark::DoNotOptimize(parsed.Blocks.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tape.size()));
  state.SetLabel(std::to_string(TAP(tape).Count()) + " blocks");
}
// Typical program and screen blocks, and a worst case of tiny blocks.
BENCHMARK(BM_ParseTape)->Arg(8192)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
