// save: the mode written back into its own file, with the previous contents as FILE.BAK.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
  EXPECT_EQ(Read("game.tap.BAK"), tape);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"game.tap", "game.tap.BAK"}));
  TAP reread(Path("game.tap"));
  EXPECT_EQ(reread.Count(), 4u);
}

TEST_F(SaveTest, ScreenFileSaveWritesAllItsBytesInTheMode) {
  Bytes longer = PatternScreen(53, false);
  longer.resize(7000, 0x3C);
  Write("pic.scr", longer);
  ASSERT_EQ(Run({"save", "pic.scr", "--mode", "4"}).ExitCode, 0);
  EXPECT_EQ(Read("pic.scr"), InvertScreen(longer));
  EXPECT_EQ(Read("pic.scr.BAK"), longer);
  // A second save keeps one backup generation: the result of the first.
  ASSERT_EQ(Run({"save", "pic.scr", "--mode", "6"}).ExitCode, 0);
  EXPECT_EQ(Read("pic.scr.BAK"), InvertScreen(longer));
  EXPECT_EQ(Read("pic.scr"), DeriveMode(InvertScreen(longer), 6));
}

TEST_F(SaveTest, OriginalModeOnATapeLeavesItsBytesAlone) {
  Bytes tape = Concat({TapBlock(0, CodeHeader("ONE")), TapBlock(255, PatternScreen(54, true))});
  Write("game.tap", tape);
  ASSERT_EQ(Run({"save", "game.tap"}).ExitCode, 0);
  EXPECT_EQ(Read("game.tap"), tape);
  EXPECT_EQ(Read("game.tap.BAK"), tape);
}

// game.scr and game.tap in one folder keep a backup each; an old-style
// game.BAK from an earlier version is left as it is.
TEST_F(SaveTest, ScreenAndTapeOfOneNameKeepTheirOwnBackups) {
  const Bytes screen = PatternScreen(57, false), oldStyle = {1, 2, 3};
  const Bytes tape = Concat({TapBlock(0, CodeHeader("ONE")), TapBlock(255, PatternScreen(58, false))});
  Write("game.scr", screen);
  Write("game.tap", tape);
  Write("game.BAK", oldStyle);
  ASSERT_EQ(Run({"save", "game.scr", "--mode", "4"}).ExitCode, 0);
  ASSERT_EQ(Run({"save", "game.tap", "--mode", "4"}).ExitCode, 0);
  EXPECT_EQ(Read("game.scr.BAK"), screen);
  EXPECT_EQ(Read("game.tap.BAK"), tape);
  EXPECT_EQ(Read("game.BAK"), oldStyle);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"game.BAK", "game.scr", "game.scr.BAK", "game.tap", "game.tap.BAK"}));
}

// Another program holds the save lock on the file: the save stops at once.
TEST_F(SaveTest, FileBeingSavedByAnotherProgramIsLeftAlone) {
  const Bytes screen = PatternScreen(59, false);
  Write("pic.scr", screen);
  const int held = ::open(Path("pic.scr").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  TRunResult r = Run({"save", "pic.scr", "--mode", "4"});
  ::close(held);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("pic.scr"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("is being saved by another program"), std::string::npos) << r.Err;
  EXPECT_EQ(Read("pic.scr"), screen);
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.scr"});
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
