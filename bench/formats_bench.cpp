// Speed of opening the new kinds: a 1 MB TZX of 100 blocks and a compressed
// 128K .z80, from their bytes in memory (the target: under 1 ms each).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "formats/screen_file.h"
#include "formats/z80_compression.h"
#include "tape/tzx_reader.h"

namespace {

using namespace tessel;
using Bytes = std::vector<uint8_t>;

// 100 blocks: 50 code headers, each followed by about 25 KB of data, every
// other one a turbo block; about 1 MB in all.
Bytes LargeTzx() {
  std::mt19937 gen(1);
  Bytes tzx = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  auto block = [&](uint8_t id, uint8_t flag, const Bytes& data) {
    Bytes framed = {flag};
    framed.insert(framed.end(), data.begin(), data.end());
    uint8_t check = flag;
    for (uint8_t d : data) check ^= d;
    framed.push_back(check);
    tzx.push_back(id);
    if (id == 0x10) {
      tzx.insert(tzx.end(), {0xE8, 0x03, uint8_t(framed.size()), uint8_t(framed.size() >> 8)});
    } else {
      tzx.insert(tzx.end(), {0x78, 0x08, 0x9B, 0x02, 0xDF, 0x02, 0x57, 0x03, 0xAE, 0x06, 0x97, 0x0C, 8, 0xE8, 0x03});
      for (int i = 0; i < 3; ++i) tzx.push_back(uint8_t(framed.size() >> (8 * i)));
    }
    tzx.insert(tzx.end(), framed.begin(), framed.end());
  };
  for (int i = 0; i < 50; ++i) {
    Bytes header(17, ' ');
    header[0] = 3;
    Bytes data(i % 5 == 0 ? 6912 : 24000 + gen() % 2000);
    for (auto& d : data) d = uint8_t(gen());
    header[11] = uint8_t(data.size()), header[12] = uint8_t(data.size() >> 8);
    block(0x10, 0, header);
    block(i % 2 ? 0x11 : 0x10, 0xFF, data);
  }
  return tzx;
}

// A 128K version 3 snapshot whose pages mix random bytes and long runs, packed.
Bytes Compressed128K() {
  std::mt19937 gen(2);
  Bytes z80(30, 0);
  z80[6] = z80[7] = 0;
  Bytes extra(56, 0);
  extra[0] = 54;
  extra[4] = 4;  // 128K
  z80.insert(z80.end(), extra.begin(), extra.end());
  for (uint8_t page = 3; page <= 10; ++page) {
    Bytes bank(16384);
    for (std::size_t i = 0; i < bank.size(); ++i) bank[i] = (i / 1024) % 2 ? uint8_t(gen()) : uint8_t(i / 4096);
    const Bytes packed = PackZ80(bank);
    z80.insert(z80.end(), {uint8_t(packed.size()), uint8_t(packed.size() >> 8), page});
    z80.insert(z80.end(), packed.begin(), packed.end());
  }
  return z80;
}

void BM_OpenTzx(benchmark::State& state) {
  const Bytes tzx = LargeTzx();
  for (auto _ : state) {
    TScreenFile file = ReadScreenFile("large.tzx", tzx);
    benchmark::DoNotOptimize(file.Screens.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tzx.size()));
  state.SetLabel(std::to_string(TZX(tzx).Blocks.size()) + " blocks, " + std::to_string(tzx.size() >> 10) + " KB");
}
BENCHMARK(BM_OpenTzx)->Unit(benchmark::kMicrosecond);

void BM_OpenZ80(benchmark::State& state) {
  const Bytes z80 = Compressed128K();
  for (auto _ : state) {
    TScreenFile file = ReadScreenFile("game.z80", z80);
    benchmark::DoNotOptimize(file.Screens.data());
  }
  state.SetLabel("128K, " + std::to_string(z80.size()) + " bytes packed");
}
BENCHMARK(BM_OpenZ80)->Unit(benchmark::kMicrosecond);

}  // namespace
