#include "tape/loading_timeline.h"

#include <algorithm>

#include "tape/signal_pulses.h"

namespace tessel {
namespace {

// The border colours of the ROM's loader (LD-BYTES and LD-EDGE). LD-BYTES
// paints the border white before it listens, and SA/LD-RET puts back the
// white of BORDCR when a block is done, so silences and the gap between the
// blocks show white. The closing edge at the end of a block's tail is not one
// the ROM sees: it comes 1 ms after the last bit, while LOAD prints "Bytes: "
// and the name (milliseconds of RST 10), and the next LD-BYTES takes the quiet
// level it finds as its start, so only the data leader's first edge counts. LD-EDGE complements its colour at every edge it finds:
// red stands for the EAR level LD-BYTES started on (the quiet tape, low) and
// cyan for the other. After the sync the colour is XORed with 3, which turns
// red and cyan into blue and yellow, but only for the edges after the one
// that ended the sync, so a block's first half still shows cyan.
constexpr uint8_t Blue = 1, Red = 2, Cyan = 5, Yellow = 6, White = 7;

// LD-WAIT: once LD-START has found the first edge of a leader (and turned the
// border cyan), the ROM lets the tape settle for 1045 passes of a 256-fold
// DJNZ (13 T-states each) and 26 T-states of counting, almost a second in
// which no edge changes the border. Only then do the stripes begin.
constexpr uint64_t SettleStates = 1045ull * (256 * 13 + 26);

std::size_t LastBlock(std::span<const TSignalStep> steps) {
  std::size_t last = steps.size();
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i].Kind == TSignalStep::TKind::Block) last = i;
  return last;
}

}  // namespace

TLoadingTimeline::TLoadingTimeline(std::span<const uint8_t> screen, const TSpeccyName& name, uint32_t hz)
    : TLoadingTimeline(ScreenSignalSteps(screen, name), hz) {}

// The screen is the last block; each of its data bytes is stored as soon as
// LD-8-BITS has timed its eighth bit, which takes the edge after that bit's
// low half. The flag byte before the data and the checksum after it are not stored.
TLoadingTimeline::TLoadingTimeline(std::span<const TSignalStep> steps, uint32_t hz) : vHz(hz) {
  const std::vector<THalfPulse> halves = SignalPulses(steps, hz);
  const std::size_t screenStep = LastBlock(steps);
  std::size_t blockHalf = 0;
  uint64_t settled = 0;
  for (std::size_t i = 0; i < halves.size(); ++i) {
    const THalfPulse& h = halves[i];
    const bool first = i == 0 || halves[i - 1].Step != h.Step;
    switch (steps[h.Step].Kind) {
      case TSignalStep::TKind::Leader:
        if (first) settled = h.Start + SampleAt(SettleStates);
        Paint(h.Start, std::min(h.End(), settled), Cyan);
        Paint(std::max(h.Start, settled), h.End(), h.High ? Cyan : Red);
        break;
      case TSignalStep::TKind::Block:
        blockHalf = first ? 0 : blockHalf + 1;
        Paint(h.Start, h.End(), blockHalf == 0 ? Cyan : h.High ? Yellow : Blue);
        if (h.Step == screenStep && blockHalf % 16 == 15 && blockHalf / 16 >= 1 &&
            blockHalf / 16 <= steps[h.Step].Data.size())
          vByteEnds.push_back(h.End());
        break;
      default:
        Paint(h.Start, h.End(), White);
        break;
    }
  }
  vSamples = halves.empty() ? 0 : halves.back().End();
}

// Runs lie back to back: each range starts where the last one ended.
void TLoadingTimeline::Paint(uint64_t from, uint64_t to, uint8_t colour) {
  if (from >= to) return;
  if (!Runs.empty() && Runs.back().Colour == colour)
    Runs.back().End = to;
  else
    Runs.push_back({to, colour});
}

uint64_t TLoadingTimeline::FrameCount() const {
  const uint64_t perFrame = uint64_t{vHz} * FrameStates;
  return perFrame == 0 ? 0 : (vSamples * ClockHz + perFrame - 1) / perFrame;
}

uint64_t TLoadingTimeline::FrameAtUs(int64_t us) {
  // 3.5 T-states a microsecond.
  return us <= 0 ? 0 : uint64_t(us) * 7 / (2 * FrameStates);
}

uint8_t TLoadingTimeline::BorderAt(uint64_t sample) const {
  auto run = std::upper_bound(Runs.begin(), Runs.end(), sample, [](uint64_t s, const TRun& r) { return s < r.End; });
  return run == Runs.end() ? White : run->Colour;
}

uint32_t TLoadingTimeline::LoadedBytesAt(uint64_t sample) const {
  return uint32_t(std::upper_bound(vByteEnds.begin(), vByteEnds.end(), sample) - vByteEnds.begin());
}

// Each line takes the colour of its first moment; the screen as the display
// reads it, from the frame's first screen line on.
TLoadingFrame TLoadingTimeline::Frame(uint64_t index) const {
  TLoadingFrame frame;
  const uint64_t start = index * FrameStates;
  auto run =
      std::upper_bound(Runs.begin(), Runs.end(), SampleAt(start), [](uint64_t s, const TRun& r) { return s < r.End; });
  for (int line = 0; line < TLoadingFrame::Lines; ++line) {
    const uint64_t sample = SampleAt(start + uint64_t(line) * LineStates);
    while (run != Runs.end() && run->End <= sample) ++run;
    frame.Border[std::size_t(line)] = run == Runs.end() ? White : run->Colour;
  }
  frame.LoadedBytes = LoadedBytesAt(SampleAt(start + uint64_t(FirstScreenLine) * LineStates));
  // The ULA swaps FLASH every 16 frames.
  frame.FlashPhase = (index / 16) % 2 == 1;
  return frame;
}

}  // namespace tessel
