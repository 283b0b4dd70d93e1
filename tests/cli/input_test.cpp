// Which files are screens or tapes, which screen a tape yields, and how bad input is reported.

#include <fstream>

#include "cli/cli_fixture.h"
#include "screen/display_modes.h"

namespace tessel::test {
namespace {

class InputTest : public TCliTest {
 protected:
  int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }
};

struct TKindCase {
  std::string Name;
  std::size_t Size;
  int ExitCode;
  std::string Expected;  // part of stdout on success, of stderr on failure
};

TEST_F(InputTest, FileKindFollowsExtensionThenSize) {
  const TKindCase cases[] = {
      {"pic.scr", 6912, 0, "kind: screen file"},
      {"PIC.SCR", 6912, 0, "kind: screen file"},
      {"long.scr", 7000, 0, "size: 7000 bytes\n  screen: yes"},
      {"short.scr", 6911, 0, "size: 6911 bytes\n  screen: no"},
      {"pic.bin", 6912, 0, "kind: screen file"},
      {"noextension", 6912, 0, "kind: screen file"},
      {"pic.bin", 6913, 1, "pic.bin: not a screen file or tape"},
      {"pic.bin", 6911, 1, "pic.bin: not a screen file or tape"},
      {"scr", 100, 1, "scr: not a screen file or tape"},
      {"game.TaP", 0, 0, "kind: tape\n  size: 0 bytes\n  blocks: 0"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Path(c.Name));
    Bytes data = PatternScreen(7, false);
    data.resize(c.Size, 0x55);
    Write(c.Name, data);
    TRunResult r = Run({"info", c.Name});
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Name << " " << c.Size << r.Err;
    const std::string& text = c.ExitCode == 0 ? r.Out : r.Err;
    EXPECT_NE(text.find(c.Expected), std::string::npos) << c.Name << " " << c.Size << ": " << text;
    if (c.ExitCode != 0) {
      EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    }
  }
}

TEST_F(InputTest, ScreenFileOf7000BytesIsAScreenCountedOverAllItsBytes) {
  Bytes data = PatternScreen(8, false);
  data.resize(7000, 0xFF);
  Write("long.scr", data);
  TRunResult r = Run({"info", "long.scr"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("mode 1 Original: " + BitCountLine(CountOneBits(data)) + "\n"), std::string::npos) << r.Out;
}

TEST_F(InputTest, BadInputFailsWithOneLineNamingFileAndReason) {
  Write("short.scr", Bytes(6911));
  Bytes badChecksum = TapBlock(255, PatternScreen(1, false));
  badChecksum.back() ^= 0x01;
  Write("bad.tap", badChecksum);
  Write("tiny.tap", Concat({TapBlock(0, CodeHeader("X")), Bytes{1, 0, 0xFF}, TapBlock(255, Bytes(10))}));
  Write("noscreen.tap", Concat({TapBlock(0, CodeHeader("X")), TapBlock(255, Bytes(100))}));
  std::filesystem::create_directory(Path("folder.scr"));
  struct {
    std::vector<std::string> Args;
    std::string Error;
  } cases[] = {
      {{"render", "missing.scr", "-o", "o.png"}, "tessel-cli: missing.scr: no such file\n"},
      {{"info", "missing.tap"}, "tessel-cli: missing.tap: no such file\n"},
      {{"render", "folder.scr", "-o", "o.png"}, "tessel-cli: folder.scr: is a folder, not a file\n"},
      {{"render", "short.scr", "-o", "o.png"},
       "tessel-cli: short.scr: not a screen: it holds 6911 bytes, fewer than 6912\n"},
      {{"convert", "short.scr", "-o", "o.scr"}, "short.scr: not a screen"},
      {{"wav", "short.scr", "-o", "o.wav"}, "short.scr: not a screen"},
      {{"save", "short.scr"}, "short.scr: not a screen"},
      {{"info", "bad.tap"}, "tessel-cli: bad.tap: Cannot load block 1 at offset 3: checksum does not match\n"},
      {{"extract", "tiny.tap", "-o", "o.scr"},
       "tessel-cli: tiny.tap: Cannot load block 2 at offset 24: its length word 1 leaves no room for a flag and a "
       "checksum\n"},
      {{"render", "noscreen.tap", "-o", "o.png"}, "noscreen.tap: the tape holds no screen block"},
      {{"extract", "short.scr", "-o", "o.scr"}, "short.scr: not a tape"},
  };
  for (const auto& c : cases) {
    TRunResult r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, 1) << c.Args[1];
    EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
    EXPECT_EQ(Lines(r.Err), 1) << r.Err;
    EXPECT_FALSE(Exists("o.png") || Exists("o.scr") || Exists("o.wav"));
    EXPECT_FALSE(Exists("short.scr.BAK"));
  }
}

// One number finds a damaged block both in the error and in info's list of the
// same tape with the damage mended.
TEST_F(InputTest, AChecksumErrorNamesTheOffsetInfoListsForTheBlock) {
  const Bytes good = Concat({TapBlock(0, Header(0, "LOADER", 50, 10, 50)), TapBlock(255, Bytes(50, 0x11)),
                             TapBlock(0, CodeHeader("PIC")), TapBlock(255, PatternScreen(5, false))});
  Write("good.tap", good);
  Bytes bad = good;
  bad.back() ^= 1;
  Write("bad.tap", bad);
  const TRunResult info = Run({"info", "good.tap"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_NE(info.Out.find("  block 4: offset 99, flag 255, 6912 data bytes"), std::string::npos) << info.Out;
  EXPECT_EQ(Run({"info", "bad.tap"}).Err,
            "tessel-cli: bad.tap: Cannot load block 4 at offset 99: checksum does not match\n");
}

// A screen file is read only up to 1 MB: a huge sparse file or a link to an
// endless device is refused at once, naming the file and its size.
TEST_F(InputTest, HugeOrEndlessScreenFileIsRefusedWithItsNameAndSize) {
  { std::ofstream big(Path("big.scr")); }
  std::filesystem::resize_file(Path("big.scr"), uint64_t(1) << 30);
  std::filesystem::create_symlink("/dev/zero", Path("zero.scr"));
  Bytes limit = PatternScreen(9, false);
  limit.resize(1 << 20, 0x01);
  Write("limit.scr", limit);
  struct {
    std::vector<std::string> Args;
    std::string Error;
  } cases[] = {
      {{"info", "big.scr"}, "tessel-cli: big.scr: too large for a screen file: 1073741824 bytes (at most 1048576)\n"},
      {{"render", "zero.scr", "-o", "o.png"},
       "tessel-cli: zero.scr: too large for a screen file: more than 1048576 bytes\n"},
      {{"save", "big.scr"}, "tessel-cli: big.scr: too large for a screen file: 1073741824 bytes (at most 1048576)\n"},
  };
  for (const auto& c : cases) {
    TRunResult r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, 1) << c.Args[1];
    EXPECT_EQ(r.Err, c.Error);
  }
  TRunResult atLimit = Run({"info", "limit.scr"});
  EXPECT_EQ(atLimit.ExitCode, 0) << atLimit.Err;
  EXPECT_EQ(std::filesystem::file_size(Path("big.scr")), uint64_t(1) << 30);
  EXPECT_FALSE(Exists("big.scr.BAK"));
}

// Escape sequences and line breaks in a file name would drive the terminal;
// they appear as \xNN, as control bytes in tape names do.
TEST_F(InputTest, FileNamesReachTheTerminalEscaped) {
  const std::string odd = "a\x1b[31mb\nc.scr";
  const std::string shown = "a\\x1B[31mb\\x0Ac.scr";
  Write(odd, PatternScreen(10, false));
  Write("short\x1b]0;x\x07.scr", Bytes(100));
  struct {
    std::vector<std::string> Args;
    std::string Expected;  // stdout on success, stderr on failure
    int ExitCode;
  } cases[] = {
      {{"info", odd}, shown + "\n  kind: screen file", 0},
      {{"info", "missing\x1b[2J.scr"}, "tessel-cli: missing\\x1B[2J.scr: no such file\n", 1},
      {{"save", "short\x1b]0;x\x07.scr"}, "tessel-cli: short\\x1B]0;x\\x07.scr: not a screen", 1},
      {{"render", odd, "-o", "no\rfolder/o.png"},
       "tessel-cli: no\\x0Dfolder/o.png: cannot create a file in no\\x0Dfolder",
       1},
      {{"convert", odd, "-o", odd}, "tessel-cli: " + shown + ": is the input file " + shown + "; refusing", 1},
  };
  for (const auto& c : cases) {
    TRunResult r = Run(c.Args);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Args[0] << r.Err;
    const std::string& text = c.ExitCode == 0 ? r.Out : r.Err;
    EXPECT_EQ(text.rfind(c.Expected, 0), 0u) << c.Args[0] << ": " << text;
    EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << r.Out;
    EXPECT_LE(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  }
}

class SeveralScreensTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    First = PatternScreen(21, false);
    Second = PatternScreen(22, true);
    // Blocks: 1 code header, 2 screen, 3 program header, 4 screen, 5 a short data block.
    Write("two.tap",
          Concat({TapBlock(0, CodeHeader("FIRST")), TapBlock(255, First),
                  TapBlock(0, Header(0, "LOADER", 100, 10, 100)), TapBlock(255, Second), TapBlock(255, Bytes(5, 1))}));
  }
  Bytes First, Second;
};

TEST_F(SeveralScreensTest, WithoutBlockEveryCommandListsTheScreensAndFails) {
  for (std::vector<std::string> args : {std::vector<std::string>{"render", "two.tap", "-o", "o.png"},
                                        {"convert", "two.tap", "-o", "o.scr"},
                                        {"extract", "two.tap", "-o", "o.scr"},
                                        {"wav", "two.tap", "-o", "o.wav"},
                                        {"save", "two.tap"}}) {
    TRunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 1) << args[0];
    EXPECT_EQ(r.Err,
              "tessel-cli: two.tap: the tape holds 2 screens; choose one with --block N:\n"
              "  block 2 at offset 24: \"FIRST     \"\n"
              "  block 4 at offset " +
                  std::to_string(24 + 6913 + 21 + 3) + ": \"SCREEN$   \"\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"two.tap"});
  }
}

TEST_F(SeveralScreensTest, BlockMustNameAScreenBlockOfTheTape) {
  struct {
    std::string Block;
    int ExitCode;
    std::string Error;
  } cases[] = {
      {"2", 0, ""},
      {"4", 0, ""},
      {"1", 1, "two.tap: block 1 is not a screen (it holds 17 data bytes, a screen 6912)"},
      {"5", 1, "two.tap: block 5 is not a screen (it holds 5 data bytes"},
      {"6", 1, "two.tap: has no block 6 (the tape has 5 blocks)"},
  };
  for (const auto& c : cases) {
    TRunResult r = Run({"extract", "two.tap", "--block", c.Block, "-o", "o.scr"});
    EXPECT_EQ(r.ExitCode, c.ExitCode) << c.Block << r.Err;
    EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
    EXPECT_EQ(Exists("o.scr"), c.ExitCode == 0);
    if (c.ExitCode == 0) {
      EXPECT_EQ(Read("o.scr"), c.Block == "2" ? First : Second);
    }
    std::filesystem::remove(Path("o.scr"));
  }
}

TEST_F(InputTest, BlockOnAScreenFileIsRefused) {
  Write("pic.scr", PatternScreen(1, false));
  TRunResult r = Run({"render", "pic.scr", "--block", "1", "-o", "o.png"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("pic.scr: --block applies to tapes, snapshots and archives only"), std::string::npos) << r.Err;
  EXPECT_FALSE(Exists("o.png"));
}

TEST_F(InputTest, TapeWithOneScreenNeedsNoBlockAndAFlag0ScreenCounts) {
  Bytes screen = PatternScreen(5, false);
  Write("one.tap", Concat({TapBlock(0, Header(0, "LOADER", 10, 0, 10)), TapBlock(0, screen)}));
  ASSERT_EQ(Run({"extract", "one.tap", "-o", "o.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("o.scr"), screen);
}

// A tape of several megabytes is read into pages of its own rather than the
// heap: its blocks, names and screens come out as from a small one, and the
// last screen's bytes are whole.
TEST_F(InputTest, ATapeOfSeveralMegabytesReadsWhole) {
  Bytes tape;
  const int screens = 700;  // about 4.9 MB
  for (int i = 0; i < screens; ++i) {
    const Bytes header = TapBlock(0, CodeHeader("S" + std::to_string(i)));
    const Bytes data = TapBlock(0xFF, PatternScreen(uint32_t(i), false));
    tape.insert(tape.end(), header.begin(), header.end());
    tape.insert(tape.end(), data.begin(), data.end());
  }
  ASSERT_GT(tape.size(), std::size_t(4) << 20);
  Write("big.tap", tape);
  const TRunResult info = Run({"info", "big.tap"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_NE(info.Out.find("blocks: " + std::to_string(2 * screens) + "\n"), std::string::npos);
  EXPECT_NE(info.Out.find("screen block 1400: offset " + std::to_string(tape.size() - 6913) + ", name \"S699"),
            std::string::npos);
  ASSERT_EQ(Run({"extract", "big.tap", "--block", "1400", "-o", "last.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("last.scr"), PatternScreen(699, false));
}

}  // namespace
}  // namespace tessel::test
