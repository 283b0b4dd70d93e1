#include "formats/snapshot.h"

#include <gtest/gtest.h>

#include "formats/screen_save.h"
#include "formats/snapshot_sna.h"
#include "formats/snapshot_z80.h"
#include "formats_builder_fixture.h"
#include "tape/tap_reader.h"

namespace tessel {
namespace {

using test::FBytes;
using test::TMemoryImage;
using test::TZ80Options;

struct TSnapshotCase {
  std::string What;
  TFileKind Kind;
  FBytes File;
  bool Is128K;
  uint8_t Shown;
};

TSnapshot Read(TFileKind kind, std::span<const uint8_t> file) {
  return kind == TFileKind::Sna ? ReadSna(file) : ReadZ80(file);
}

// Every layout the readers know, all made from the same memory image.
std::vector<TSnapshotCase> Layouts(const TMemoryImage& m) {
  return {
      {"sna 48K", TFileKind::Sna, test::Sna48(m), false, 5},
      {"sna 128K, bank 0 paged", TFileKind::Sna, test::Sna128(m, 0x00), true, 5},
      {"sna 128K, bank 5 paged and stored twice", TFileKind::Sna, test::Sna128(m, 0x05), true, 5},
      {"sna 128K, bank 7 paged and shown", TFileKind::Sna, test::Sna128(m, 0x0F), true, 7},
      {"z80 v1 compressed", TFileKind::Z80, test::Z80(m, {1, false, 0, true}), false, 5},
      {"z80 v1 uncompressed", TFileKind::Z80, test::Z80(m, {1, false, 0, false}), false, 5},
      {"z80 v2 48K", TFileKind::Z80, test::Z80(m, {2, false, 0, true}), false, 5},
      {"z80 v2 128K", TFileKind::Z80, test::Z80(m, {2, true, 0x08, true}), true, 7},
      {"z80 v3 48K uncompressed pages", TFileKind::Z80, test::Z80(m, {3, false, 0, false}), false, 5},
      {"z80 v3 128K", TFileKind::Z80, test::Z80(m, {3, true, 0x03, true}), true, 5},
      {"z80 v3 128K uncompressed, shadow shown", TFileKind::Z80, test::Z80(m, {3, true, 0x0B, false}), true, 7},
  };
}

void ExpectMemory(const TSnapshot& snap, const TMemoryImage& m, bool is128K) {
  for (int bank = 0; bank < 8; ++bank) {
    const bool held = is128K || bank == 5 || bank == 2 || bank == 0;
    if (held)
      EXPECT_EQ(snap.Banks[bank], m.Banks[bank]) << "bank " << bank;
    else
      EXPECT_TRUE(snap.Banks[bank].empty()) << "bank " << bank;
  }
}

TEST(Snapshot, ReadsTheMemoryAndTheShownScreenOfEveryLayout) {
  const TMemoryImage m = test::PatternMemory(1);
  for (const TSnapshotCase& c : Layouts(m)) {
    SCOPED_TRACE(c.What);
    const TSnapshot snap = Read(c.Kind, c.File);
    EXPECT_EQ(snap.Is128K, c.Is128K);
    ExpectMemory(snap, m, c.Is128K);
    EXPECT_EQ(snap.DisplayedBank(), c.Shown);
    const std::vector<uint8_t> expected =
        c.Is128K ? std::vector<uint8_t>{c.Shown, uint8_t(c.Shown == 5 ? 7 : 5)} : std::vector<uint8_t>{5};
    EXPECT_EQ(snap.ScreenBanks(), expected);
    for (uint8_t bank : snap.ScreenBanks()) EXPECT_EQ(snap.BankAtScreenOffset(snap.ScreenOffset(bank)), bank);
  }
}

// The saved snapshot holds the new screen, and every other byte of memory and
// every register as before: for compressed pages too, which are packed anew.
TEST(Snapshot, ASavedScreenChangesNothingElse) {
  const TMemoryImage m = test::PatternMemory(2);
  FBytes screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 7 + (i >> 9));
  for (const TSnapshotCase& c : Layouts(m)) {
    const TSnapshot before = Read(c.Kind, c.File);
    for (uint8_t bank : before.ScreenBanks()) {
      SCOPED_TRACE(c.What + ", bank " + std::to_string(bank));
      const FBytes saved = WithScreen(c.Kind, c.File, before.ScreenOffset(bank), screen);
      const TSnapshot after = Read(c.Kind, saved);
      EXPECT_EQ(after.Registers, before.Registers);
      EXPECT_EQ(after.Port7FFD, before.Port7FFD);
      for (int b = 0; b < 8; ++b) {
        FBytes expected = before.Banks[b];
        if (b == bank) std::copy(screen.begin(), screen.end(), expected.begin());
        EXPECT_EQ(after.Banks[b], expected) << "bank " << b;
      }
      // A bank stored twice is the same in both copies.
      for (const TBankPlace& place : after.Places) {
        if (place.Compressed) continue;
        EXPECT_TRUE(
            std::equal(after.Banks[place.Bank].begin(), after.Banks[place.Bank].end(), saved.begin() + place.Offset))
            << "copy of bank " << int(place.Bank) << " at " << place.Offset;
      }
      if (!before.Places.front().Compressed) {
        EXPECT_EQ(saved.size(), c.File.size()) << "an uncompressed snapshot is written in place";
      }
    }
  }
}

TEST(Snapshot, VersionOneKeepsTrailingBytesAndWritesTheEndMarker) {
  const TMemoryImage m = test::PatternMemory(4);
  FBytes file = test::Z80(m, {1, false, 0, true});
  file.push_back(0x42);
  const FBytes saved = WithScreen(TFileKind::Z80, file, 30, FBytes(6912, 0x55));
  ASSERT_GE(saved.size(), 5u);
  EXPECT_EQ(FBytes(saved.end() - 5, saved.end()), (FBytes{0x00, 0xED, 0xED, 0x00, 0x42}));
  EXPECT_EQ(ReadZ80(saved).Banks[5][6911], 0x55);
}

TEST(Snapshot, BadFilesAreRejectedWithTheOffset) {
  const TMemoryImage m = test::PatternMemory(5);
  const FBytes v3 = test::Z80(m, {3, true, 0, true});
  FBytes cutPage(v3.begin(), v3.end() - 1);
  FBytes badExtra = v3;
  badExtra[30] = 40;
  FBytes samRam = test::Z80(m, {3, false, 0, true});
  samRam[34] = 2;
  FBytes no48KScreen = test::Z80(m, {3, false, 0, false});
  no48KScreen.resize(no48KScreen.size() - (16384 + 3));  // page 8 was the last
  FBytes twice = test::Z80(m, {3, false, 0, false});
  const FBytes lastPage(twice.end() - (16384 + 3), twice.end());
  twice.insert(twice.end(), lastPage.begin(), lastPage.end());
  FBytes cutV1 = test::Z80(m, {1, false, 0, false});
  cutV1.resize(1000);
  FBytes sna128 = test::Sna128(m, 0x02);
  sna128.resize(131103);
  const struct {
    const char* What;
    TFileKind Kind;
    FBytes File;
    std::string Message;
  } cases[] = {
      {"sna of another size", TFileKind::Sna, FBytes(49180),
       "not a .sna snapshot: it holds 49180 bytes, and a snapshot holds 49179 (48K), 131103 or 147487 (128K)"},
      {"sna whose paged bank needs six more", TFileKind::Sna, sna128,
       "the 128K snapshot pages bank 2 at 0xC000 (offset 49181), so it must hold 147487 bytes, not 131103"},
      {"z80 header cut off", TFileKind::Z80, FBytes(29), "the .z80 header is cut off at offset 29"},
      {"z80 page cut off", TFileKind::Z80, cutPage, "page 10 at offset"},
      {"z80 extra header of an unknown length", TFileKind::Z80, badExtra,
       "the extra header at offset 30 is 40 bytes long"},
      {"z80 of another machine", TFileKind::Z80, samRam, "the snapshot is of hardware mode 2 (offset 34)"},
      {"z80 without the screen page", TFileKind::Z80, no48KScreen, "the snapshot holds no page for bank 5"},
      {"z80 with a page twice", TFileKind::Z80, twice, "is stored twice"},
      {"z80 v1 memory cut off", TFileKind::Z80, cutV1, "the memory at offset 30 ends after 970 of 49152 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      Read(c.Kind, c.File);
      ADD_FAILURE() << "accepted";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

TEST(Snapshot, WritingRefusesAnOffsetThatHoldsNoScreen) {
  const FBytes file = test::Sna48(test::PatternMemory(6));
  EXPECT_THROW(WithScreen(TFileKind::Sna, file, 28, FBytes(6912)), EInOutError);
  EXPECT_THROW(WithScreen(TFileKind::Sna, FBytes(file.begin(), file.end() - 1), 27, FBytes(6912)), EInOutError);
  EXPECT_NO_THROW(WithScreen(TFileKind::Sna, file, 27, FBytes(6912)));
}

}  // namespace
}  // namespace tessel
