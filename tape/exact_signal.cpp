#include "tape/exact_signal.h"

#include "tape/tape_signal.h"

namespace tessel {
namespace {

constexpr uint64_t ClockHz = 3'500'000;
// The ROM's standard timing in T-states; the tail's 1 ms and a silence's
// milliseconds are 3500 T-states each.
constexpr uint32_t PilotStates = 2168, SyncHighStates = 667, SyncLowStates = 735, ZeroStates = 855, OneStates = 1710;
constexpr uint32_t StatesPerMs = 3500;

class TExactWriter {
 public:
  TExactWriter(std::vector<THalfPulse>& out, uint32_t hz) : Out(out), Hz(hz) {}

  void Add(const TSignalStep& step, uint16_t index) {
    Step = index;
    switch (step.Kind) {
      case TSignalStep::TKind::Leader:
        for (uint32_t i = LeaderCycles(step.Ms); i > 0; --i) {
          Half(PilotStates, TPulseKind::Pilot, true);
          Half(PilotStates, TPulseKind::Pilot, false);
        }
        Half(SyncHighStates, TPulseKind::SyncHigh, true);
        return Half(SyncLowStates, TPulseKind::SyncLow, false);
      case TSignalStep::TKind::Block: {
        uint8_t check = step.Flag;
        AddByte(step.Flag);
        for (uint8_t d : step.Data) {
          AddByte(d);
          check ^= d;
        }
        return AddByte(check);
      }
      case TSignalStep::TKind::Tail:
        return Half(StatesPerMs, TPulseKind::Tail, true);
      case TSignalStep::TKind::Silence:
        return Half(uint64_t{step.Ms} * StatesPerMs, TPulseKind::Silence, false);
    }
  }

 private:
  // The sample nearest T-state `states`, halves rounded up.
  uint64_t SampleAt(uint64_t states) const { return (2 * states * Hz + ClockHz) / (2 * ClockHz); }

  void Half(uint64_t states, TPulseKind kind, bool high) {
    const uint64_t start = SampleAt(Clock);
    Clock += states;
    Out.push_back({start, uint32_t(SampleAt(Clock) - start), kind, high, Step});
  }

  void AddByte(uint8_t b) {
    for (int bit = 7; bit >= 0; --bit) {
      const uint32_t states = (b >> bit) & 1 ? OneStates : ZeroStates;
      Half(states, TPulseKind::Bit, true);
      Half(states, TPulseKind::Bit, false);
    }
  }

  std::vector<THalfPulse>& Out;
  uint64_t Hz;
  uint64_t Clock = 0;  // T-states from the signal's start
  uint16_t Step = 0;
};

// The levels TWaveAudio writes: full scale for the pulses, the midpoint for silence.
void WriteHalf(TWaveFile& wave, const THalfPulse& half) {
  const bool silent = half.Kind == TPulseKind::Silence;
  if (wave.Header.BitsPerSample == 8) {
    wave.WriteFill(silent ? 128 : half.High ? 255 : 0, half.Samples);
    return;
  }
  static constexpr uint8_t High[] = {0xFF, 0x7F}, Low[] = {0x00, 0x80};
  if (silent)
    wave.WriteFill(0, std::size_t{half.Samples} * 2);
  else
    wave.WriteRepeat(half.High ? High : Low, half.Samples);
}

}  // namespace

std::vector<THalfPulse> ExactSignalPulses(std::span<const TSignalStep> steps, uint32_t hz) {
  std::vector<THalfPulse> halves;
  TExactWriter writer(halves, hz);
  for (std::size_t i = 0; i < steps.size(); ++i) writer.Add(steps[i], uint16_t(i));
  return halves;
}

void StreamExactScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample, uint16_t hz,
                             const TWaveFile::TSink& sink) {
  const std::vector<THalfPulse> halves = ExactSignalPulses(ScreenSignalSteps(data, name), hz);
  TWaveFile wave(bitsPerSample, hz, 1);
  wave.StreamTo(sink, (halves.empty() ? 0 : halves.back().End()) * wave.Header.SampleSize);
  for (const THalfPulse& half : halves) WriteHalf(wave, half);
  wave.Close();
}

}  // namespace tessel
