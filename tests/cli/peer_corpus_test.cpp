// Files as other programs make them, made here at test time: BASIC loaders by
// zmakebas, TZX tapes by tapeconv (plain, with a loading screen and with archive
// info), snapshots by snapconv in every form it writes. Each file's screen is
// listed, drawn and extracted exactly; each is saved back in another mode and
// the peer reads the result again, with everything but the screen unchanged.

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "cli/cli_fixture.h"
#include "formats/formats_builder_fixture.h"
#include "tape/tape_builder_fixture.h"

namespace tessel::test {
namespace {

constexpr std::size_t ScreenSize = 6912;

class PeerCorpusTest : public TCliTest {
 protected:
  static bool Have(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
  }
  // Skips the test, naming what is missing, unless every tool is there.
  static std::string Missing(std::initializer_list<const char*> tools) {
    std::string missing;
    for (const char* tool : tools)
      if (!Have(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    return missing;
  }
  // Runs a peer in the test's folder; its output goes to peer.log, shown on failure.
  void Peer(const std::string& command) const {
    const int status = std::system(("cd '" + Dir.string() + "' && " + command + " >peer.log 2>&1").c_str());
    const Bytes log = Read("peer.log");
    ASSERT_EQ(status, 0) << command << ":\n" << std::string(log.begin(), log.end());
  }

  // Bytes [at, at + length) may differ; every other byte must be the same.
  static void ExpectSameOutside(const Bytes& a, const Bytes& b, std::size_t at, std::size_t length) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i < at || i >= at + length) {
        ASSERT_EQ(a[i], b[i]) << "offset " << i;
      }
    }
  }

  // info lists exactly one screen at `offset`; extract gives `screen`; render
  // draws what the same screen as a .scr file draws.
  void ExpectOneScreen(const std::string& name, const Bytes& screen, std::size_t offset) {
    const TRunResult info = Run({"info", name});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_EQ(info.Err, "");
    EXPECT_EQ(info.Out.find("damaged"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("  screens: 1\n"), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("offset " + std::to_string(offset)), std::string::npos) << info.Out;
    ASSERT_EQ(Run({"extract", name, "-o", "got.scr"}).ExitCode, 0);
    EXPECT_EQ(Read("got.scr"), screen);
    Write("want.scr", screen);
    ASSERT_EQ(Run({"render", name, "--mode", "3", "-o", "got.png"}).ExitCode, 0);
    ASSERT_EQ(Run({"render", "want.scr", "--mode", "3", "-o", "want.png"}).ExitCode, 0);
    EXPECT_EQ(Read("got.png"), Read("want.png"));
    for (const char* made : {"got.scr", "want.scr", "got.png", "want.png"}) std::filesystem::remove(Path(made));
  }

  // Where `part` first stands in `whole`; the whole's size when nowhere.
  static std::size_t Find(const Bytes& whole, const Bytes& part) {
    return std::size_t(std::search(whole.begin(), whole.end(), part.begin(), part.end()) - whole.begin());
  }

  // The screen of display mode 4 (inverted) of `name`, as convert writes it.
  Bytes ModeFour(const std::string& name) {
    EXPECT_EQ(Run({"convert", name, "--mode", "4", "-o", "mode4.scr"}).ExitCode, 0);
    Bytes screen = Read("mode4.scr");
    std::filesystem::remove(Path("mode4.scr"));
    return screen;
  }
};

TEST_F(PeerCorpusTest, TapesFromZmakebasAndTapeconvOpenAndSaveBack) {
  if (const std::string missing = Missing({"zmakebas", "tapeconv", "tzxlist"}); !missing.empty())
    GTEST_SKIP() << "not installed: " << missing << " (scripts/install-deps.sh installs them)";
  const Bytes screen = PatternScreen(21, true);
  std::ofstream(Path("loader.bas")) << "10 LOAD \"\" SCREEN$\n";
  Peer("zmakebas -a 10 -n LOADER -o loader.tap loader.bas");
  const Bytes loader = Read("loader.tap");
  ASSERT_GT(loader.size(), 19u + 4);
  Write("game.tap", Concat({loader, TapBlock(0, CodeHeader("PIC")), TapBlock(255, screen)}));
  Write("pic.scr", screen);
  Write("info.tzx", TTzxBuilder().ArchiveInfo({{0, "Corpus"}, {2, "Tessel tests"}}).Bytes);
  Peer("tapeconv game.tap plain.tzx");
  Peer("tapeconv -s pic.scr game.tap screen.tzx");
  Peer("tapeconv -a info.tzx game.tap archive.tzx");

  for (const char* name : {"game.tap", "plain.tzx", "screen.tzx", "archive.tzx"}) {
    SCOPED_TRACE(name);
    const Bytes original = Read(name);
    const std::size_t offset = Find(original, screen);
    ExpectOneScreen(name, screen, offset);
    if (std::string(name) == "archive.tzx") {
      EXPECT_NE(Run({"info", name}).Out.find("title \"Corpus\", author \"Tessel tests\""), std::string::npos);
    }

    const Bytes inverted = ModeFour(name);
    ASSERT_EQ(Run({"save", name, "--mode", "4"}).ExitCode, 0);
    const Bytes saved = Read(name);
    ExpectSameOutside(original, saved, offset, ScreenSize + 1);
    // The peer reads the saved tape and writes it anew; its screen is the inverted one.
    Peer(std::string("tzxlist ") + name);
    Peer(std::string("tapeconv ") + name + " back.tap");
    ExpectOneScreen("back.tap", inverted, Find(Read("back.tap"), inverted));
    std::filesystem::remove(Path("back.tap"));
  }
}

TEST_F(PeerCorpusTest, SnapshotsFromSnapconvOpenAndSaveBack) {
  if (const std::string missing = Missing({"snapconv"}); !missing.empty())
    GTEST_SKIP() << "not installed: " << missing << " (scripts/install-deps.sh installs them)";
  const TMemoryImage memory = PatternMemory(22);
  const Bytes screen(memory.Banks[5].begin(), memory.Banks[5].begin() + ScreenSize);
  Write("source.sna", Sna48(memory));
  // .szx is read only by the peer: it stands between Tessel's own fixture and the files made from it.
  Peer("snapconv source.sna source.szx");
  const struct {
    const char* Name;
    const char* Make;
  } cases[] = {
      {"from-szx.sna", "snapconv source.szx from-szx.sna"},
      {"packed.z80", "snapconv -c source.szx packed.z80"},
      {"plain.z80", "snapconv -n source.szx plain.z80"},
      {"default.z80", "snapconv source.sna default.z80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Peer(c.Make);
    const TRunResult info = Run({"info", c.Name});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_NE(info.Out.find("  machine: 48K"), std::string::npos) << info.Out;
    const std::size_t at = info.Out.find("  screen 1: bank 5, shown, offset ");
    ASSERT_NE(at, std::string::npos) << info.Out;
    const std::size_t offset = std::stoul(info.Out.substr(at + 34));
    ExpectOneScreen(c.Name, screen, offset);

    // The whole memory as the peer sees it, before and after saving: only the screen changes.
    Peer(std::string("snapconv ") + c.Name + " before.sna");
    const Bytes inverted = ModeFour(c.Name);
    ASSERT_EQ(Run({"save", c.Name, "--mode", "4"}).ExitCode, 0);
    Peer(std::string("snapconv ") + c.Name + " after.sna");
    const Bytes before = Read("before.sna"), after = Read("after.sna");
    constexpr std::size_t SnaHeader = 27;  // the registers; RAM from 0x4000 follows, the screen first
    ExpectSameOutside(before, after, SnaHeader, ScreenSize);
    ASSERT_GE(after.size(), SnaHeader + ScreenSize);
    EXPECT_EQ(Bytes(after.begin() + SnaHeader, after.begin() + SnaHeader + ScreenSize), inverted);
  }
}

// A 128K snapshot showing its shadow screen (bank 7): both screens listed, the
// shown one saved back, and in the peer's 128K .sna only bank 7's screen changes.
TEST_F(PeerCorpusTest, A128KSnapshotFromSnapconvSavesIntoTheShownBank) {
  if (const std::string missing = Missing({"snapconv"}); !missing.empty())
    GTEST_SKIP() << "not installed: " << missing << " (scripts/install-deps.sh installs them)";
  const TMemoryImage memory = PatternMemory(23);
  const Bytes shown(memory.Banks[7].begin(), memory.Banks[7].begin() + ScreenSize);
  Write("source.sna", Sna128(memory, 0x08));
  Peer("snapconv source.sna source.szx");
  Peer("snapconv source.szx game.z80");
  const TRunResult info = Run({"info", "game.z80"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_NE(info.Out.find("  port 0x7FFD: 0x08\n  screens: 2\n  screen 1: bank 7, shown"), std::string::npos)
      << info.Out;
  ASSERT_EQ(Run({"extract", "game.z80", "--block", "1", "-o", "got.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("got.scr"), shown);

  Peer("snapconv game.z80 before.sna");
  ASSERT_EQ(Run({"convert", "game.z80", "--block", "1", "--mode", "4", "-o", "mode4.scr"}).ExitCode, 0);
  ASSERT_EQ(Run({"save", "game.z80", "--block", "1", "--mode", "4"}).ExitCode, 0);
  Peer("snapconv game.z80 after.sna");
  // Registers, banks 5, 2 and the paged 0, PC and port, then banks 1, 3, 4, 6 and 7.
  const std::size_t bank7 = 27 + 3 * 16384 + 4 + 4 * 16384;
  const Bytes before = Read("before.sna"), after = Read("after.sna");
  ASSERT_EQ(after.size(), bank7 + 16384);
  ExpectSameOutside(before, after, bank7, ScreenSize);
  EXPECT_EQ(Bytes(after.begin() + bank7, after.begin() + bank7 + ScreenSize), Read("mode4.scr"));
}

}  // namespace
}  // namespace tessel::test
