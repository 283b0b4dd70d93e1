// save: the mode written back into its own file, with the previous contents as .BAK.

#include "cli/cli_fixture.h"
#include "screen/display_modes.h"
#include "tape/tap_reader.h"

namespace tessel::test {
namespace {

class SaveTest : public TCliTest {};

TEST_F(SaveTest, TapeSaveChangesOnlyThatBlocksDataAndChecksum) {
  Bytes first = PatternScreen(51, false), second = PatternScreen(52, true);
  Bytes tape = Concat({TapBlock(0, CodeHeader("ONE")), TapBlock(255, first), TapBlock(0, CodeHeader("TWO")),
                       TapBlock(255, second), Bytes{0x01, 0x02, 0x03}});
  Write("game.tap", tape);
  TRunResult r = Run({"save", "game.tap", "--block", "4", "--mode", "3"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "");

  const std::size_t offset = 21 + 6916 + 21 + 3;  // data of block 4
  Bytes derived = DeriveMode(second, 3);
  ASSERT_NE(derived, second);
  uint8_t checksum = 255;
  for (uint8_t b : derived) checksum ^= b;
  Bytes expected = tape;
  std::copy(derived.begin(), derived.end(), expected.begin() + long(offset));
  expected[offset + 6912] = checksum;
  EXPECT_EQ(Read("game.tap"), expected);
  EXPECT_EQ(Read("game.BAK"), tape);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"game.BAK", "game.tap"}));
  TAP reread(Path("game.tap"));
  EXPECT_EQ(reread.Count(), 4u);
}

TEST_F(SaveTest, ScreenFileSaveWritesAllItsBytesInTheMode) {
  Bytes longer = PatternScreen(53, false);
  longer.resize(7000, 0x3C);
  Write("pic.scr", longer);
  ASSERT_EQ(Run({"save", "pic.scr", "--mode", "4"}).ExitCode, 0);
  EXPECT_EQ(Read("pic.scr"), InvertScreen(longer));
  EXPECT_EQ(Read("pic.BAK"), longer);
  // A second save keeps one backup generation: the result of the first.
  ASSERT_EQ(Run({"save", "pic.scr", "--mode", "6"}).ExitCode, 0);
  EXPECT_EQ(Read("pic.BAK"), InvertScreen(longer));
  EXPECT_EQ(Read("pic.scr"), DeriveMode(InvertScreen(longer), 6));
}

TEST_F(SaveTest, OriginalModeOnATapeLeavesItsBytesAlone) {
  Bytes tape = Concat({TapBlock(0, CodeHeader("ONE")), TapBlock(255, PatternScreen(54, true))});
  Write("game.tap", tape);
  ASSERT_EQ(Run({"save", "game.tap"}).ExitCode, 0);
  EXPECT_EQ(Read("game.tap"), tape);
  EXPECT_EQ(Read("game.BAK"), tape);
}

TEST_F(SaveTest, FailedChoiceLeavesTheFileAndMakesNoBackup) {
  Bytes tape = Concat({TapBlock(255, PatternScreen(55, false)), TapBlock(255, PatternScreen(56, false))});
  Write("game.tap", tape);
  for (std::vector<std::string> args : {std::vector<std::string>{"save", "game.tap", "--mode", "2"},
                                        {"save", "game.tap", "--block", "3", "--mode", "2"}}) {
    EXPECT_EQ(Run(args).ExitCode, 1);
    EXPECT_EQ(Read("game.tap"), tape);
    EXPECT_EQ(Listing(), std::vector<std::string>{"game.tap"});
  }
}

}  // namespace
}  // namespace tessel::test
