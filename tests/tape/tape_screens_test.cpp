#include "tape/tape_screens.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tape_builder_fixture.h"

namespace tessel {
namespace {

using test::TTapeBuilder;

std::string Text(const TSpeccyName& name) { return std::string(name.begin(), name.end()); }

TEST(TapeScreens, DefaultNameIsScreenDollarPadded) { EXPECT_EQ(Text(DefaultSpeccyName()), "SCREEN$   "); }

TEST(TapeScreens, SpeccyNamePadsAndCuts) {
  EXPECT_EQ(Text(SpeccyName("LOGO")), "LOGO      ");
  EXPECT_EQ(Text(SpeccyName("")), "          ");
  EXPECT_EQ(Text(SpeccyName("ABCDEFGHIJKLM")), "ABCDEFGHIJ");
}

TEST(TapeScreens, SpeccyNameTextIsLatin1AsUtf8WithSpaces) {
  TSpeccyName name = SpeccyName("caf");
  name[3] = 0xE9;
  name[4] = 0x7F;
  EXPECT_EQ(SpeccyNameText(name), "caf\u00E9\x7F     ");
  EXPECT_EQ(SpeccyNameText(DefaultSpeccyName()), "SCREEN$   ");
}

TEST(TapeScreens, DisplayNameFromFile) {
  struct TCase {
    std::string path;
    std::string name;
  } cases[] = {
      {"/home/u/game.scr", "game      "},
      {"/pics/Spring Morning Sky.scr", "Spring Mor"},
      {"a~b.scr", "ab        "},
      {"/x/B\u00E4r \u65E5\u672C.scr", "Br        "},  // UTF-8 bytes all skipped
      {"tab\there.scr", "tabhere   "},
      {"noextension", "noextensio"},
      {"/dir.with.dots/name", "name      "},
      {"archive.tar.gz", "archive.ta"},
      {"/x/.scr", "          "},
      {"/x/{}|}.scr", "{}|}      "},  // 123..125 are kept, 126 is not
      {"", "          "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(DisplayNameFromFile(c.path)), c.name) << c.path;
  }
}

TEST(TapeScreens, ScreenAndCodeHeaderRules) {
  struct TCase {
    const char* what;
    uint8_t flag;
    std::vector<uint8_t> data;
    bool screen;
    bool code;
  } cases[] = {
      {"screen with flag 255", 255, test::FilledScreen(0), true, false},
      {"screen with flag 0", 0, test::FilledScreen(0), true, false},
      {"6913 bytes", 255, std::vector<uint8_t>(6913), false, false},
      {"code header", 0, test::HeaderData(3, "x"), false, true},
      {"program header", 0, test::HeaderData(0, "x"), false, false},
      {"code header bytes with flag 255", 255, test::HeaderData(3, "x"), false, false},
      {"18 bytes starting with 3", 0, std::vector<uint8_t>(18, 3), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TAP tape(TTapeBuilder().Block(c.flag, c.data).Bytes);
    ASSERT_EQ(tape.Count(), 1u);
    EXPECT_EQ(IsScreenBlock(*tape.GetBlock(1)), c.screen);
    EXPECT_EQ(IsCodeHeader(*tape.GetBlock(1)), c.code);
  }
}

TEST(TapeScreens, ScreenBlocksInTapeOrder) {
  const auto bytes = TTapeBuilder()
                         .Header(0, "loader")
                         .Data(test::RandomBytes(300, 1))
                         .Block(0, test::FilledScreen(1))
                         .CodeHeader("two")
                         .Data(test::FilledScreen(2))
                         .Data(std::vector<uint8_t>(6911))
                         .Bytes;
  TAP tape(bytes);
  const auto screens = ScreenBlocks(tape);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], tape.GetBlock(3));
  EXPECT_EQ(screens[1], tape.GetBlock(5));
  EXPECT_TRUE(ScreenBlocks(TAP(TTapeBuilder().CodeHeader("x").Bytes)).empty());
}

// Each tape names the blocks to pick by index; the expected name follows.
TEST(TapeScreens, TapeNameWalk) {
  const auto a = test::FilledScreen(0xAA), b = test::FilledScreen(0xBB);
  struct TCase {
    const char* what;
    std::vector<uint8_t> tape;
    int pick;
    std::string name;
  } cases[] = {
      {"code header right before", TTapeBuilder().CodeHeader("LOGO").Data(a).Bytes, 2, "LOGO      "},
      {"screen first", TTapeBuilder().Data(a).CodeHeader("LATE").Data(b).Bytes, 1, "SCREEN$   "},
      {"loader, named screen, more code",
       TTapeBuilder()
           .Header(0, "run")
           .Data(test::RandomBytes(50, 3))
           .CodeHeader("title")
           .Data(a)
           .CodeHeader("code")
           .Data(test::RandomBytes(900, 4))
           .Bytes,
       4, "title     "},
      {"program header right before", TTapeBuilder().Header(0, "prog").Data(a).Bytes, 2, "SCREEN$   "},
      {"array header right before", TTapeBuilder().Header(1, "arr").Data(a).Bytes, 2, "SCREEN$   "},
      {"other data between", TTapeBuilder().CodeHeader("far").Data(test::RandomBytes(5, 5)).Data(a).Bytes, 3,
       "SCREEN$   "},
      {"second of two different screens", TTapeBuilder().CodeHeader("one").Data(a).CodeHeader("two").Data(b).Bytes, 4,
       "two       "},
      {"first of two different screens", TTapeBuilder().CodeHeader("one").Data(a).CodeHeader("two").Data(b).Bytes, 2,
       "one       "},
      {"second of two equal screens", TTapeBuilder().CodeHeader("one").Data(a).CodeHeader("two").Data(a).Bytes, 4,
       "one       "},
      {"screen with flag 0 after its header", TTapeBuilder().CodeHeader("zero").Block(0, a).Bytes, 2, "zero      "},
      {"name with all ten characters", TTapeBuilder().CodeHeader("ABCDEFGHIJ").Data(a).Bytes, 2, "ABCDEFGHIJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TAP tape(c.tape);
    ASSERT_NE(tape.GetBlock(c.pick), nullptr);
    EXPECT_EQ(Text(TapeNameFor(tape, *tape.GetBlock(c.pick))), c.name);
    // The one pass over the tape names every screen as the walk does.
    const std::vector<TTapeScreen> screens = TapeScreens(tape);
    const auto found =
        std::find_if(screens.begin(), screens.end(), [&](const TTapeScreen& s) { return s.Index == c.pick; });
    ASSERT_NE(found, screens.end());
    EXPECT_EQ(found->Block, tape.GetBlock(c.pick));
    EXPECT_EQ(Text(found->Name), c.name);
    EXPECT_EQ(screens.size(), ScreenBlocks(tape).size());
  }
}

TEST(TapeScreens, ABlockNotOnTheTapeGetsTheDefaultName) {
  TAP tape(TTapeBuilder().CodeHeader("LOGO").Data(test::FilledScreen(1)).Bytes);
  TDataBlock stranger;
  stranger.Bytes = test::FilledScreen(2);
  EXPECT_EQ(Text(TapeNameFor(tape, stranger)), "SCREEN$   ");
}

}  // namespace
}  // namespace tessel
