#pragma once
// The signal of one screen as a Spectrum loads it with LOAD "" SCREEN$.

#include <cstdint>
#include <span>

#include "tape/tape_screens.h"
#include "tape/tape_signal.h"

namespace tessel {

// The code header of a screen: type 3, the name, length 6912, start 16384.
TWaveAudio::THeader ScreenHeader(const TSpeccyName& name);

// Leader 5000 ms, code header (type 3, name, length 6912, start 16384), tail,
// silence 1000 ms, leader 2000 ms, the data as a block with flag 255, tail,
// silence 1000 ms; closed and ready to play or save.
TWaveAudio ScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample = 16,
                        uint16_t hz = 22050);

// How many samples ScreenSignal would make at Hz, counted without making them:
// the real play time of the signal is this over Hz, a little longer than its
// Length because every pulse half is a whole number of samples.
uint64_t ScreenSignalSamples(std::span<const uint8_t> data, const TSpeccyName& name, uint16_t hz = 22050);

}  // namespace tessel
