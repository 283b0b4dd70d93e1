#include "tape/tape_signal.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "tape/byte_order.h"

namespace tessel {

namespace {

// The Spectrum ROM's standard timing, in T-states of the 3.5 MHz processor.
constexpr uint32_t PilotStates = 2168;
constexpr uint32_t SyncHighStates = 667;
constexpr uint32_t SyncLowStates = 735;
constexpr uint32_t ZeroStates = 855;
constexpr uint32_t OneStates = 1710;
constexpr uint32_t TailUs = 1000;

// Every figure is rounded half to even after extended-precision arithmetic
// (64-bit mantissa), one rounding per operation in the written order; the
// sample counts of a generated file depend on it to the last sample. rintl
// rounds as nearbyintl does in the default mode, without the slow save and
// restore of the floating-point environment that nearbyintl pays per call.
uint32_t Round(long double x) { return static_cast<uint32_t>(std::rintl(x)); }

// 0.2867 µs per T-state, not 1/3.5 MHz: the figure the signal was tuned with.
uint32_t StatesToUs(uint32_t states) { return Round(static_cast<long double>(states) * 0.2867L); }

uint32_t UsToSamples(uint32_t us, uint32_t hz) {
  const long double perUs = static_cast<long double>(hz) / 1000 / 1000;
  return Round(static_cast<long double>(us) * perUs);
}

}  // namespace

uint32_t LeaderCycles(uint32_t ms) { return ms == 0 ? 0 : Round(8063.0L / (5000.0L / ms) / 2); }

uint32_t TWaveAudio::UsToSamples(uint32_t us) const { return tessel::UsToSamples(us, Header.SampleRate); }

// Channels repeat the same sample in every frame. Pulses exist only in 8 and
// 16 bits; silence is the midpoint of any width: 128 for unsigned 8-bit
// samples (0 would be the low level), zero bytes for signed ones.
void TWaveAudio::WriteLevel(TLevel which, uint32_t samples) {
  const std::size_t count = std::size_t{samples} * Header.Channels;
  if (Header.BitsPerSample == 8) {
    WriteFill(which == TLevel::High ? 255 : which == TLevel::Low ? 0 : 128, count);
  } else if (Header.BitsPerSample == 16) {
    static constexpr uint8_t high[] = {0xFF, 0x7F}, low[] = {0x00, 0x80};
    if (which == TLevel::Silence) {
      WriteFill(0, count * 2);
    } else {
      WriteRepeat(which == TLevel::High ? high : low, count);
    }
  } else if (which == TLevel::Silence) {
    WriteFill(0, count * Header.BitsPerSample / 8);
  }
}

std::size_t TWaveAudio::CycleBytes(uint32_t samples) const {
  const std::size_t bytes = Header.BitsPerSample == 8 ? 1 : Header.BitsPerSample == 16 ? 2 : 0;
  return 2 * bytes * samples * Header.Channels;
}

// High then low, at `at`, which CycleBytes(samples) bytes must follow.
void TWaveAudio::FillCycle(uint8_t* at, uint32_t samples) const {
  const std::size_t half = std::size_t{samples} * Header.Channels;
  if (Header.BitsPerSample == 8) {
    std::memset(at, 255, half);
    std::memset(at + half, 0, half);
  } else if (Header.BitsPerSample == 16) {
    for (std::size_t i = 0; i < half; ++i, at += 2) at[0] = 0xFF, at[1] = 0x7F;
    for (std::size_t i = 0; i < half; ++i, at += 2) at[0] = 0x00, at[1] = 0x80;
  }
}

uint32_t TWaveAudio::CycleSamples(uint32_t us) {
  if (!Pulses) Pulses = std::make_unique<std::map<uint32_t, uint32_t>>();
  auto hit = Pulses->find(us);
  if (hit == Pulses->end()) hit = Pulses->emplace(us, UsToSamples(us)).first;
  return hit->second;
}

void TWaveAudio::Add(uint32_t us) {
  const uint32_t samples = CycleSamples(us);
  FillCycle(Extend(CycleBytes(samples)), samples);
  Length += 2 * us;
}

namespace {

// The µs of a bit's half, converted once.
uint32_t BitUs(bool bit) {
  static const uint32_t oneUs = StatesToUs(OneStates), zeroUs = StatesToUs(ZeroStates);
  return bit ? oneUs : zeroUs;
}

}  // namespace

void TWaveAudio::Add(bool bit) { Add(BitUs(bit)); }

void TWaveAudio::AddT(uint32_t states) { Add(StatesToUs(states)); }

void TWaveAudio::AddT(uint32_t onStates, uint32_t offStates) {
  const uint32_t onUs = StatesToUs(onStates);
  WriteLevel(TLevel::High, UsToSamples(onUs));
  Length += onUs;
  const uint32_t offUs = StatesToUs(offStates);
  WriteLevel(TLevel::Low, UsToSamples(offUs));
  Length += offUs;
}

// Eight times Add(bit), most significant bit first. A screen's signal is some
// 110,000 bit halves whose cost is the overhead per write, not the few bytes
// each holds, so the samples of each byte value are made once per signal and
// then copied whole. The pattern is built through the Pulses cache, so the
// cache holds what eight Add(bit) calls would have put there.
void TWaveAudio::AddByte(uint8_t b) {
  if (!Pulses) vBytePatterns = {};
  auto& pattern = vBytePatterns[b];
  if (pattern.empty()) {
    uint32_t samples[8];
    std::size_t total = 0;
    for (int i = 0; i < 8; ++i) {
      samples[i] = CycleSamples(BitUs((b >> (7 - i)) & 1));
      total += CycleBytes(samples[i]);
    }
    pattern.resize(total);
    uint8_t* at = pattern.data();
    for (uint32_t n : samples) {
      FillCycle(at, n);
      at += CycleBytes(n);
    }
  }
  Write(pattern);
  const int ones = std::popcount(b);
  Length += 2 * (ones * BitUs(true) + (8 - ones) * BitUs(false));
}

void TWaveAudio::AddLeader(uint32_t ms) {
  // 8063 pilot halves per 5000 ms, counted in whole cycles.
  const uint32_t cycles = LeaderCycles(ms);
  for (uint32_t i = 0; i < cycles; ++i) AddT(PilotStates);
  AddT(SyncHighStates, SyncLowStates);
}

void TWaveAudio::AddSilence(uint32_t ms) {
  WriteLevel(TLevel::Silence, SilenceSamples(ms, Header.SampleRate));
  Length += ms * 1000;
}

void TWaveAudio::Add(uint8_t blockType, std::span<const uint8_t> data) {
  AddByte(blockType);
  uint8_t check = blockType;
  for (uint8_t d : data) {
    AddByte(d);
    check ^= d;
  }
  AddByte(check);
}

std::array<uint8_t, sizeof(TWaveAudio::THeader)> TWaveAudio::HeaderBytes(const THeader& h) {
  std::array<uint8_t, sizeof(THeader)> bytes{};
  bytes[0] = h.BlockType;
  std::copy(h.Name.begin(), h.Name.end(), bytes.begin() + 1);
  WriteLE16(&bytes[11], h.Length);
  WriteLE16(&bytes[13], h.StartAddr);
  WriteLE16(&bytes[15], h.ProgramLength);
  return bytes;
}

void TWaveAudio::Add(const THeader& h) { Add(0, HeaderBytes(h)); }

// The ROM times a bit from one edge to the edge after next, so the low half of
// a block's last bit only counts once another edge follows it; without this
// the loader reports "R Tape loading error" on the final bit.
void TWaveAudio::AddTail() {
  WriteLevel(TLevel::High, UsToSamples(TailUs));
  Length += TailUs;
}

TPulseSamples PulseSamples(uint32_t hz) {
  TPulseSamples p;
  p.Pilot = UsToSamples(StatesToUs(PilotStates), hz);
  p.SyncHigh = UsToSamples(StatesToUs(SyncHighStates), hz);
  p.SyncLow = UsToSamples(StatesToUs(SyncLowStates), hz);
  p.Zero = UsToSamples(BitUs(false), hz);
  p.One = UsToSamples(BitUs(true), hz);
  p.Tail = UsToSamples(TailUs, hz);
  return p;
}

uint64_t LeaderSamples(uint32_t ms, uint32_t hz) {
  const uint64_t pilot = 2 * uint64_t{UsToSamples(StatesToUs(PilotStates), hz)};
  return LeaderCycles(ms) * pilot + UsToSamples(StatesToUs(SyncHighStates), hz) +
         UsToSamples(StatesToUs(SyncLowStates), hz);
}

uint64_t ByteSamples(uint8_t b, uint32_t hz) {
  const int ones = std::popcount(b);
  return 2 * (uint64_t(ones) * UsToSamples(BitUs(true), hz) + uint64_t(8 - ones) * UsToSamples(BitUs(false), hz));
}

uint64_t TailSamples(uint32_t hz) { return UsToSamples(TailUs, hz); }

uint64_t SilenceSamples(uint32_t ms, uint32_t hz) { return Round(static_cast<long double>(hz) / 1000 * ms); }

}  // namespace tessel
