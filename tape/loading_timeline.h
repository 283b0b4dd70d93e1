#pragma once
// What a Spectrum shows while it loads a screen's signal with LOAD "" SCREEN$:
// the stripes its tape loader paints into the border, line by line, and how
// much of the screen has arrived, frame by frame of its 50 Hz display. Built
// from the same steps and pulse list as the sound, so that picture and sound
// agree to the sample.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tape/screen_signal.h"

namespace tessel {

// One frame of the display while loading.
struct TLoadingFrame {
  static constexpr int Lines = 312;
  std::array<uint8_t, Lines> Border{};  // colour index 0-7 of each line, from the frame's first line
  uint32_t LoadedBytes = 0;             // screen bytes in place, in address order
  bool FlashPhase = false;              // FLASH cells show ink and paper exchanged
};

class TLoadingTimeline {
 public:
  static constexpr uint32_t ClockHz = 3'500'000;
  static constexpr uint32_t LineStates = 224;
  static constexpr uint32_t FrameStates = LineStates * TLoadingFrame::Lines;  // 69,888
  // The display's first line, where the screen starts to be read for the picture.
  static constexpr int FirstScreenLine = 64;

  TLoadingTimeline(std::span<const TSignalStep> steps, uint32_t hz);
  // The timeline of ScreenSignal(screen, name, ..., hz).
  TLoadingTimeline(std::span<const uint8_t> screen, const TSpeccyName& name, uint32_t hz);

  uint32_t Hz() const { return vHz; }
  uint64_t Samples() const { return vSamples; }
  // Frames from the signal's first sample until its last has sounded.
  uint64_t FrameCount() const;
  // Frame `index`, counted from the one in which the signal starts. Frames
  // past the end show the finished screen with a quiet border.
  TLoadingFrame Frame(uint64_t index) const;
  // The frame being shown `us` microseconds after the signal's first sample.
  static uint64_t FrameAtUs(int64_t us);

  uint8_t BorderAt(uint64_t sample) const;
  // The screen bytes whose last bit has been timed by `sample`.
  uint32_t LoadedBytesAt(uint64_t sample) const;
  // The sample at which each screen byte is complete: the edge after its last bit.
  std::span<const uint64_t> ByteEnds() const { return vByteEnds; }

 private:
  struct TRun {
    uint64_t End;  // exclusive; runs lie back to back from sample 0
    uint8_t Colour;
  };
  void Paint(uint64_t from, uint64_t to, uint8_t colour);
  uint64_t SampleAt(uint64_t states) const { return states * vHz / ClockHz; }

  std::vector<TRun> Runs;
  std::vector<uint64_t> vByteEnds;
  uint64_t vSamples = 0;
  uint32_t vHz = 0;
};

}  // namespace tessel
