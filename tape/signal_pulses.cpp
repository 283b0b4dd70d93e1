#include "tape/signal_pulses.h"

namespace tessel {
namespace {

class TPulseWriter {
 public:
  TPulseWriter(std::vector<THalfPulse>& out, uint32_t hz) : Out(out), Hz(hz), Pulse(PulseSamples(hz)) {}

  void Add(const TSignalStep& step, uint16_t index) {
    Step = index;
    switch (step.Kind) {
      case TSignalStep::TKind::Leader:
        return AddLeader(step.Ms);
      case TSignalStep::TKind::Block:
        return AddBlock(step.Flag, step.Data);
      case TSignalStep::TKind::Tail:
        return Half(Pulse.Tail, TPulseKind::Tail, true);
      case TSignalStep::TKind::Silence:
        return Half(uint32_t(SilenceSamples(step.Ms, Hz)), TPulseKind::Silence, false);
    }
  }

 private:
  void Half(uint32_t samples, TPulseKind kind, bool high) {
    Out.push_back({At, samples, kind, high, Step});
    At += samples;
  }

  void AddLeader(uint32_t ms) {
    for (uint32_t i = LeaderCycles(ms); i > 0; --i) {
      Half(Pulse.Pilot, TPulseKind::Pilot, true);
      Half(Pulse.Pilot, TPulseKind::Pilot, false);
    }
    Half(Pulse.SyncHigh, TPulseKind::SyncHigh, true);
    Half(Pulse.SyncLow, TPulseKind::SyncLow, false);
  }

  void AddByte(uint8_t b) {
    for (int bit = 7; bit >= 0; --bit) {
      const uint32_t samples = (b >> bit) & 1 ? Pulse.One : Pulse.Zero;
      Half(samples, TPulseKind::Bit, true);
      Half(samples, TPulseKind::Bit, false);
    }
  }

  void AddBlock(uint8_t flag, std::span<const uint8_t> data) {
    AddByte(flag);
    uint8_t check = flag;
    for (uint8_t d : data) {
      AddByte(d);
      check ^= d;
    }
    AddByte(check);
  }

  std::vector<THalfPulse>& Out;
  uint32_t Hz;
  TPulseSamples Pulse;
  uint64_t At = 0;
  uint16_t Step = 0;
};

std::size_t HalfCount(std::span<const TSignalStep> steps) {
  std::size_t halves = 0;
  for (const TSignalStep& step : steps) {
    if (step.Kind == TSignalStep::TKind::Leader) halves += 2 * std::size_t{LeaderCycles(step.Ms)} + 2;
    if (step.Kind == TSignalStep::TKind::Block) halves += 16 * (step.Data.size() + 2);
    if (step.Kind == TSignalStep::TKind::Tail || step.Kind == TSignalStep::TKind::Silence) ++halves;
  }
  return halves;
}

}  // namespace

std::vector<THalfPulse> SignalPulses(std::span<const TSignalStep> steps, uint32_t hz) {
  std::vector<THalfPulse> halves;
  halves.reserve(HalfCount(steps));
  TPulseWriter writer(halves, hz);
  for (std::size_t i = 0; i < steps.size(); ++i) writer.Add(steps[i], uint16_t(i));
  return halves;
}

}  // namespace tessel
