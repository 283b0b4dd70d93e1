#include "tape/tape_signal.h"

#include <gtest/gtest.h>

#include "tape_builder_fixture.h"
#include "tape_decoder_fixture.h"

namespace tessel {
namespace {

// Samples added since `from` (a byte position past the header), for one-channel files.
uint64_t SamplesSince(const TWaveAudio& a, uint64_t from) { return (a.Size() - from) / (a.Header.BitsPerSample / 8); }

// The run lengths of the 16-bit samples after `from`, as (value, count) pairs.
std::vector<std::pair<int, int>> Runs16(const TWaveAudio& a, uint64_t from) {
  std::vector<std::pair<int, int>> runs;
  const auto& b = a.Bytes();
  for (uint64_t i = from; i + 1 < b.size(); i += 2) {
    const int v = static_cast<int16_t>(b[i] | (b[i + 1] << 8));
    if (runs.empty() || runs.back().first != v) runs.push_back({v, 0});
    ++runs.back().second;
  }
  return runs;
}

TEST(TapeSignal, LeaderSizes) {
  struct TCase {
    uint32_t ms;
    uint64_t samples;
    uint32_t us;
  } cases[] = {
      {5000, 112905, 5016210},                      // 4032 cycles
      {2000, 45173, 1613 * 1244 + 402},             // 1613 cycles
      {15000, 12094 * 28 + 9, 12094 * 1244 + 402},  // 12094.5 cycles: half to even
      {1, 28 + 9, 1244 + 402},                      // 0.8063 cycles round to 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    TWaveAudio a(16, 22050, 1);
    a.AddLeader(c.ms);
    EXPECT_EQ(SamplesSince(a, 44), c.samples);
    EXPECT_EQ(a.us(), c.us);
  }
}

TEST(TapeSignal, LeaderEndsWithSyncHighThenLow) {
  TWaveAudio a(16, 22050, 1);
  a.AddLeader(2000);
  const auto runs = Runs16(a, 44);
  ASSERT_EQ(runs.size(), 2u * 1613 + 2);
  EXPECT_EQ(runs[0], std::make_pair(32767, 14));
  EXPECT_EQ(runs[1], std::make_pair(-32768, 14));
  EXPECT_EQ(runs[runs.size() - 2], std::make_pair(32767, 4));
  EXPECT_EQ(runs.back(), std::make_pair(-32768, 5));
}

TEST(TapeSignal, ByteIsEightCyclesMostSignificantFirst) {
  TWaveAudio a(16, 22050, 1);
  a.AddByte(128);
  EXPECT_EQ(SamplesSince(a, 44), 92u);
  EXPECT_EQ(a.us(), 4410u);
  auto runs = Runs16(a, 44);
  ASSERT_EQ(runs.size(), 16u);
  EXPECT_EQ(runs[0], std::make_pair(32767, 11));
  EXPECT_EQ(runs[1], std::make_pair(-32768, 11));
  for (std::size_t i = 2; i < 16; ++i) EXPECT_EQ(runs[i].second, 5) << i;
  const std::vector<uint8_t> levels = {0xFF, 0x7F};
  EXPECT_TRUE(std::equal(levels.begin(), levels.end(), a.Bytes().begin() + 44));
}

TEST(TapeSignal, EmptyBlockIsFlagTwice) {
  TWaveAudio a(16, 22050, 1);
  a.Add(uint8_t{255}, std::span<const uint8_t>());
  EXPECT_EQ(SamplesSince(a, 44), 352u);
  EXPECT_EQ(a.us(), 16u * 980);
}

TEST(TapeSignal, SilenceIsTheMidpoint) {
  TWaveAudio wide(16, 22050, 1);
  wide.AddSilence(1000);
  EXPECT_EQ(wide.Size() - 44, 44100u);
  EXPECT_EQ(wide.us(), 1000000u);
  EXPECT_TRUE(std::all_of(wide.Bytes().begin() + 44, wide.Bytes().end(), [](uint8_t b) { return b == 0; }));

  // Unsigned 8-bit samples sit at 128 when quiet; 0 would be the low level.
  TWaveAudio narrow(8, 44100, 1);
  narrow.AddSilence(1000);
  EXPECT_EQ(narrow.Size() - 44, 44100u);
  EXPECT_TRUE(std::all_of(narrow.Bytes().begin() + 44, narrow.Bytes().end(), [](uint8_t b) { return b == 128; }));
}

TEST(TapeSignal, EightBitLevels) {
  TWaveAudio a(8, 22050, 1);
  a.Add(uint32_t{622});
  std::vector<uint8_t> expected(14, 255);
  expected.insert(expected.end(), 14, 0);
  EXPECT_EQ(std::vector<uint8_t>(a.Bytes().begin() + 44, a.Bytes().end()), expected);
}

TEST(TapeSignal, EveryChannelCarriesTheSignal) {
  TWaveAudio a(16, 22050, 2);
  a.Add(uint32_t{245});
  a.AddSilence(10);
  const std::vector<uint8_t> high = {0xFF, 0x7F, 0xFF, 0x7F}, low = {0x00, 0x80, 0x00, 0x80};
  ASSERT_EQ(a.Size(), 44u + (5 + 5 + 220) * 4);
  EXPECT_TRUE(std::equal(high.begin(), high.end(), a.Bytes().begin() + 44 + 4 * 4));
  EXPECT_TRUE(std::equal(low.begin(), low.end(), a.Bytes().begin() + 44 + 5 * 4));
}

TEST(TapeSignal, OtherWidthsWriteNoPulsesButKeepTime) {
  TWaveAudio a(24, 22050, 1);
  a.AddLeader(2000);
  a.AddByte(0xFF);
  EXPECT_EQ(a.Size(), 44u);
  EXPECT_EQ(a.us(), 1613u * 1244 + 402 + 8 * 980);
  a.AddSilence(10);
  EXPECT_EQ(a.Size(), 44u + 220 * 3);
}

// Every figure is rounded half to even on extended precision: these inputs
// land exactly on a half (or, in double precision, on the other side of it).
TEST(TapeSignal, RoundingOfTStatesAndSamples) {
  struct TCase {
    uint32_t states;
    uint32_t halfUs;
  } cases[] = {{2168, 622},   {667, 191},   {735, 211},     {855, 245},    {1710, 490},
               {15000, 4300}, {5000, 1434}, {55000, 15769}, {95000, 27237}};
  for (const auto& c : cases) {
    TWaveAudio a(16, 22050, 1);
    a.AddT(c.states);
    EXPECT_EQ(a.us(), 2 * c.halfUs) << c.states;
  }
  struct TRate {
    uint16_t hz;
    uint32_t us;
    uint32_t ms;
    uint64_t samples;  // per half, and of the silence
  } rates[] = {{22050, 10000, 10, 220}, {11025, 20000, 20, 220}, {44100, 5000, 5, 220},
               {22050, 622, 0, 14},     {44100, 622, 0, 27},     {48000, 245, 0, 12}};
  for (const auto& r : rates) {
    SCOPED_TRACE(testing::Message() << r.hz << " Hz, " << r.us << " µs");
    TWaveAudio a(8, r.hz, 1);
    a.Add(r.us);
    EXPECT_EQ(a.Size() - 44, 2 * r.samples);
    if (r.ms == 0) continue;
    TWaveAudio s(8, r.hz, 1);
    s.AddSilence(r.ms);
    EXPECT_EQ(s.Size() - 44, r.samples);
  }
}

TEST(TapeSignal, PulsesCacheFullCycles) {
  TWaveAudio a(16, 22050, 1);
  EXPECT_EQ(a.Pulses, nullptr);
  a.Add(uint32_t{622});
  const std::vector<uint8_t> first(a.Bytes().begin() + 44, a.Bytes().end());
  a.Add(uint32_t{622});
  EXPECT_EQ(std::vector<uint8_t>(a.Bytes().begin() + 44 + first.size(), a.Bytes().end()), first);
  a.AddByte(0x81);
  a.AddT(667, 735);  // half pairs bypass the cache
  ASSERT_NE(a.Pulses, nullptr);
  EXPECT_EQ(*a.Pulses, (std::map<uint32_t, uint32_t>{{245, 5}, {490, 11}, {622, 14}}));
}

TEST(TapeSignal, LongHalvesAreWrittenInFull) {
  TWaveAudio a(16, 22050, 1);
  a.Add(uint32_t{2000000});  // 44100 samples, 88200 bytes a half
  const auto runs = Runs16(a, 44);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], std::make_pair(32767, 44100));
  EXPECT_EQ(runs[1], std::make_pair(-32768, 44100));
}

TEST(TapeSignal, TailIsOneMillisecondHigh) {
  TWaveAudio a(16, 22050, 1);
  a.AddTail();
  EXPECT_EQ(Runs16(a, 44), (std::vector<std::pair<int, int>>{{32767, 22}}));
  EXPECT_EQ(a.us(), 1000u);
}

TEST(TapeSignal, HeaderBlockBytes) {
  TWaveAudio a(16, 22050, 1);
  TWaveAudio::THeader h;
  h.BlockType = 3;
  const std::string name = "SCREEN$   ";
  std::copy(name.begin(), name.end(), h.Name.begin());
  h.Length = 6912;
  h.StartAddr = 16384;
  a.AddLeader(5000);
  a.Add(h);
  a.AddTail();
  a.Close();
  const auto decoded = test::DecodeWav(a.Bytes());
  ASSERT_EQ(decoded.Error, "");
  ASSERT_EQ(decoded.Blocks.size(), 1u);
  EXPECT_EQ(decoded.Blocks[0].Bytes, (std::vector<uint8_t>{0x00, 0x03, 0x53, 0x43, 0x52, 0x45, 0x45, 0x4E, 0x24, 0x20,
                                                           0x20, 0x20, 0x00, 0x1B, 0x00, 0x40, 0x00, 0x00, 0x50}));
  EXPECT_EQ(decoded.Blocks[0].LeftoverBits, 0);
}

TEST(TapeSignal, ClearedHeaderIsZerosWithASpaceName) {
  TWaveAudio a(16, 22050, 1);
  a.AddLeader(1000);
  a.Add(TWaveAudio::THeader{});
  a.AddTail();
  a.Close();
  const auto decoded = test::DecodeWav(a.Bytes());
  ASSERT_EQ(decoded.Blocks.size(), 1u);
  std::vector<uint8_t> expected(19, 0);
  std::fill(expected.begin() + 2, expected.begin() + 12, ' ');
  expected[18] = 0;  // ten spaces xor to 0
  EXPECT_EQ(decoded.Blocks[0].Bytes, expected);
}

}  // namespace
}  // namespace tessel
