#pragma once
// A screen's signal with every edge on the sample nearest its exact time.
//
// The default signal rounds each half-pulse to whole samples on its own, so
// the errors add up: a 0 bit's half of 855 T-states is 5 samples at 22050 Hz
// (226.8 µs, the Spectrum's is 244.3 µs) and the whole sound lasts longer at
// 44100 Hz than at 22050 Hz. Here the edges are placed on a clock of T-states
// (3.5 MHz) that runs through the whole signal and is rounded only where a
// sample is made, so the rounding remainder carries from half to half: every
// edge lies within half a sample of its true time, every half within one
// sample of its length, and every rate gives the same length within a sample.

#include <cstdint>
#include <span>
#include <vector>

#include "tape/signal_pulses.h"
#include "tape/wave_file.h"

namespace tessel {

// The halves of the steps at Hz, back to back from sample 0, each edge at the
// sample nearest its T-state time from the signal's start.
std::vector<THalfPulse> ExactSignalPulses(std::span<const TSignalStep> steps, uint32_t hz);

// StreamScreenSignal's sound (the same steps, levels and WAV layout) with exact timing.
void StreamExactScreenSignal(std::span<const uint8_t> data, const TSpeccyName& name, uint8_t bitsPerSample, uint16_t hz,
                             const TWaveFile::TSink& sink);

}  // namespace tessel
