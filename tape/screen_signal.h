#pragma once
// The signal of one screen as a Spectrum loads it with LOAD "" SCREEN$.

#include <cstdint>
#include <span>
#include <vector>

#include "tape/tape_screens.h"
#include "tape/tape_signal.h"

namespace tessel {

// The code header of a screen: type 3, the name, length 6912, start 16384.
TWaveAudio::THeader ScreenHeader(const TSpeccyName& name);

// One step of a screen's signal. The steps in order are the one description of
// the signal that the sound, its sample count and the loading view all follow.
struct TSignalStep {
  enum class TKind : uint8_t { Leader, Block, Tail, Silence };
  TKind Kind = TKind::Silence;
  uint32_t Ms = 0;            // Leader, Silence
  uint8_t Flag = 0;           // Block
  std::vector<uint8_t> Data;  // Block: the bytes between its flag and its checksum
};

// Leader 5000 ms, code header (type 3, name, length 6912, start 16384), tail,
// silence 1000 ms, leader 2000 ms, the data as a block with flag 255, tail,
// silence 1000 ms.
std::vector<TSignalStep> ScreenSignalSteps(std::span<const uint8_t> data, const TSpeccyName& name);

// The steps as sound, closed and ready to play or save.
TWaveAudio ScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample = 16,
                        uint16_t hz = 22050);

// The same sound, handed to `sink` a piece at a time as it is made, for an
// output that need not hold it whole; the pieces joined are ScreenSignal's bytes.
void StreamScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample, uint16_t hz,
                        const TWaveFile::TSink& sink);

// How many samples ScreenSignal would make at Hz, counted without making them:
// the real play time of the signal is this over Hz, a little longer than its
// Length because every pulse half is a whole number of samples.
uint64_t ScreenSignalSamples(std::span<const uint8_t> data, const TSpeccyName& name, uint16_t hz = 22050);

}  // namespace tessel
