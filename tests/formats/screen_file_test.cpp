#include "formats/screen_file.h"

#include <gtest/gtest.h>

#include "formats/file_kind.h"
#include "formats_builder_fixture.h"
#include "tape/tape_builder_fixture.h"

namespace tessel {
namespace {

using test::FBytes;

FBytes Screen(uint8_t seed) { return test::RandomScreen(seed); }

FBytes Head(std::string_view text, std::size_t size) {
  FBytes bytes(text.begin(), text.end());
  bytes.resize(size, 0);
  return bytes;
}

TEST(FileKind, TheSignatureWinsWhereTheExtensionLies) {
  const FBytes tzx = Head("ZXTape!\x1A", 20), plus3 = Head("PLUS3DOS", 7040), zip = Head("PK\x03\x04", 100);
  const struct {
    const char* Name;
    FBytes Bytes;
    TFileKind Kind;
  } cases[] = {
      {"game.tap", tzx, TFileKind::Tzx},
      {"game.tap", FBytes(100), TFileKind::Tap},
      {"game.TZX", tzx, TFileKind::Tzx},
      {"pic.scr", plus3, TFileKind::Plus3Dos},
      {"PIC.SCR", FBytes(7040), TFileKind::ScreenFile},
      {"games.zip", zip, TFileKind::Archive},
      {"games.tap", zip, TFileKind::Archive},
      {"game.z80", FBytes(100), TFileKind::Z80},
      {"game.Sna", FBytes(100), TFileKind::Sna},
      {"noextension", plus3, TFileKind::Plus3Dos},
      {"noextension", FBytes(6912), TFileKind::ScreenFile},
      {"notes.txt", FBytes(100), TFileKind::None},
      // A raw screen has no signature: any first bytes are pixels.
      {"pic.scr", Head("ZXTape!\x1A", 6912), TFileKind::ScreenFile},
      {"pic", Head("PK\x03\x04", 6912), TFileKind::ScreenFile},
      {"pic.tap", Head("ZXTape!\x1A", 6912), TFileKind::Tzx},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectFileKind(c.Name, c.Bytes, c.Bytes.size()), c.Kind) << c.Name << ", " << c.Bytes.size();
  }
}

TEST(ScreenFile, TzxScreensAreNumberedByTheirTzxBlock) {
  const FBytes title = Screen(1), main = Screen(2);
  const FBytes bytes = test::TTzxBuilder()
                           .Text("a tape")
                           .CodeHeader("TITLE")
                           .Standard(0xFF, title)
                           .Pause(0)
                           .CodeHeader("MAIN")
                           .Turbo(0xFF, main)
                           .Bytes;
  const TScreenFile file = ReadScreenFile("/x/game.tap", bytes);
  EXPECT_EQ(file.Kind, TFileKind::Tzx);
  EXPECT_EQ(file.NamedKind, TFileKind::Tap);
  ASSERT_EQ(file.Screens.size(), 2u);
  EXPECT_EQ(file.Screens[0].Number, 3);
  EXPECT_EQ(file.Screens[1].Number, 6);
  EXPECT_EQ(file.Screens[0].Data, title);
  EXPECT_EQ(SpeccyNameText(file.Screens[1].Name), "MAIN      ");
  EXPECT_EQ(file.Screens[1].Block, file.Tape()->GetBlock(4));
  EXPECT_TRUE(file.Notes.empty());
}

TEST(ScreenFile, ADamagedTzxOpensTheScreensBeforeTheDamageOnly) {
  const FBytes good = test::TTzxBuilder().CodeHeader("PIC").Standard(0xFF, Screen(3)).Bytes;
  FBytes damaged = good;
  damaged.insert(damaged.end(), {0x10, 0, 0, 0xFF, 0xFF, 0xFF});
  const TScreenFile file = ReadScreenFile("d.tzx", damaged);
  ASSERT_EQ(file.Screens.size(), 1u);
  ASSERT_EQ(file.Notes.size(), 1u);
  EXPECT_EQ(file.Notes[0], "the rest of the tape is damaged: block 3 (ID 10 standard speed data) at offset " +
                               std::to_string(good.size()) + " runs past the end of the file");

  FBytes early = test::TTzxBuilder().Standard(0xFF, Screen(3)).Bytes;
  early[early.size() - 1] ^= 1;
  try {
    ReadScreenFile("e.tzx", early);
    ADD_FAILURE() << "a tape damaged before its screen opened";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(),
                 "the tape is damaged: block 1 (ID 10 standard speed data) at offset 10 has a wrong checksum");
  }
}

TEST(ScreenFile, A128KSnapshotOffersTheShownBankFirst) {
  const test::TMemoryImage memory = test::PatternMemory(7);
  const TScreenFile file = ReadScreenFile("/x/Jet Set.z80", test::Z80(memory, {3, true, 0x08, true}));
  ASSERT_EQ(file.Screens.size(), 2u);
  EXPECT_EQ(file.Screens[0].Label, "bank 7, shown");
  EXPECT_EQ(file.Screens[1].Label, "bank 5, not shown");
  EXPECT_EQ(file.Screens[0].Data, FBytes(memory.Banks[7].begin(), memory.Banks[7].begin() + 6912));
  EXPECT_EQ(file.Screens[1].Number, 2);
  EXPECT_EQ(SpeccyNameText(file.Screens[0].Name), "Jet Set   ");

  const TScreenFile small = ReadScreenFile("s.sna", test::Sna48(memory));
  ASSERT_EQ(small.Screens.size(), 1u);
  EXPECT_EQ(small.Screens[0].FileOfs, 27u);
}

TEST(ScreenFile, Plus3DosFilesHoldTheirScreenAfterTheHeader) {
  const FBytes screen = Screen(8);
  const TScreenFile file = ReadScreenFile("p.scr", test::Plus3File(screen));
  EXPECT_EQ(file.Kind, TFileKind::Plus3Dos);
  ASSERT_EQ(file.Screens.size(), 1u);
  EXPECT_EQ(file.Screens[0].Data, screen);
  EXPECT_EQ(file.Screens[0].FileOfs, 128u);

  const TScreenFile program = ReadScreenFile("p.scr", test::Plus3File(FBytes(300), 0));
  EXPECT_TRUE(program.Screens.empty());
  EXPECT_EQ(program.NoScreen, "the +3DOS header describes a program, not a screen");
  FBytes cut = test::Plus3File(screen);
  cut.resize(7000);
  EXPECT_THROW(ReadScreenFile("p.scr", cut), EInOutError);
}

TEST(ScreenFile, AnArchiveListsTheScreensOfItsMembers) {
  const FBytes a = Screen(9), b = Screen(10), c = Screen(11);
  FBytes broken = test::TTapeBuilder().Data(a).Bytes;
  broken.back() ^= 1;
  const FBytes zip = test::ZipBytes({
      {"readme.txt", FBytes(10, 'x')},
      {"games/two.tap", test::TTapeBuilder().CodeHeader("ONE").Data(a).CodeHeader("TWO").Data(b).Bytes},
      {"broken.tap", broken},
      {"inner.zip", test::ZipBytes({{"x.scr", c}})},
      {"pic.scr", c},
  });
  const TScreenFile file = ReadScreenFile("/x/games.zip", zip);
  EXPECT_EQ(file.Kind, TFileKind::Archive);
  ASSERT_EQ(file.Screens.size(), 3u);
  EXPECT_EQ(ScreenLabel(file, file.Screens[0]), "games/two.tap: screen 1");
  EXPECT_EQ(ScreenLabel(file, file.Screens[1]), "games/two.tap: screen 2");
  EXPECT_EQ(ScreenLabel(file, file.Screens[2]), "pic.scr: screen 1");
  EXPECT_EQ(file.Screens[1].Data, b);
  EXPECT_EQ(SpeccyNameText(file.Screens[1].Name), "TWO       ");
  EXPECT_EQ(SpeccyNameText(file.Screens[2].Name), "pic       ");
  EXPECT_EQ(file.Screens[2].Number, 3);
  EXPECT_EQ(file.Screens[0].Block, nullptr);
  ASSERT_EQ(file.Members.size(), 5u);
  EXPECT_EQ(file.Members[0].Kind, TFileKind::None);
  EXPECT_EQ(file.Members[1].Screens, 2u);
  EXPECT_EQ(file.Members[2].Problem, "Cannot load block 1 at offset 3: checksum does not match");
  EXPECT_EQ(file.Notes, (std::vector<std::string>{"broken.tap: Cannot load block 1 at offset 3: checksum does not match",
                                                  "inner.zip: archives inside archives are not opened"}));
}

TEST(ScreenFile, AnArchiveWhoseMembersAllFailIsRejected) {
  FBytes broken = test::TTapeBuilder().Data(Screen(12)).Bytes;
  broken.back() ^= 1;
  try {
    ReadScreenFile("z.zip", test::ZipBytes({{"broken.tap", broken}}));
    ADD_FAILURE() << "opened";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "the archive holds no screen that can be read; broken.tap: Cannot load block 1 at offset 3: checksum does not match");
  }
  const TScreenFile empty = ReadScreenFile("z.zip", test::ZipBytes({{"readme.txt", {1}}}));
  EXPECT_TRUE(empty.Screens.empty());
  EXPECT_EQ(empty.NoScreen, "the archive holds no screen");
}

// An inlay scan or a screenshot beside the tape is not one of its screens; a
// member named as a Spectrum file that holds a picture is a note.
TEST(ScreenFile, AnArchiveLeavesItsPicturesAlone) {
  const FBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1};
  const TScreenFile file =
      ReadScreenFile("z.zip", test::ZipBytes({{"inlay.png", png}, {"a.scr", Screen(13)}, {"b.tap", png}}));
  ASSERT_EQ(file.Screens.size(), 1u);
  EXPECT_EQ(file.Members[0].Kind, TFileKind::None);
  EXPECT_EQ(file.Notes, (std::vector<std::string>{"b.tap: pictures inside archives are not opened"}));
  const TScreenFile only = ReadScreenFile("z.zip", test::ZipBytes({{"inlay.png", png}}));
  EXPECT_TRUE(only.Screens.empty());
  EXPECT_EQ(only.NoScreen, "the archive holds no screen");
}

}  // namespace
}  // namespace tessel
