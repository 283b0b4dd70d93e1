#include "tape/screen_signal.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tape/byte_order.h"

namespace tessel {

namespace {

constexpr uint16_t ScreenBytes = 6912;
constexpr uint16_t ScreenAddress = 16384;
constexpr uint8_t CodeType = 3;
constexpr uint8_t DataFlag = 255;

// The set bits of the data, eight bytes at a time.
uint64_t SetBits(std::span<const uint8_t> data) {
  uint64_t ones = 0;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, data.data() + i, sizeof word);
    ones += uint64_t(std::popcount(word));
  }
  for (; i < data.size(); ++i) ones += uint64_t(std::popcount(data[i]));
  return ones;
}

// A little above the file's final size, so the buffer of a 60-second signal is
// allocated once instead of being copied each time it doubles. A one bit lasts
// twice as long as a zero bit; every pulse half may round up by one sample.
std::size_t EstimatedBytes(std::span<const uint8_t> screen, uint8_t bitsPerSample, uint16_t hz) {
  uint64_t ones = 8 * 19;  // the header block, counted as if every bit were set
  ones += SetBits(screen);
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
// A byte's samples depend only on how many of its bits are set, so a block's
// are its set bits' and its clear bits' (the window asks on every mode change).
uint64_t BlockSamples(uint8_t flag, std::span<const uint8_t> data, uint32_t hz) {
  const auto check = uint8_t(flag ^ XorBytes(data));
  const uint64_t ones = SetBits(data) + uint64_t(std::popcount(flag)) + uint64_t(std::popcount(check));
  const uint64_t bits = 8 * (uint64_t(data.size()) + 2);
  // Eight set or clear bits in a byte: a whole number of samples a bit.
  return ones * (ByteSamples(0xFF, hz) / 8) + (bits - ones) * (ByteSamples(0x00, hz) / 8);
}

TSignalStep Step(TSignalStep::TKind kind, uint32_t ms = 0, uint8_t flag = 0, std::span<const uint8_t> data = {}) {
  TSignalStep step;
  step.Kind = kind;
  step.Ms = ms;
  step.Flag = flag;
  step.Data.assign(data.begin(), data.end());
  return step;
}

void AddStep(TWaveAudio& audio, const TSignalStep& step) {
  switch (step.Kind) {
    case TSignalStep::TKind::Leader:
      return audio.AddLeader(step.Ms);
    case TSignalStep::TKind::Block:
      return audio.Add(step.Flag, step.Data);
    case TSignalStep::TKind::Tail:
      return audio.AddTail();
    case TSignalStep::TKind::Silence:
      return audio.AddSilence(step.Ms);
  }
}

uint64_t StepSamples(const TSignalStep& step, uint32_t hz) {
  switch (step.Kind) {
    case TSignalStep::TKind::Leader:
      return LeaderSamples(step.Ms, hz);
    case TSignalStep::TKind::Block:
      return BlockSamples(step.Flag, step.Data, hz);
    case TSignalStep::TKind::Tail:
      return TailSamples(hz);
    case TSignalStep::TKind::Silence:
      return SilenceSamples(step.Ms, hz);
  }
  return 0;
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

std::vector<TSignalStep> ScreenSignalSteps(std::span<const uint8_t> data, const TSpeccyName& name) {
  using enum TSignalStep::TKind;
  const auto header = TWaveAudio::HeaderBytes(ScreenHeader(name));
  const auto screen = SentScreen(data);
  return {Step(Leader, 5000), Step(Block, 0, 0, header),        Step(Tail), Step(Silence, 1000),
          Step(Leader, 2000), Step(Block, 0, DataFlag, screen), Step(Tail), Step(Silence, 1000)};
}

TWaveAudio ScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample, uint16_t hz) {
  TWaveAudio audio(bitsPerSample, hz, 1);
  audio.Reserve(EstimatedBytes(SentScreen(data), bitsPerSample, hz));
  for (const TSignalStep& step : ScreenSignalSteps(data, name)) AddStep(audio, step);
  audio.Close();
  return audio;
}

void StreamScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample, uint16_t hz,
                        const TWaveFile::TSink& sink) {
  TWaveAudio audio(bitsPerSample, hz, 1);
  // The sizes go out first, so the samples are counted before they are made.
  audio.StreamTo(sink, ScreenSignalSamples(data, name, hz) * audio.Header.SampleSize);
  for (const TSignalStep& step : ScreenSignalSteps(data, name)) AddStep(audio, step);
  audio.Close();
}

uint64_t ScreenSignalSamples(std::span<const uint8_t> data, const TSpeccyName& name, uint16_t hz) {
  uint64_t samples = 0;
  for (const TSignalStep& step : ScreenSignalSteps(data, name)) samples += StepSamples(step, hz);
  return samples;
}

}  // namespace tessel
