#pragma once
// A signal as the edges a Spectrum sees: every half-pulse in order, each the
// whole number of samples that TWaveAudio writes for it.

#include <cstdint>
#include <span>
#include <vector>

#include "tape/screen_signal.h"

namespace tessel {

enum class TPulseKind : uint8_t { Pilot, SyncHigh, SyncLow, Bit, Tail, Silence };

struct THalfPulse {
  uint64_t Start = 0;  // its first sample
  uint32_t Samples = 0;
  TPulseKind Kind = TPulseKind::Silence;
  bool High = false;  // the level; a silence is not high
  uint16_t Step = 0;  // the step that made it
  uint64_t End() const { return Start + Samples; }
};

// The halves of the steps at Hz, back to back from sample 0. A block's bits
// are two halves each, most significant bit of each byte first: flag, data,
// then the XOR checksum.
std::vector<THalfPulse> SignalPulses(std::span<const TSignalStep> steps, uint32_t hz);

}  // namespace tessel
