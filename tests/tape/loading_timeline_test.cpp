#include "tape/loading_timeline.h"

#include <gtest/gtest.h>

#include <map>

#include "tape/signal_pulses.h"
#include "tape_builder_fixture.h"

namespace tessel {
namespace {

constexpr uint8_t Blue = 1, Red = 2, Cyan = 5, Yellow = 6, White = 7;
constexpr uint32_t Hz = 22050;

// The sample that sounds at T-state `t` of the 3.5 MHz clock, counted from the signal's start.
uint64_t SampleAtState(uint64_t t) { return t * Hz / 3'500'000; }

// The heights in lines of the stripes that lie wholly inside the frame.
std::vector<int> InnerStripes(const TLoadingFrame& frame) {
  std::vector<int> heights;
  int start = 0;
  for (int line = 1; line <= TLoadingFrame::Lines; ++line)
    if (line == TLoadingFrame::Lines || frame.Border[std::size_t(line)] != frame.Border[std::size_t(line - 1)]) {
      if (start > 0 && line < TLoadingFrame::Lines) heights.push_back(line - start);
      start = line;
    }
  return heights;
}

struct TimelineTest : ::testing::Test {
  std::vector<uint8_t> Screen = test::RandomScreen(1515);
  std::vector<TSignalStep> Steps = ScreenSignalSteps(Screen, SpeccyName("STRIPES"));
  std::vector<THalfPulse> Halves = SignalPulses(Steps, Hz);
  TLoadingTimeline Timeline{Steps, Hz};

  // The first half of step `index`.
  const THalfPulse& FirstHalf(std::size_t index) const {
    for (const THalfPulse& h : Halves)
      if (h.Step == index) return h;
    throw std::logic_error("no such step");
  }
  const THalfPulse& LastHalf(std::size_t index) const {
    const THalfPulse* last = nullptr;
    for (const THalfPulse& h : Halves)
      if (h.Step == index) last = &h;
    return *last;
  }
};

// A pilot half is 2168 T-states, made 14 samples at 22050 Hz: 2222 T-states on
// the 3.5 MHz clock, 9.92 lines. Two seconds into the header's leader every
// line of a frame is red or cyan as the half sounding at the line's first
// T-state is low or high, and the stripes between are 9 and 10 lines high.
TEST_F(TimelineTest, LeaderStripesFallWhereThePilotHalvesPutThem) {
  const uint64_t index = 100;
  const TLoadingFrame frame = Timeline.Frame(index);
  for (int line = 0; line < TLoadingFrame::Lines; ++line) {
    const uint64_t sample = SampleAtState(index * 69888 + uint64_t(line) * 224);
    const bool high = (sample / 14) % 2 == 0;  // the leader starts with a high half at sample 0
    EXPECT_EQ(frame.Border[std::size_t(line)], high ? Cyan : Red) << line;
  }
  const std::vector<int> heights = InnerStripes(frame);
  ASSERT_GE(heights.size(), 29u);
  double sum = 0;
  for (int h : heights) {
    EXPECT_TRUE(h == 9 || h == 10) << h;
    sum += h;
  }
  EXPECT_NEAR(sum / double(heights.size()), 2222.0 / 224, 0.1);
}

// Bit halves of 855 and 1710 T-states are 5 and 11 samples: 3.5 and 7.8 lines.
TEST(LoadingTimeline, DataStripesAreFourAndEightLinesBlueAndYellow) {
  for (auto [fill, shorter, taller] : {std::tuple{uint8_t(0x00), 3, 4}, std::tuple{uint8_t(0xFF), 7, 8}}) {
    SCOPED_TRACE(int(fill));
    const TLoadingTimeline timeline(test::FilledScreen(fill), DefaultSpeccyName(), Hz);
    // Half way through the screen's bytes.
    const uint64_t middle = timeline.ByteEnds()[3456] * 3'500'000 / Hz / 69888;
    const TLoadingFrame frame = timeline.Frame(middle);
    std::map<int, int> seen;
    for (int h : InnerStripes(frame)) ++seen[h];
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[shorter], 0);
    EXPECT_GT(seen[taller], 0);
    for (uint8_t colour : frame.Border) EXPECT_TRUE(colour == Blue || colour == Yellow);
  }
}

// Through the screen block the border is the sound's level, sample by
// sample: yellow while high, blue while low, from its second half on.
TEST_F(TimelineTest, DataColoursFollowTheSoundItself) {
  const auto wav = ScreenSignal(Screen, SpeccyName("STRIPES"), 16, Hz).Bytes();
  const std::size_t block = 5;
  ASSERT_EQ(Steps[block].Kind, TSignalStep::TKind::Block);
  const uint64_t from = FirstHalf(block).End(), to = LastHalf(block).End();
  for (uint64_t s = from; s < to; ++s) {
    const bool high = static_cast<int16_t>(wav[44 + 2 * s] | (wav[45 + 2 * s] << 8)) > 0;
    ASSERT_EQ(Timeline.BorderAt(s), high ? Yellow : Blue) << s;
  }
}

// What the ROM does around the stripes: white while it waits and between
// the blocks, cyan from a leader's first edge through the settling wait of
// LD-WAIT, the sync halves still red and cyan, cyan for a block's first half
// (the colour turns blue/yellow from the next edge), white again once a
// block's last bit has been timed.
TEST_F(TimelineTest, SilencesWaitsAndSyncAsTheRomPaintsThem) {
  // LD-WAIT: 1045 x (256 x 13 + 26) T-states after the first edge.
  const uint64_t settle = SampleAtState(1045 * (256 * 13 + 26));
  for (std::size_t leader : {std::size_t(0), std::size_t(4)}) {
    SCOPED_TRACE(leader);
    const uint64_t start = FirstHalf(leader).Start;
    EXPECT_EQ(Timeline.BorderAt(start), Cyan);
    EXPECT_EQ(Timeline.BorderAt(start + settle / 2 + 14), Cyan);  // a low half, still cyan
    EXPECT_EQ(Timeline.BorderAt(start + settle - 1), Cyan);
    const THalfPulse& syncHigh = *(&LastHalf(leader) - 1);
    EXPECT_EQ(syncHigh.Kind, TPulseKind::SyncHigh);
    EXPECT_EQ(Timeline.BorderAt(syncHigh.Start), Cyan);
    EXPECT_EQ(Timeline.BorderAt(LastHalf(leader).Start), Red);
    EXPECT_EQ(Timeline.BorderAt(FirstHalf(leader + 1).Start), Cyan);
    EXPECT_EQ(Timeline.BorderAt(FirstHalf(leader + 1).End()), Blue);
    EXPECT_EQ(Timeline.BorderAt(LastHalf(leader + 1).End() - 1), Blue);
    EXPECT_EQ(Timeline.BorderAt(LastHalf(leader + 1).End()), White);  // the tail
  }
  // Frames wholly inside the first second of a leader, and in the gap.
  for (uint64_t frame : {uint64_t(10), uint64_t(40)})
    for (uint8_t colour : Timeline.Frame(frame).Border) EXPECT_EQ(colour, Cyan) << frame;
  const uint64_t gap = (FirstHalf(3).Start + 11025) * 3'500'000 / Hz / 69888;
  for (uint8_t colour : Timeline.Frame(gap).Border) EXPECT_EQ(colour, White);
  for (uint8_t colour : Timeline.Frame(Timeline.FrameCount()).Border) EXPECT_EQ(colour, White);
}

// The gap between the header and the data, line by line, as the ROM runs it.
// LD-BYTES returns on the edge that ends the header's last bit (the tail's
// start) and SA/LD-RET paints BORDCR's white. LOAD then prints "Bytes: " and
// the name, some 18 characters through RST 10, several milliseconds, before it
// calls LD-BYTES for the data; the closing edge, 1 ms after the last bit, comes
// while it prints and is never timed. LD-BYTES paints white again and takes the
// quiet level as its own, so the first edge it sees is the data leader's first:
// cyan for LD-WAIT's 1045 x 3354 T-states, then red and cyan by the level.
TEST_F(TimelineTest, TheGapBetweenHeaderAndDataIsWhiteUntilTheDataLeader) {
  const std::size_t header = 1, tail = 2, leader = 4;
  ASSERT_EQ(Steps[tail].Kind, TSignalStep::TKind::Tail);
  ASSERT_EQ(Steps[leader].Kind, TSignalStep::TKind::Leader);
  const uint64_t lastEdge = LastHalf(header).End(), closingEdge = FirstHalf(tail).End();
  const uint64_t leaderStart = FirstHalf(leader).Start;
  const uint64_t settled = leaderStart + SampleAtState(1045 * (256 * 13 + 26));
  const auto expected = [&](uint64_t sample) {
    if (sample < leaderStart) return White;
    if (sample < settled) return Cyan;
    for (std::size_t i = 0; i < Halves.size(); ++i)
      if (Halves[i].End() > sample) return Halves[i].High ? Cyan : Red;
    return White;
  };
  const uint64_t firstFrame = lastEdge * 3'500'000 / Hz / 69888 + 1;
  const uint64_t lastFrame = (settled + Hz / 5) * 3'500'000 / Hz / 69888;
  EXPECT_GT(lastFrame - firstFrame, 100u);  // the whole second of silence and more
  for (uint64_t f = firstFrame; f <= lastFrame; ++f) {
    const TLoadingFrame frame = Timeline.Frame(f);
    for (int line = 0; line < TLoadingFrame::Lines; ++line) {
      const uint64_t sample = SampleAtState(f * 69888 + uint64_t(line) * 224);
      ASSERT_EQ(frame.Border[std::size_t(line)], expected(sample)) << "frame " << f << ", line " << line;
    }
  }
  EXPECT_EQ(Timeline.BorderAt(lastEdge), White);
  EXPECT_EQ(Timeline.BorderAt(closingEdge - 1), White);
  EXPECT_EQ(Timeline.BorderAt(closingEdge), White);
}

// Each byte is stored when LD-8-BITS has timed its eighth bit, at the edge
// after that bit's low half: the end of the block's (n + 1)th byte, after the flag.
TEST_F(TimelineTest, BytesArriveInAddressOrderAsTheirLastBitEnds) {
  const std::size_t block = 5;
  const std::span<const uint64_t> ends = Timeline.ByteEnds();
  ASSERT_EQ(ends.size(), 6912u);
  const uint64_t blockStart = FirstHalf(block).Start;
  for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(6143), std::size_t(6911)}) {
    SCOPED_TRACE(n);
    const THalfPulse& lastLow = Halves[std::size_t(&FirstHalf(block) - Halves.data()) + 16 * (n + 1) + 15];
    EXPECT_FALSE(lastLow.High);
    EXPECT_EQ(ends[n], lastLow.End());
    EXPECT_EQ(Timeline.LoadedBytesAt(ends[n] - 1), n);
    EXPECT_EQ(Timeline.LoadedBytesAt(ends[n]), n + 1);
  }
  EXPECT_EQ(Timeline.LoadedBytesAt(blockStart), 0u);
  // By the end of the data block every byte of the screen is in place.
  EXPECT_EQ(Timeline.LoadedBytesAt(LastHalf(block).End()), 6912u);
  EXPECT_EQ(Timeline.Frame(Timeline.FrameCount() - 1).LoadedBytes, 6912u);
  EXPECT_EQ(Timeline.Frame(0).LoadedBytes, 0u);
}

// A frame counts the bytes in place when the display starts to read the
// screen, 64 lines into the frame.
TEST_F(TimelineTest, AFrameShowsTheBytesInPlaceAtItsFirstScreenLine) {
  const uint64_t arrival = Timeline.ByteEnds()[1000];
  const uint64_t frame = arrival * 3'500'000 / Hz / 69888;
  const uint64_t read = SampleAtState(frame * 69888 + 64 * 224);
  EXPECT_EQ(Timeline.Frame(frame).LoadedBytes, read >= arrival ? 1001u : 1000u);
  EXPECT_GE(Timeline.Frame(frame + 1).LoadedBytes, 1001u);
}

TEST(LoadingTimeline, FramesFollowTheClockAndFlashEverySixteen) {
  EXPECT_EQ(TLoadingTimeline::FrameAtUs(-5), 0u);
  EXPECT_EQ(TLoadingTimeline::FrameAtUs(19967), 0u);
  EXPECT_EQ(TLoadingTimeline::FrameAtUs(19968), 1u);  // 69,888 T-states at 3.5 MHz
  EXPECT_EQ(TLoadingTimeline::FrameAtUs(60'000'000), 3004u);
  const TLoadingTimeline timeline(test::FilledScreen(0), DefaultSpeccyName(), Hz);
  for (uint64_t frame : {0, 15, 32, 47}) EXPECT_FALSE(timeline.Frame(frame).FlashPhase) << frame;
  for (uint64_t frame : {16, 31, 48}) EXPECT_TRUE(timeline.Frame(frame).FlashPhase) << frame;
  // The signal lasts its sample count; the last frame holds its last sample.
  EXPECT_EQ(timeline.Samples(), ScreenSignalSamples(test::FilledScreen(0), DefaultSpeccyName(), Hz));
  const uint64_t last = timeline.FrameCount() - 1;
  EXPECT_LT(last * 69888 * Hz, timeline.Samples() * 3'500'000);
  EXPECT_GE((last + 1) * 69888 * Hz, timeline.Samples() * 3'500'000);
}

TEST(LoadingTimeline, AShortScreenLoadsWhatIsSent) {
  const TLoadingTimeline empty(std::vector<uint8_t>{}, DefaultSpeccyName(), Hz);
  EXPECT_TRUE(empty.ByteEnds().empty());
  EXPECT_EQ(empty.Frame(empty.FrameCount()).LoadedBytes, 0u);
  const TLoadingTimeline longer(test::RandomBytes(7000, 1), DefaultSpeccyName(), Hz);
  EXPECT_EQ(longer.ByteEnds().size(), 6912u);
}

}  // namespace
}  // namespace tessel
