// wav: the file is the screen's tape signal, named as the window names it.

#include "cli/cli_fixture.h"
#include "screen/display_modes.h"
#include "tape/exact_signal.h"
#include "tape/screen_signal.h"

namespace tessel::test {
namespace {

uint32_t Le32(const Bytes& b, std::size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TSpeccyName NameOf(std::string_view bytes) { return SpeccyName(bytes); }

struct TWavCase {
  std::string File;                // "screen.scr", "Spring Morning~Sky.scr" or "game.tap"
  std::vector<std::string> Extra;  // further options
  int Mode;
  std::string ExpectedName;  // 10 Latin-1 bytes
  uint8_t Bits;
  uint16_t Rate;
};

void PrintTo(const TWavCase& c, std::ostream* os) {
  *os << c.File << " mode " << c.Mode << " " << int(c.Bits) << " bits " << c.Rate << " Hz";
  for (const auto& e : c.Extra) *os << " " << e;
}

class WavTest : public TCliTest, public ::testing::WithParamInterface<TWavCase> {};

TEST_P(WavTest, FileEqualsTheScreensSignal) {
  const auto& c = GetParam();
  Bytes screen = PatternScreen(41, true);
  Bytes other = PatternScreen(42, false);
  if (c.File == "game.tap")
    Write(c.File, Concat({TapBlock(0, CodeHeader("LOGO")), TapBlock(255, screen), TapBlock(0, CodeHeader("NEXT")),
                          TapBlock(255, other)}));
  else
    Write(c.File, screen);
  std::vector<std::string> args = {"wav", c.File, "-o", "out.wav", "--mode", std::to_string(c.Mode)};
  args.insert(args.end(), c.Extra.begin(), c.Extra.end());
  TRunResult r = Run(args);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  Bytes wav = Read("out.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(Le32(wav, 24), c.Rate);
  EXPECT_EQ(wav[34], c.Bits);
  TWaveAudio expected = ScreenSignal(DeriveMode(screen, c.Mode), NameOf(c.ExpectedName), c.Bits, c.Rate);
  EXPECT_TRUE(wav == expected.Bytes()) << "the signal differs (" << wav.size() << " vs " << expected.Bytes().size()
                                       << " bytes)";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavTest,
    ::testing::Values(TWavCase{"screen.scr", {}, 1, "screen    ", 16, 22050},
                      // Characters outside 32..125 are skipped, and only 10 are kept.
                      TWavCase{"Spring Morning~Sky.scr", {}, 2, "Spring Mor", 16, 22050},
                      TWavCase{"game.tap", {"--block", "2"}, 3, "LOGO      ", 16, 22050},
                      TWavCase{"game.tap",
                               {"--block", "2", "--name", "Caf\xC3\xA9", "--rate", "44100", "--bits", "8"},
                               4,
                               "Caf\xE9      ",
                               8,
                               44100},
                      TWavCase{"screen.scr", {"--name", "", "--rate", "8000"}, 5, "          ", 16, 8000},
                      TWavCase{"screen.scr", {"--name", "0123456789", "--rate", "65535"}, 8, "0123456789", 16, 65535},
                      TWavCase{"game.tap", {"--block", "2"}, 9, "LOGO      ", 16, 22050},
                      TWavCase{"screen.scr", {"--bits", "8"}, 10, "screen    ", 8, 22050}));

// --timing exact writes the signal with the rounding carried from pulse to
// pulse; rounded, the default, the one the window plays. A screen lasts the same
// at every rate only with exact timing.
TEST_F(TCliTest, TimingExactWritesTheCarriedSignalAndSpecTheDefault) {
  const Bytes screen = PatternScreen(43, true);
  Write("pic.scr", screen);
  std::vector<uint64_t> samples;
  for (const char* rate : {"22050", "44100"}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(Run({"wav", "pic.scr", "-o", "exact.wav", "--rate", rate, "--timing", "exact"}).ExitCode, 0);
    Bytes expected;
    StreamExactScreenSignal(
        screen, NameOf("pic       "), 16, uint16_t(std::stoi(rate)),
        [&](std::span<const uint8_t> piece) { expected.insert(expected.end(), piece.begin(), piece.end()); });
    const Bytes exact = Read("exact.wav");
    EXPECT_TRUE(exact == expected) << exact.size() << " vs " << expected.size() << " bytes";
    samples.push_back(Le32(exact, 40) / 2);
    ASSERT_EQ(Run({"wav", "pic.scr", "-o", "rounded.wav", "--rate", rate, "--timing", "rounded"}).ExitCode, 0);
    ASSERT_EQ(Run({"wav", "pic.scr", "-o", "default.wav", "--rate", rate}).ExitCode, 0);
    EXPECT_EQ(Read("rounded.wav"), Read("default.wav"));
  }
  EXPECT_LE(std::abs(int64_t(samples[1]) - 2 * int64_t(samples[0])), 2);
  const TRunResult bad = Run({"wav", "pic.scr", "-o", "bad.wav", "--timing", "fast"});
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_NE(bad.Err.find("--timing must be rounded or exact, not 'fast'"), std::string::npos) << bad.Err;
  EXPECT_FALSE(Exists("bad.wav"));
}

}  // namespace
}  // namespace tessel::test
