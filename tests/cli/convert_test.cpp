// convert and extract: screen data written out, and read back by info.

#include "cli/cli_fixture.h"
#include "screen/display_modes.h"

namespace tessel::test {
namespace {

class ConvertTest : public TCliTest {};

TEST_F(ConvertTest, EveryModeWritesTheDerivedDataAndInfoReadsItBack) {
  Bytes screen = PatternScreen(31, true);
  Write("pic.scr", screen);
  for (int mode = 1; mode <= ModeCount; ++mode) {
    std::string out = "mode" + std::to_string(mode) + ".scr";
    TRunResult r = Run({"convert", "pic.scr", "--mode", std::to_string(mode), "-o", out});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Read(out), DeriveMode(screen, mode)) << mode;
    TRunResult info = Run({"info", out});
    std::string line = BitCountLine(CountOneBits(DeriveMode(screen, mode)));
    EXPECT_NE(info.Out.find("mode 1 Original: " + line + "\n"), std::string::npos) << info.Out;
  }
}

TEST_F(ConvertTest, LongScreenFileKeepsItsBytesPast6912) {
  Bytes longer = PatternScreen(32, false);
  longer.resize(7000);
  for (std::size_t i = 6912; i < 7000; ++i) longer[i] = uint8_t(i);
  Write("long.scr", longer);
  ASSERT_EQ(Run({"convert", "long.scr", "--mode", "4", "-o", "out.scr"}).ExitCode, 0);
  Bytes out = Read("out.scr");
  ASSERT_EQ(out.size(), 7000u);
  EXPECT_EQ(out, DeriveMode(longer, 4));
  EXPECT_TRUE(std::equal(out.begin() + 6912, out.end(), longer.begin() + 6912));
}

TEST_F(ConvertTest, TapeBlockGivesIts6912Bytes) {
  Bytes screen = PatternScreen(33, false);
  Write("game.tap", Concat({TapBlock(0, CodeHeader("PIC")), TapBlock(255, screen), Bytes{0x42}}));
  ASSERT_EQ(Run({"convert", "game.tap", "--mode", "2", "-o", "out.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("out.scr"), DeriveMode(screen, 2));
}

TEST_F(ConvertTest, OutputReplacesAnExistingFileWhole) {
  Write("pic.scr", PatternScreen(34, false));
  Write("out.scr", Bytes(20000, 0x77));
  ASSERT_EQ(Run({"convert", "pic.scr", "-o", "out.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("out.scr"), Read("pic.scr"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.scr", "pic.scr"}));
}

TEST_F(ConvertTest, ExtractGivesTheBlocksBytesAndTheyLoadAsAScreen) {
  Bytes screen = PatternScreen(35, true);
  Write("game.tap", Concat({TapBlock(0, CodeHeader("PIC")), TapBlock(255, screen)}));
  ASSERT_EQ(Run({"extract", "game.tap", "-o", "pic.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("pic.scr"), screen);
  TRunResult fromTape = Run({"info", "game.tap", "--block", "2"});
  TRunResult fromFile = Run({"info", "pic.scr"});
  auto modes = [](const std::string& text) { return text.substr(text.find("  mode 1")); };
  EXPECT_EQ(modes(fromFile.Out), modes(fromTape.Out));
}

}  // namespace
}  // namespace tessel::test
