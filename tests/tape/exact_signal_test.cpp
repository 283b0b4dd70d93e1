#include "tape/exact_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tape/tape_decoder_fixture.h"
#include "tape_builder_fixture.h"

namespace tessel {
namespace {

constexpr uint64_t ClockHz = 3'500'000;

std::vector<uint8_t> Streamed(std::span<const uint8_t> screen, uint8_t bits, uint16_t hz) {
  std::vector<uint8_t> wav;
  StreamExactScreenSignal(screen, SpeccyName("EXACT"), bits, hz,
                          [&](std::span<const uint8_t> piece) { wav.insert(wav.end(), piece.begin(), piece.end()); });
  return wav;
}

// At the clock's own rate a sample is a T-state: the halves are the ROM's
// figures themselves, and every other rate puts each edge on the sample
// nearest that edge's T-state.
TEST(ExactSignal, EveryEdgeIsOnTheSampleNearestItsTime) {
  const std::vector<TSignalStep> steps = ScreenSignalSteps(test::RandomScreen(31), SpeccyName("EXACT"));
  const std::vector<THalfPulse> states = ExactSignalPulses(steps, ClockHz);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0].Samples, 2168u);
  const auto firstOf = [&](TPulseKind kind) {
    for (const THalfPulse& h : states)
      if (h.Kind == kind) return h.Samples;
    return 0u;
  };
  EXPECT_EQ(firstOf(TPulseKind::SyncHigh), 667u);
  EXPECT_EQ(firstOf(TPulseKind::SyncLow), 735u);
  EXPECT_EQ(firstOf(TPulseKind::Tail), 3500u);
  EXPECT_EQ(firstOf(TPulseKind::Silence), 3'500'000u);
  for (uint32_t hz : {8000u, 22050u, 44100u, 48000u, 65535u}) {
    SCOPED_TRACE(hz);
    const std::vector<THalfPulse> halves = ExactSignalPulses(steps, hz);
    ASSERT_EQ(halves.size(), states.size());
    for (std::size_t i = 0; i < halves.size(); ++i) {
      // |edge - T x hz / clock| <= 1/2, in whole numbers.
      const int64_t error = int64_t(2 * halves[i].End() * ClockHz) - int64_t(2 * states[i].End() * hz);
      ASSERT_LE(std::abs(error), int64_t(ClockHz)) << "half " << i;
      ASSERT_EQ(halves[i].Start, i == 0 ? 0 : halves[i - 1].End());
      ASSERT_EQ(halves[i].High, states[i].High);
    }
  }
}

// Every rate and depth: the same length within one sample, and a reader that
// times edges as the ROM does gets the header and the screen back whole.
TEST(ExactSignal, EveryRateAndDepthLastsAsLongAndLoads) {
  const std::vector<uint8_t> screen = test::RandomScreen(32);
  const std::vector<THalfPulse> states = ExactSignalPulses(ScreenSignalSteps(screen, SpeccyName("EXACT")), ClockHz);
  const double seconds = double(states.back().End()) / ClockHz;
  for (uint16_t hz : {uint16_t(22050), uint16_t(44100), uint16_t(48000)})
    for (uint8_t bits : {uint8_t(8), uint8_t(16)}) {
      SCOPED_TRACE(testing::Message() << hz << " Hz, " << int(bits) << " bits");
      const std::vector<uint8_t> wav = Streamed(screen, bits, hz);
      const uint64_t samples = (wav.size() - 44) / (bits / 8);
      EXPECT_NEAR(double(samples) / hz, seconds, 1.0 / hz);
      const test::TDecodedWav decoded = test::DecodeWav(wav);
      ASSERT_EQ(decoded.Error, "");
      ASSERT_EQ(decoded.Blocks.size(), 2u);
      EXPECT_TRUE(decoded.Blocks[0].ChecksumOk());
      EXPECT_EQ(decoded.Blocks[0].Bytes[1], 3);  // a code header
      ASSERT_EQ(decoded.Blocks[1].Bytes.size(), 6912u + 2);
      EXPECT_TRUE(std::equal(screen.begin(), screen.end(), decoded.Blocks[1].Bytes.begin() + 1));
      EXPECT_TRUE(decoded.Blocks[1].ChecksumOk());
      EXPECT_EQ(decoded.Blocks[1].LeftoverBits, 0);
    }
}

}  // namespace
}  // namespace tessel
