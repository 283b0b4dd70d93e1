#include "tape/signal_pulses.h"

#include <gtest/gtest.h>

#include "tape_builder_fixture.h"

namespace tessel {
namespace {

int Sample16(const std::vector<uint8_t>& wav, uint64_t index) {
  return static_cast<int16_t>(wav[44 + 2 * index] | (wav[44 + 2 * index + 1] << 8));
}

// The pulse list is what the loading view follows, so it must be the sound
// itself: every half covers exactly the samples of its level, back to back,
// up to the last sample, at every rate.
TEST(SignalPulses, EveryHalfIsTheSoundToTheSample) {
  const std::vector<uint8_t> screens[] = {test::RandomScreen(15), test::FilledScreen(0xFF), {}};
  for (uint16_t hz : {uint16_t(22050), uint16_t(44100), uint16_t(8000)})
    for (const auto& screen : screens) {
      SCOPED_TRACE(testing::Message() << hz << " Hz, " << screen.size() << " bytes");
      const auto steps = ScreenSignalSteps(screen, SpeccyName("PULSES"));
      const auto halves = SignalPulses(steps, hz);
      const auto wav = ScreenSignal(screen, SpeccyName("PULSES"), 16, hz).Bytes();
      const uint64_t samples = (wav.size() - 44) / 2;
      uint64_t at = 0;
      for (const THalfPulse& h : halves) {
        ASSERT_EQ(h.Start, at);
        const int level = h.Kind == TPulseKind::Silence ? 0 : h.High ? 32767 : -32768;
        for (uint64_t s = h.Start; s < h.End(); ++s) ASSERT_EQ(Sample16(wav, s), level) << s;
        at = h.End();
      }
      EXPECT_EQ(at, samples);
      EXPECT_EQ(at, ScreenSignalSamples(screen, SpeccyName("PULSES"), hz));
    }
}

TEST(SignalPulses, BlocksAreFlagDataChecksumMostSignificantBitFirst) {
  TSignalStep block;
  block.Kind = TSignalStep::TKind::Block;
  block.Flag = 0x80;
  block.Data = {0x01};
  const auto halves = SignalPulses(std::span(&block, 1), 22050);
  ASSERT_EQ(halves.size(), 3u * 16);
  // 0x80, then 0x01, then the checksum 0x81: a one bit is 11 samples a half, a zero 5.
  const int expected[] = {11, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 11, 11, 5, 5, 5, 5, 5, 5, 11};
  for (std::size_t bit = 0; bit < 24; ++bit) {
    EXPECT_EQ(halves[2 * bit].Samples, uint32_t(expected[bit])) << bit;
    EXPECT_TRUE(halves[2 * bit].High);
    EXPECT_EQ(halves[2 * bit + 1].Samples, uint32_t(expected[bit]));
    EXPECT_FALSE(halves[2 * bit + 1].High);
    EXPECT_EQ(halves[2 * bit].Kind, TPulseKind::Bit);
  }
}

}  // namespace
}  // namespace tessel
