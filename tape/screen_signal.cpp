#include "tape/screen_signal.h"

#include <algorithm>
#include <bit>

namespace tessel {

namespace {

constexpr uint16_t ScreenBytes = 6912;
constexpr uint16_t ScreenAddress = 16384;
constexpr uint8_t CodeType = 3;
constexpr uint8_t DataFlag = 255;

// A little above the file's final size, so the buffer of a 60-second signal is
// allocated once instead of being copied each time it doubles. A one bit lasts
// twice as long as a zero bit; every pulse half may round up by one sample.
std::size_t EstimatedBytes(std::span<const uint8_t> screen, uint8_t bitsPerSample, uint16_t hz) {
  uint64_t ones = 8 * 19;  // the header block, counted as if every bit were set
  for (uint8_t b : screen) ones += static_cast<uint64_t>(std::popcount(b));
  const uint64_t bits = 8 * (19 + screen.size() + 2);
  const uint64_t us = 5'020'000 + 2'010'000 + 2'002'000 + bits * 490 + ones * 490;
  const uint64_t halves = 2 * bits + 2 * (4032 + 1613) + 6;
  const uint64_t samples = us * hz / 1'000'000 + halves;
  return static_cast<std::size_t>(44 + samples * ((bitsPerSample + 7u) / 8));
}

// The header promises 6912 bytes, and the ROM takes the byte after them as
// the checksum: a longer screen file sends only its screen.
std::span<const uint8_t> SentScreen(std::span<const uint8_t> data) {
  return data.first(std::min<std::size_t>(data.size(), ScreenBytes));
}

// A block as the signal carries it: flag, data, then their XOR checksum.
uint64_t BlockSamples(uint8_t flag, std::span<const uint8_t> data, uint32_t hz) {
  uint64_t samples = ByteSamples(flag, hz);
  uint8_t check = flag;
  for (uint8_t d : data) {
    samples += ByteSamples(d, hz);
    check ^= d;
  }
  return samples + ByteSamples(check, hz);
}

}  // namespace

TWaveAudio::THeader ScreenHeader(const TSpeccyName& name) {
  TWaveAudio::THeader header;
  header.BlockType = CodeType;
  header.Name = name;
  header.Length = ScreenBytes;
  header.StartAddr = ScreenAddress;
  return header;
}

TWaveAudio ScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample, uint16_t hz) {
  TWaveAudio audio(bitsPerSample, hz, 1);
  const TWaveAudio::THeader header = ScreenHeader(name);
  const auto screen = SentScreen(data);

  audio.Reserve(EstimatedBytes(screen, bitsPerSample, hz));
  audio.AddLeader(5000);
  audio.Add(header);
  audio.AddTail();
  audio.AddSilence(1000);
  audio.AddLeader(2000);
  audio.Add(DataFlag, screen);
  audio.AddTail();
  audio.AddSilence(1000);
  audio.Close();
  return audio;
}

uint64_t ScreenSignalSamples(std::span<const uint8_t> data, const TSpeccyName& name, uint16_t hz) {
  return LeaderSamples(5000, hz) + BlockSamples(0, TWaveAudio::HeaderBytes(ScreenHeader(name)), hz) + TailSamples(hz) +
         SilenceSamples(1000, hz) + LeaderSamples(2000, hz) + BlockSamples(DataFlag, SentScreen(data), hz) +
         TailSamples(hz) + SilenceSamples(1000, hz);
}

}  // namespace tessel
