#include "tape/screen_signal.h"

#include <gtest/gtest.h>

#include "screen/display_modes.h"
#include "tape_builder_fixture.h"
#include "tape_decoder_fixture.h"

namespace tessel {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A block as it comes off the signal: flag, data and checksum, as on a tape
// but without the length word.
std::vector<uint8_t> SignalBlock(uint8_t flag, std::span<const uint8_t> data) {
  auto bytes = test::TTapeBuilder().Block(flag, data).Bytes;
  bytes.erase(bytes.begin(), bytes.begin() + 2);
  return bytes;
}

std::vector<uint8_t> HeaderBlockFor(const std::string& name) { return SignalBlock(0, test::HeaderData(3, name)); }

std::vector<uint8_t> DataBlockFor(const std::vector<uint8_t>& screen) { return SignalBlock(255, screen); }

TEST(ScreenSignal, AllZeroScreenFigures) {
  const auto audio = ScreenSignal(test::FilledScreen(0), DefaultSpeccyName());
  const auto& b = audio.Bytes();
  EXPECT_EQ(b.size(), 1514968u);
  EXPECT_EQ(Le32(b, 40), 1514924u);
  EXPECT_EQ((b.size() - 44) / 2, 757462u);
  EXPECT_EQ(Le32(b, 4), 1514960u);
  EXPECT_EQ(audio.us(), 36227044u);
  EXPECT_EQ(audio.Position(), b.size());
}

TEST(ScreenSignal, DecodesBackToBothBlocks) {
  const auto screen = test::RandomScreen(20261216);
  struct TCase {
    uint8_t bits;
    uint16_t hz;
  } cases[] = {{16, 22050}, {8, 44100}, {16, 44100}, {8, 22050}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.bits) << " bits, " << c.hz << " Hz");
    const auto audio = ScreenSignal(screen, SpeccyName("LOGO"), c.bits, c.hz);
    const auto decoded = test::DecodeWav(audio.Bytes());
    ASSERT_EQ(decoded.Error, "");
    EXPECT_EQ(decoded.SampleRate, c.hz);
    EXPECT_EQ(decoded.BitsPerSample, c.bits);
    ASSERT_EQ(decoded.Blocks.size(), 2u);
    EXPECT_EQ(decoded.Blocks[0].Bytes, HeaderBlockFor("LOGO"));
    EXPECT_EQ(decoded.Blocks[1].Bytes, DataBlockFor(screen));
    for (const auto& block : decoded.Blocks) {
      EXPECT_TRUE(block.ChecksumOk());
      EXPECT_EQ(block.LeftoverBits, 0);
    }
  }
}

// The fewest-bits screen goes to tape by the same road as every mode: the
// loader reads back its bytes, and the fewer set bits make the signal shorter.
TEST(ScreenSignal, FewestBitsScreenDecodesBackWithItsChecksums) {
  const auto screen = test::RandomScreen(1982);
  const auto fewest = DeriveMode(screen, FewestBitsMode);
  ASSERT_NE(fewest, screen);
  const auto audio = ScreenSignal(fewest, SpeccyName("FEWEST"));
  const auto decoded = test::DecodeWav(audio.Bytes());
  ASSERT_EQ(decoded.Error, "");
  ASSERT_EQ(decoded.Blocks.size(), 2u);
  EXPECT_EQ(decoded.Blocks[0].Bytes, HeaderBlockFor("FEWEST"));
  EXPECT_EQ(decoded.Blocks[1].Bytes, DataBlockFor(fewest));
  for (const auto& block : decoded.Blocks) EXPECT_TRUE(block.ChecksumOk());
  EXPECT_LT(audio.us(), ScreenSignal(screen, SpeccyName("FEWEST")).us());
}

// The same composition without the closing half-pulse: the last bit of each
// block has no edge after its low half, so a loader that times bits between
// edges cannot read it. This is what the tail is for.
TEST(ScreenSignal, WithoutTheTailTheLastBitIsLost) {
  const auto screen = test::RandomScreen(7);
  TWaveAudio a(16, 22050, 1);
  TWaveAudio::THeader h;
  h.BlockType = 3;
  h.Name = DefaultSpeccyName();
  h.Length = 6912;
  h.StartAddr = 16384;
  a.AddLeader(5000);
  a.Add(h);
  a.AddSilence(1000);
  a.AddLeader(2000);
  a.Add(255, screen);
  a.AddSilence(1000);
  a.Close();
  const auto decoded = test::DecodeWav(a.Bytes());
  ASSERT_EQ(decoded.Blocks.size(), 2u);
  EXPECT_EQ(decoded.Blocks[0].Bytes.size(), 18u);
  EXPECT_EQ(decoded.Blocks[0].LeftoverBits, 7);
  EXPECT_EQ(decoded.Blocks[1].Bytes.size(), 6913u);
  EXPECT_EQ(decoded.Blocks[1].LeftoverBits, 7);
  EXPECT_FALSE(decoded.Blocks[1].ChecksumOk());
}

TEST(ScreenSignal, EightBitGapsAreSilentAtTheMidpoint) {
  const auto audio = ScreenSignal(test::FilledScreen(0), DefaultSpeccyName(), 8, 44100);
  const auto& b = audio.Bytes();
  // The last second is silence: 44100 samples of 128 after the data block's tail.
  ASSERT_GT(b.size(), 44u + 44100);
  EXPECT_TRUE(std::all_of(b.end() - 44100, b.end(), [](uint8_t v) { return v == 128; }));
  EXPECT_EQ(*(b.end() - 44101), 255);  // the tail, high
  const auto quiet = std::count(b.begin() + 44, b.end(), uint8_t{128});
  EXPECT_EQ(quiet, 2 * 44100);
}

TEST(ScreenSignal, HeaderPromisesAScreenWhateverTheDataLength) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> data;
    std::vector<uint8_t> sent;
  } cases[] = {
      // A screen file may be longer than a screen; the ROM would take the
      // 6913th byte as the checksum, so only the screen goes out.
      {"7000 bytes", test::RandomBytes(7000, 3), test::RandomBytes(6912, 3)},
      {"no data", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = test::DecodeWav(ScreenSignal(c.data, SpeccyName("A")).Bytes());
    ASSERT_EQ(decoded.Blocks.size(), 2u);
    EXPECT_EQ(decoded.Blocks[0].Bytes, HeaderBlockFor("A"));
    EXPECT_EQ(decoded.Blocks[1].Bytes, DataBlockFor(c.sent));
  }
}

TEST(ScreenSignal, SavedFileEqualsTheImage) {
  test::TTempDir dir;
  const auto audio = ScreenSignal(test::RandomScreen(9), SpeccyName("PIC"));
  audio.SaveToFile(dir / "PIC.wav");
  const auto onDisk = test::ReadFile(dir / "PIC.wav");
  EXPECT_EQ(onDisk, audio.Bytes());
  EXPECT_EQ(test::DecodeWav(onDisk).Blocks.size(), 2u);
}

// The play time shown before anything is played must be the time the samples
// take, not the nominal Length: for every rate, screen and name, the count
// agrees with the signal actually made, to the sample.
TEST(ScreenSignal, SampleCountWithoutBuildingAgreesWithTheSignal) {
  const std::vector<uint8_t> screens[] = {
      test::FilledScreen(0), test::FilledScreen(0xFF), test::RandomScreen(55), test::RandomBytes(7000, 4), {}};
  const char* names[] = {"SCREEN$", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", "A"};
  for (uint16_t hz : {uint16_t(22050), uint16_t(44100), uint16_t(11025), uint16_t(48000), uint16_t(8000)})
    for (const auto& screen : screens)
      for (const char* name : names) {
        SCOPED_TRACE(testing::Message() << hz << " Hz, " << screen.size() << " bytes, " << name);
        const auto audio = ScreenSignal(screen, SpeccyName(name), 8, hz);
        EXPECT_EQ(ScreenSignalSamples(screen, SpeccyName(name), hz), audio.Header.DataSize);
      }
}

// What `wav` writes as the sound is made: the same bytes as the whole image,
// header sizes included, for every depth and rate.
TEST(ScreenSignal, StreamedSignalIsTheWholeImage) {
  const std::vector<uint8_t> screens[] = {test::FilledScreen(0xFF), test::RandomScreen(21), test::RandomBytes(100, 3)};
  for (uint8_t bits : {uint8_t(8), uint8_t(16)})
    for (uint16_t hz : {uint16_t(8000), uint16_t(22050), uint16_t(48000)})
      for (const auto& screen : screens) {
        SCOPED_TRACE(testing::Message() << int(bits) << " bits, " << hz << " Hz, " << screen.size() << " bytes");
        std::vector<uint8_t> joined;
        int pieces = 0;
        StreamScreenSignal(screen, SpeccyName("PIC"), bits, hz, [&](std::span<const uint8_t> piece) {
          joined.insert(joined.end(), piece.begin(), piece.end());
          ++pieces;
        });
        EXPECT_EQ(joined, ScreenSignal(screen, SpeccyName("PIC"), bits, hz).Bytes());
        EXPECT_GE(pieces, int(joined.size() / (64 * 1024)));  // never held whole
      }
}

}  // namespace
}  // namespace tessel
