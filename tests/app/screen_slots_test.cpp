// The display slots without any window: loading, tapes, modes and FLASH.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/screen_slots.h"
#include "app/window_fixture.h"
#include "formats/formats_builder_fixture.h"
#include "tape/tape_builder_fixture.h"
#include "screen/display_modes.h"

namespace tessel {
namespace {

using namespace tessel::test;

std::string Text(const TSpeccyName& name) { return std::string(name.begin(), name.end()); }

// Records what the slots tell the window; a scripted picker.
class TRecorder : public TSlotsEvents {
 public:
  void FileNameShown(const std::string& name) override { ShownName = name; }
  void ScreensCleared() override { ++Cleared; }
  void ScreenInstalled() override { ++Installed; }
  void BlockNameSet(const TSpeccyName& name) override { BlockName = Text(name); }
  void ScreenShown() override { ++Shown; }
  const TTAPBlock* PickBlock(const TAP& tape) override {
    ++Picks;
    if (PickIndex < 0) return nullptr;
    return tape.GetBlock(PickIndex);
  }
  int PickScreen(const std::vector<TPickerEntry>& entries, const std::string& kind) override {
    ++Picks;
    PickedKind = kind;
    Listed.clear();
    for (const TPickerEntry& entry : entries) Listed.push_back(entry.Text);
    return PickRow;
  }
  void LoadWarning(const std::string& text) override { Notes.push_back(text); }
  void LoadFailed(const std::string& text) override { Failures.push_back(text); }

  std::string ShownName, BlockName = "unchanged";
  int Cleared = 0, Installed = 0, Shown = 0, Picks = 0;
  int PickIndex = -1;  // 1-based block index of the tape, -1 cancels
  int PickRow = -1;    // the row PickScreen answers, -1 cancels
  std::string PickedKind;
  std::vector<std::string> Listed, Notes, Failures;
};

class ScreenSlotsTest : public ::testing::Test {
 protected:
  TFolder Folder;
  TRecorder Events;
  TScreenSlots Slots{Events};
};

struct TDispatchCase {
  const char* Name;
  std::size_t Size;
  bool Loaded;
};

TEST_F(ScreenSlotsTest, LoadFileDispatchesByExtensionThenBySize) {
  const TDispatchCase cases[] = {
      {"game.scr", 6912, true}, {"GAME.SCR", 6912, true}, {"Mixed.Scr", 7000, true},  {"noext", 6912, true},
      {"pic.bin", 6912, true},  {"pic.bin", 6913, false}, {"short.scr", 6000, false}, {"empty.bin", 0, false},
  };
  for (const TDispatchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Slots.LoadFile(Folder.Write("other.scr", PatternScreen(1)).toStdString());
    ASSERT_TRUE(Slots.Loaded());
    const QString path = Folder.Write(c.Name, Bytes(c.Size, 0x55));
    Slots.LoadFile(path.toStdString());
    EXPECT_EQ(Slots.Loaded(), c.Loaded);
    if (c.Loaded) {
      EXPECT_EQ(Slots.Slot(1).Data.size(), c.Size);  // bytes past 6912 stay with the screen
      EXPECT_EQ(Slots.Slot(1).FileName, path.toStdString());
      EXPECT_FALSE(Slots.Slot(1).TAP);
    }
  }
}

TEST_F(ScreenSlotsTest, AFileThatIsNoScreenEmptiesTheNameBox) {
  Slots.LoadFile(Folder.Write("a.txt", Bytes(100, 1)).toStdString());
  EXPECT_FALSE(Slots.Loaded());
  EXPECT_EQ(Events.ShownName, "");
  EXPECT_EQ(Events.BlockName, "unchanged");
}

TEST_F(ScreenSlotsTest, AShortScreenFileShowsItsNameButLoadsNothing) {
  const QString path = Folder.Write("tiny.scr", Bytes(6000, 0));
  Slots.LoadFile(path.toStdString());
  EXPECT_FALSE(Slots.Loaded());
  EXPECT_EQ(Events.Installed, 0);
  EXPECT_EQ(Events.ShownName, path.toStdString());
  EXPECT_EQ(Events.BlockName, "tiny      ");
}

TEST_F(ScreenSlotsTest, DisplayNameKeepsTenCharactersFrom32To125) {
  const std::pair<const char*, const char*> cases[] = {
      {"game.scr", "game      "},
      {"Spring Morning Sky.scr", "Spring Mor"},
      {"a~b.c.scr", "ab.c      "},
      {"caf\xC3\xA9s.scr", "cafs      "},
  };
  for (auto [file, expected] : cases) {
    SCOPED_TRACE(file);
    Slots.LoadFile(Folder.Write(file, Screen(0, 0x38)).toStdString());
    EXPECT_EQ(Events.BlockName, expected);
    EXPECT_EQ(Text(Slots.SpeccyName()), expected);
  }
}

TEST_F(ScreenSlotsTest, AnUnreadableFileThrowsAndKeepsThePreviousScreen) {
  Slots.LoadFile(Folder.Write("first.scr", PatternScreen(3)).toStdString());
  const Bytes before = Slots.Slot(1).Data;
  // A folder where the screen file is expected cannot be read, even by root.
  std::filesystem::create_directory(Folder.Std("folder.scr"));
  EXPECT_ANY_THROW(Slots.LoadFile(Folder.Std("folder.scr")));
  EXPECT_ANY_THROW(Slots.LoadFile(Folder.Std("missing.scr")));
  EXPECT_EQ(Slots.Slot(1).Data, before);
}

TEST_F(ScreenSlotsTest, EachModeIsDerivedOnceAfterALoad) {
  Slots.LoadFile(Folder.Write("p.scr", PatternScreen(5)).toStdString());
  const Bytes original = Slots.Slot(1).Data;
  for (int mode = 2; mode <= ModeCount; ++mode) EXPECT_TRUE(Slots.Slot(mode).Data.empty()) << mode;

  const uint8_t* inverted = Slots.Select(4).Data.data();
  Slots.Select(1);
  EXPECT_EQ(Slots.Select(4).Data.data(), inverted);  // the second visit reuses the slot
  for (int mode = 1; mode <= ModeCount; ++mode) {
    SCOPED_TRACE(mode);
    const TScreen& slot = Slots.Select(mode);
    EXPECT_EQ(slot.Data, DeriveMode(original, mode));
    EXPECT_TRUE(slot.B1.has_value());
    EXPECT_EQ(slot.FileName, Slots.Slot(1).FileName);
  }

  Slots.LoadFile(Folder.Write("q.scr", PatternScreen(6)).toStdString());
  for (int mode = 2; mode <= ModeCount; ++mode) EXPECT_TRUE(Slots.Slot(mode).Data.empty()) << mode;
}

TEST_F(ScreenSlotsTest, ModesWithoutAScreenStayEmptyAndCountZero) {
  for (int mode = 1; mode <= ModeCount; ++mode) {
    EXPECT_TRUE(Slots.Select(mode).Data.empty());
    EXPECT_EQ(Slots.FrameFor(mode), nullptr);
  }
  EXPECT_EQ(Slots.BitCountText(1, '.'), "0 1-bits (0%) = 00:27.039 loading time");
}

TEST_F(ScreenSlotsTest, BitCountTextCountsTheCurrentModesSlot) {
  Slots.LoadFile(Folder.Write("full.scr", Screen(0xFF, 0xFF)).toStdString());
  EXPECT_EQ(Slots.BitCountText(1, '.'), "55296 1-bits (100%) = 00:54.079 loading time");
  Slots.Select(4);  // pixels cleared, attributes 0xFF stay: 768 x 8 bits
  EXPECT_EQ(Slots.BitCountText(4, ','), "6144 1-bits (11,11%) = 00:30.044 loading time");
}

TEST_F(ScreenSlotsTest, FlashPhaseAlternatesFramesAndRunsOnAcrossLoads) {
  // Ink 7, paper 0, FLASH in every cell: the two frames differ.
  Slots.LoadFile(Folder.Write("flash.scr", Screen(0xF0, 0x87)).toStdString());
  ASSERT_TRUE(Slots.HasFlash());
  const Frame* normal = &*Slots.Slot(1).B1;
  const Frame* flash = &*Slots.Slot(1).B2;
  EXPECT_EQ(Slots.FlashTick(1), flash);
  EXPECT_EQ(Slots.FlashTick(1), normal);
  EXPECT_EQ(Slots.FlashTick(1), flash);

  // v2 clears FLASH where ink equals paper: that slot shows B1 in both phases.
  Slots.LoadFile(Folder.Write("same.scr", Screen(0xF0, 0xBF)).toStdString());
  EXPECT_EQ(Slots.FlashPhase(), 1);
  const TScreen& v2 = Slots.Select(3);
  EXPECT_FALSE(v2.B2.has_value());
  EXPECT_EQ(Slots.FrameFor(3), &*v2.B1);
  EXPECT_EQ(Slots.FlashTick(3), &*v2.B1);
}

TEST_F(ScreenSlotsTest, TapeWithOneScreenLoadsItWithoutThePicker) {
  const Bytes screen = PatternScreen(7);
  const QString tape = Folder.Write("one.tap", Join({TapeBlock(0, Header(3, "LOGO")), TapeBlock(0xFF, screen)}));
  Slots.LoadFile(tape.toStdString());
  EXPECT_EQ(Events.Picks, 0);
  EXPECT_EQ(Slots.Slot(1).Data, screen);
  EXPECT_TRUE(Slots.Slot(1).TAP);
  EXPECT_EQ(Slots.Slot(1).FileOfs, 2u + 19 + 2 + 1);
  EXPECT_EQ(Events.BlockName, "LOGO      ");
}

TEST_F(ScreenSlotsTest, TapeWithSeveralScreensLoadsThePickedOne) {
  const Bytes first = PatternScreen(1), second = PatternScreen(2);
  const QString tape = Folder.Write("two.tap", Join({TapeBlock(0, Header(3, "TITLE")), TapeBlock(0xFF, first),
                                                     TapeBlock(0, Header(3, "MAIN")), TapeBlock(0xFF, second)}));
  Events.PickIndex = 4;
  Slots.LoadFile(tape.toStdString());
  EXPECT_EQ(Events.Picks, 1);
  EXPECT_EQ(Slots.Slot(1).Data, second);
  EXPECT_EQ(Slots.Slot(1).FileOfs, 0x1B31u);
  EXPECT_EQ(Events.BlockName, "MAIN      ");
}

TEST_F(ScreenSlotsTest, CancelledPickerOrTapeWithoutScreensEmptiesTheSlots) {
  const QString two =
      Folder.Write("two.tap", Join({TapeBlock(0xFF, PatternScreen(1)), TapeBlock(0xFF, PatternScreen(2))}));
  const QString none = Folder.Write("none.tap", Join({TapeBlock(0, Header(3, "X")), TapeBlock(0xFF, Bytes(100, 1))}));
  // A picker that hands back a block that is no screen counts as a cancel.
  const QString odd = Folder.Write("odd.tap", Join({TapeBlock(0, Header(0, "PROG")), TapeBlock(0xFF, PatternScreen(1)),
                                                    TapeBlock(0xFF, PatternScreen(2))}));
  const std::pair<QString, int> cases[] = {{two, -1}, {none, -1}, {odd, 1}};
  for (const auto& [tape, pick] : cases) {
    SCOPED_TRACE(tape.toStdString());
    Slots.LoadFile(Folder.Write("s.scr", PatternScreen(9)).toStdString());
    Events.BlockName = "kept";
    Events.PickIndex = pick;
    Slots.LoadFile(tape.toStdString());
    EXPECT_FALSE(Slots.Loaded());
    EXPECT_EQ(Events.BlockName, "kept");
    EXPECT_EQ(Events.ShownName, "");
  }
}

TEST_F(ScreenSlotsTest, ABrokenTapeThrowsAndChangesNothing) {
  Slots.LoadFile(Folder.Write("s.scr", PatternScreen(4)).toStdString());
  const Bytes before = Slots.Slot(1).Data;
  // A length word of 1 leaves no room for flag and checksum: no block can be read
  // there (a checksum that does not match only gets a warning, see SaveTest).
  const Bytes broken = Join({TapeBlock(0xFF, PatternScreen(1)), Bytes{1, 0, 0}});
  const QString tape = Folder.Write("broken.tap", broken);
  Events.BlockName = "kept";
  EXPECT_THROW(Slots.LoadFile(tape.toStdString()), ETapeLoadingError);
  EXPECT_EQ(Slots.Slot(1).Data, before);
  EXPECT_EQ(Events.BlockName, "kept");
}

struct TKindCase {
  const char* Name;
  Bytes Content;
  TFileKind Kind;
  uint32_t FileOfs;
  Bytes Data;
};

// Where each kind keeps its screen, whatever the extension claims.
TEST_F(ScreenSlotsTest, EveryKindLoadsItsScreenWithItsKindAndOffset) {
  const Bytes screen = PatternScreen(11);
  test::TMemoryImage memory = test::PatternMemory(12);
  std::copy(screen.begin(), screen.end(), memory.Banks[5].begin());
  const TKindCase cases[] = {
      {"a.tzx", test::TTzxBuilder().CodeHeader("PIC").Standard(0xFF, screen).Bytes, TFileKind::Tzx, 10 + 24 + 6,
       screen},
      {"b.tap", test::TTzxBuilder().Standard(0xFF, screen).Bytes, TFileKind::Tzx, 16, screen},
      {"c.sna", test::Sna48(memory), TFileKind::Sna, 27, screen},
      {"d.z80", test::Z80(memory, {2, false, 0, true}), TFileKind::Z80, 0, screen},
      {"e.scr", test::Plus3File(screen), TFileKind::Plus3Dos, 128, screen},
      {"f.zip", test::ZipBytes({{"in.scr", screen}}), TFileKind::Archive, 0, screen},
  };
  for (const TKindCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Slots.LoadFile(Folder.Write(c.Name, c.Content).toStdString());
    ASSERT_TRUE(Slots.Loaded());
    EXPECT_EQ(Slots.Slot(1).Kind, c.Kind);
    EXPECT_EQ(Slots.Slot(1).Data, c.Data);
    EXPECT_EQ(Slots.Slot(2).Kind, c.Kind);
    if (c.FileOfs) {
      EXPECT_EQ(Slots.Slot(1).FileOfs, c.FileOfs);
    }
    EXPECT_EQ(Slots.Slot(1).TAP, c.Kind == TFileKind::Tzx);
  }
  EXPECT_EQ(Events.Picks, 0);
}

TEST_F(ScreenSlotsTest, AFileOfANewKindWithoutAScreenEmptiesTheSlotsAndSaysWhy) {
  Slots.LoadFile(Folder.Write("pic.scr", PatternScreen(1)).toStdString());
  ASSERT_TRUE(Slots.Loaded());
  Slots.LoadFile(Folder.Write("prog.scr", test::Plus3File(Bytes(300, 1), 0)).toStdString());
  EXPECT_FALSE(Slots.Loaded());
  Slots.LoadFile(Folder.Write("notes.zip", test::ZipBytes({{"notes.txt", {1}}})).toStdString());
  EXPECT_FALSE(Slots.Loaded());
  EXPECT_TRUE(Events.Notes.empty());
  EXPECT_EQ(Events.Failures, (std::vector<std::string>{"Cannot show \"prog.scr\": it holds no screen.",
                                                       "Cannot show \"notes.zip\": it holds no screen."}));
}

TEST_F(ScreenSlotsTest, SeveralScreensGoToThePickerAndACancelEmptiesTheSlots) {
  const test::TMemoryImage memory = test::PatternMemory(13);
  const std::string path = Folder.Write("game.sna", test::Sna128(memory, 0x08)).toStdString();
  Events.PickRow = 1;
  Slots.LoadFile(path);
  EXPECT_EQ(Events.PickedKind, "SNA");
  EXPECT_EQ(Events.Listed, (std::vector<std::string>{"bank 7, shown", "bank 5, not shown"}));
  ASSERT_TRUE(Slots.Loaded());
  EXPECT_EQ(Slots.Slot(1).Data, Bytes(memory.Banks[5].begin(), memory.Banks[5].begin() + 6912));
  EXPECT_EQ(Slots.Slot(1).FileOfs, 27u);

  Events.PickRow = -1;
  Slots.LoadFile(path);
  EXPECT_FALSE(Slots.Loaded());
}

// As on a TAP: every 6912-byte block counts towards the picker, only blocks with
// a flag other than 0 are listed.
TEST_F(ScreenSlotsTest, ATzxPickerListsWhatATapPickerLists) {
  const Bytes hidden = PatternScreen(14), shown = PatternScreen(15);
  const Bytes tape = test::TTzxBuilder().Standard(0, hidden).CodeHeader("SEEN").Turbo(0xFF, shown).Bytes;
  Events.PickRow = 0;
  Slots.LoadFile(Folder.Write("two.tzx", tape).toStdString());
  EXPECT_EQ(Events.PickedKind, "TZX");
  ASSERT_EQ(Events.Listed.size(), 1u);
  EXPECT_TRUE(Events.Listed[0].ends_with(" SEEN      ")) << Events.Listed[0];
  EXPECT_EQ(Slots.Slot(1).Data, shown);
  EXPECT_EQ(Events.BlockName, "SEEN      ");
}

}  // namespace
}  // namespace tessel
