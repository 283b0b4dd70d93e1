// tessel-cli with TZX tapes, snapshots, +3DOS files and ZIP archives.

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/cli_fixture.h"
#include "formats/formats_builder_fixture.h"
#include "formats/screen_file.h"
#include "tape/tape_builder_fixture.h"

namespace tessel::test {
namespace {

std::string Checksum(uint8_t flag, const Bytes& data) {
  for (uint8_t b : data) flag ^= b;
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", flag);
  return text;
}

Bytes BankScreen(const TMemoryImage& memory, int bank) {
  return Bytes(memory.Banks[bank].begin(), memory.Banks[bank].begin() + 6912);
}

using FormatsCliTest = TCliTest;

TEST_F(FormatsCliTest, InfoListsTzxBlocksWithIdsDescriptionsAndArchiveInfo) {
  const Bytes screen = PatternScreen(1, false);
  const Bytes header = HeaderData(3, "PIC");
  Write("game.tap", TTzxBuilder()
                        .Text("Made by Tessel")
                        .ArchiveInfo({{0, "Pic"}, {2, "Me"}})
                        .Standard(0, header)
                        .Standard(0xFF, screen)
                        .Pause(0)
                        .Bytes);
  TRunResult r = Run({"info", "game.tap"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "game.tap\n  kind: TZX tape\n"
            "  note: the extension says TAP tape, the contents are a TZX tape\n"
            "  size: 6985 bytes\n  version: 1.20\n  blocks: 5\n"
            "  block 1: ID 30 text description: \"Made by Tessel\"\n"
            "  block 2: ID 32 archive info: title \"Pic\", author \"Me\"\n"
            "  block 3: ID 10 standard speed data, pause 1000 ms: offset 45, flag 0, 17 data bytes, checksum " +
                Checksum(0, header) +
                ", header type 3 (code) \"PIC       \", length 6912, P1 16384, P2 0\n"
                "  block 4: ID 10 standard speed data, pause 1000 ms: offset 69, flag 255, 6912 data bytes, "
                "checksum " +
                Checksum(0xFF, screen) +
                "\n"
                "  block 5: ID 20 pause: stop the tape\n"
                "  screens: 1\n  screen block 4: offset 69, name \"PIC       \"\n");

  TRunResult json = Run({"info", "--json", "game.tap"});
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const rapidjson::Document d = ParseJson(json.Out);
  const rapidjson::Value& tape = d[0];
  EXPECT_EQ(Str(tape, "kind"), "TZX tape");
  ASSERT_EQ(tape["blocks"].Size(), 5u);
  EXPECT_EQ(tape["blocks"][1]["id"].GetInt(), 0x32);
  EXPECT_EQ(Str(tape["blocks"][1]["archiveInfo"][1], "field"), "author");
  EXPECT_EQ(Str(tape["blocks"][1]["archiveInfo"][1], "text"), "Me");
  EXPECT_EQ(tape["blocks"][3]["offset"].GetInt(), 69);
  EXPECT_EQ(tape["screens"][0]["block"].GetInt(), 4);
}

TEST_F(FormatsCliTest, ADamagedRestIsNotedAndTheScreenStillServes) {
  const Bytes screen = PatternScreen(2, false);
  Bytes tape = TTzxBuilder().CodeHeader("PIC").Turbo(0xFF, screen).Bytes;
  tape.insert(tape.end(), {0x14, 1, 2, 3});
  Write("d.tzx", tape);
  TRunResult r = Run({"extract", "d.tzx", "-o", "pic.scr"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Read("pic.scr"), screen);
  EXPECT_EQ(r.Err, "tessel-cli: warning: d.tzx: the rest of the tape is damaged: block 3 (ID 14 pure data) at offset " +
                       std::to_string(tape.size() - 4) + " runs past the end of the file\n");
  EXPECT_NE(Run({"info", "d.tzx"}).Out.find("  damaged: the rest of the tape is not read: block 3"), std::string::npos);

  Bytes early = TTzxBuilder().Standard(0xFF, screen).Bytes;
  early[20] ^= 1;
  Write("e.tzx", early);
  TRunResult bad = Run({"render", "e.tzx", "-o", "o.png"});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_EQ(bad.Err,
            "tessel-cli: e.tzx: the tape is damaged: block 1 (ID 10 standard speed data) at offset 10 has a wrong "
            "checksum\n");
  EXPECT_FALSE(Exists("o.png"));
}

// Emulators load a version 1 .z80 whose packed memory stops without its end
// marker; so does Tessel, and info says what it found.
TEST_F(FormatsCliTest, AVersionOneZ80WithoutItsEndMarkerOpensWithANote) {
  const TMemoryImage memory = PatternMemory(6);
  const Bytes marked = Z80(memory, {1, false, 0, true});
  const Bytes unmarked(marked.begin(), marked.end() - 4);
  Write("marked.z80", marked);
  Write("unmarked.z80", unmarked);
  const std::string note = "  note: the compressed memory ends at offset " + std::to_string(unmarked.size()) +
                           " without its end marker 00 ED ED 00; read as emulators read it\n";
  const TRunResult withMarker = Run({"info", "marked.z80"});
  ASSERT_EQ(withMarker.ExitCode, 0) << withMarker.Err;
  EXPECT_EQ(withMarker.Out.find("note:"), std::string::npos) << withMarker.Out;
  const TRunResult without = Run({"info", "unmarked.z80"});
  ASSERT_EQ(without.ExitCode, 0) << without.Err;
  EXPECT_NE(without.Out.find("  machine: 48K\n" + note + "  screens: 1\n"), std::string::npos) << without.Out;
  const rapidjson::Document d = ParseJson(Run({"info", "--json", "unmarked.z80"}).Out);
  ASSERT_TRUE(d[0].HasMember("notes"));
  EXPECT_EQ(d[0]["notes"][0].GetString(), note.substr(8, note.size() - 9));
  ASSERT_EQ(Run({"extract", "unmarked.z80", "-o", "pic.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("pic.scr"), BankScreen(memory, 5));
}

TEST_F(FormatsCliTest, BlockNumbersOfATzxAreItsOwn) {
  Write("t.tzx", TTzxBuilder().Text("x").CodeHeader("A").Standard(0xFF, PatternScreen(3, false)).Bytes);
  const struct {
    std::string Block;
    int ExitCode;
    std::string Error;
  } cases[] = {
      {"3", 0, ""},
      {"1", 1, "t.tzx: block 1 is not a screen (it holds no data bytes, a screen 6912)\n"},
      {"2", 1, "t.tzx: block 2 is not a screen (it holds 17 data bytes, a screen 6912)\n"},
      {"4", 1, "t.tzx: has no block 4 (the tape has 3 blocks)\n"},
  };
  for (const auto& c : cases) {
    TRunResult r = Run({"convert", "t.tzx", "--block", c.Block, "-o", "o.scr"});
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Block;
    EXPECT_EQ(r.Err, c.ExitCode ? "tessel-cli: " + c.Error : "") << c.Block;
    std::filesystem::remove(Path("o.scr"));
  }
}

TEST_F(FormatsCliTest, A128KSnapshotNeedsABlockAndSavesIntoTheBankChosen) {
  const TMemoryImage memory = PatternMemory(4);
  Write("game.z80", Z80(memory, {3, true, 0x08, true}));
  TRunResult several = Run({"extract", "game.z80", "-o", "o.scr"});
  EXPECT_EQ(several.ExitCode, 1);
  EXPECT_EQ(several.Err,
            "tessel-cli: game.z80: the snapshot holds 2 screens; choose one with --block N:\n"
            "  screen 1: bank 7, shown\n  screen 2: bank 5, not shown\n");

  TRunResult info = Run({"info", "game.z80"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  const TScreenFile before = ReadScreenFile("game.z80", Read("game.z80"));
  EXPECT_EQ(info.Out, "game.z80\n  kind: Z80 snapshot\n  size: " + std::to_string(before.Bytes.size()) +
                          " bytes\n  version: 3\n  machine: 128K (hardware mode 4)\n  port 0x7FFD: 0x08\n"
                          "  screens: 2\n  screen 1: bank 7, shown, offset " +
                          std::to_string(before.Screens[0].FileOfs) + "\n  screen 2: bank 5, not shown, offset " +
                          std::to_string(before.Screens[1].FileOfs) + "\n");

  ASSERT_EQ(Run({"save", "game.z80", "--block", "2", "--mode", "4"}).ExitCode, 0);
  const TScreenFile after = ReadScreenFile("game.z80", Read("game.z80"));
  EXPECT_EQ(after.Screens[0].Data, BankScreen(memory, 7));
  EXPECT_NE(after.Screens[1].Data, BankScreen(memory, 5));
  ASSERT_EQ(Run({"extract", "game.z80", "--block", "2", "-o", "five.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("five.scr"), after.Screens[1].Data);
  TRunResult none = Run({"render", "game.z80", "--block", "3", "-o", "o.png"});
  EXPECT_EQ(none.Err, "tessel-cli: game.z80: has no screen 3 (the snapshot holds 2 screens)\n");
}

TEST_F(FormatsCliTest, Plus3DosInfoNamesTheHeaderAndSaveKeepsIt) {
  const Bytes screen = PatternScreen(5, true);
  const Bytes file = Plus3File(screen);
  Write("p3.scr", file);
  TRunResult info = Run({"info", "p3.scr"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_EQ(
      info.Out.substr(0, info.Out.find("  flash:")),
      "p3.scr\n  kind: +3DOS screen file\n"
      "  header: +3DOS issue 1, version 0, file length 7040, type 3 (code), length 6912, P1 16384, P2 32768, "
      "checksum 0x" +
          [&] {
            char t[4];
            std::snprintf(t, sizeof t, "%02X", file[127]);
            return std::string(t);
          }() +
          " (right)\n  size: 6912 bytes\n  screen: yes\n");
  ASSERT_EQ(Run({"save", "p3.scr", "--mode", "4"}).ExitCode, 0);
  const Bytes saved = Read("p3.scr");
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 128), Bytes(file.begin(), file.begin() + 128));
  ASSERT_EQ(Run({"extract", "p3.scr", "-o", "o.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("o.scr"), Bytes(saved.begin() + 128, saved.end()));
  EXPECT_EQ(Run({"info", "p3.scr", "--block", "1"}).ExitCode, 1);
}

TEST_F(FormatsCliTest, ArchivesListTheirEntriesExtractAndRefuseToSave) {
  const Bytes a = PatternScreen(6, false), b = PatternScreen(7, false);
  const Bytes zip = ZipBytes({{"read me.txt", Bytes(3, 'x')},
                              {"games/two.tap", Concat({TapBlock(0, CodeHeader("ONE")), TapBlock(255, a),
                                                        TapBlock(0, CodeHeader("TWO")), TapBlock(255, b)})},
                              {"bad.sna", Bytes(100)}});
  Write("games.zip", zip);
  TRunResult info = Run({"info", "games.zip"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_EQ(info.Out, "games.zip\n  kind: ZIP archive\n  size: " + std::to_string(zip.size()) +
                          " bytes\n  entries: 3\n"
                          "  entry 1: \"read me.txt\", 3 bytes, skipped\n"
                          "  entry 2: \"games/two.tap\", 13874 bytes, TAP tape, 2 screens\n"
                          "  entry 3: \"bad.sna\", 100 bytes, not read: not a .sna snapshot: it holds 100 bytes, and a "
                          "snapshot holds 49179 (48K), 131103 or 147487 (128K)\n"
                          "  screens: 2\n"
                          "  screen 1: \"games/two.tap: screen 1\", name \"ONE       \"\n"
                          "  screen 2: \"games/two.tap: screen 2\", name \"TWO       \"\n");
  EXPECT_EQ(info.Err,
            "tessel-cli: warning: games.zip: bad.sna: not a .sna snapshot: it holds 100 bytes, and a "
            "snapshot holds 49179 (48K), 131103 or 147487 (128K)\n");

  ASSERT_EQ(Run({"extract", "games.zip", "--block", "2", "-o", "two.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("two.scr"), b);
  TRunResult json = Run({"info", "--json", "games.zip", "--block", "1"});
  const rapidjson::Document d = ParseJson(json.Out);
  EXPECT_EQ(Str(d[0], "kind"), "archive screen");
  EXPECT_EQ(Str(d[0], "label"), "games/two.tap: screen 1");
  EXPECT_EQ(Str(d[0], "name"), "ONE       ");

  TRunResult save = Run({"save", "games.zip", "--block", "1"});
  EXPECT_EQ(save.ExitCode, 1);
  EXPECT_NE(save.Err.find("games.zip\": it is a ZIP archive, and Tessel does not write into archives."),
            std::string::npos)
      << save.Err;
  EXPECT_EQ(Read("games.zip"), zip);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"games.zip", "two.scr"}));
}

// Raw screens in an archive are counted from its directory: info and --block
// number them as the picker does, and only the member asked for is inflated,
// so a damaged one fails only where it is asked for.
TEST_F(FormatsCliTest, ArchiveScreensAreNumberedFromTheDirectoryAndInflatedOnlyWhenChosen) {
  const Bytes a = PatternScreen(1, false), b = PatternScreen(2, false), c = PatternScreen(3, false);
  Bytes zip = ZipBytes({{"a.scr", a},
                        {"two.tap", Concat({TapBlock(0, CodeHeader("ONE")), TapBlock(255, b),
                                            TapBlock(0, CodeHeader("TWO")), TapBlock(255, c)})},
                        {"bad.scr", Bytes(6912, 0x11)},
                        {"c.scr", c}});
  // A CRC that no longer matches bad.scr's data: only inflating it shows.
  const std::string signature = "PK\x01\x02", name = "bad.scr";
  const auto directory = std::search(zip.begin(), zip.end(), signature.begin(), signature.end());
  const auto named = std::search(directory, zip.end(), name.begin(), name.end());
  const auto entry = std::find_end(directory, named, signature.begin(), signature.end());
  ASSERT_NE(entry, named);
  entry[16] ^= 0xFF;
  Write("games.zip", zip);
  TRunResult info = Run({"info", "games.zip"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_NE(info.Out.find("  entry 3: \"bad.scr\", 6912 bytes, screen file, 1 screen\n"
                          "  entry 4: \"c.scr\", 6912 bytes, screen file, 1 screen\n"
                          "  screens: 5\n"
                          "  screen 1: \"a.scr: screen 1\", name \"a         \"\n"
                          "  screen 2: \"two.tap: screen 1\", name \"ONE       \"\n"),
            std::string::npos)
      << info.Out;
  EXPECT_NE(info.Out.find("  screen 5: \"c.scr: screen 1\""), std::string::npos) << info.Out;
  EXPECT_EQ(info.Err, "");
  const struct {
    const char* Block;
    Bytes Screen;
  } rows[] = {{"1", a}, {"3", c}, {"5", c}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Block);
    ASSERT_EQ(Run({"extract", "games.zip", "--block", row.Block, "-o", "out.scr"}).ExitCode, 0);
    EXPECT_EQ(Read("out.scr"), row.Screen);
    std::filesystem::remove(Path("out.scr"));
  }
  TRunResult bad = Run({"extract", "games.zip", "--block", "4", "-o", "bad.scr"});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Err.find("games.zip: bad.scr: it cannot be read: CRC error"), std::string::npos) << bad.Err;
  EXPECT_EQ(Listing(), (std::vector<std::string>{"games.zip"}));
}

TEST_F(FormatsCliTest, WavOfASnapshotPlaysItsScreenUnderTheFileName) {
  Write("jet.sna", Sna48(PatternMemory(8)));
  TRunResult r = Run({"wav", "jet.sna", "-o", "jet.wav"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_GT(Read("jet.wav").size(), 44u);
}

}  // namespace
}  // namespace tessel::test
