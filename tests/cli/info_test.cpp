// info: the figures of screens and the blocks of tapes, as text and as one JSON document.

#include <rapidjson/document.h>

#include "cli/cli_fixture.h"
#include "screen/display_modes.h"
#include "tape/tape_screens.h"

namespace tessel::test {
namespace {

using InfoTest = TCliTest;

TEST_F(InfoTest, ScreenFileTextListsEveryModeWithTheWindowsLine) {
  Bytes screen = PatternScreen(4, true);
  Write("pic.scr", screen);
  TRunResult r = Run({"info", "pic.scr"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::string expected = "pic.scr\n  kind: screen file\n  size: 6912 bytes\n  screen: yes\n  flash: yes\n";
  const char* names[] = {"Original",
                         "Optimized",
                         "Optimized v2",
                         "Inverted",
                         "Original monochrome",
                         "Optimized monochrome",
                         "Optimized v2 monochrome",
                         "Inverted monochrome",
                         "Fewest bits",
                         "Fewest bits monochrome"};
  for (int m = 1; m <= 10; ++m)
    expected += "  mode " + std::to_string(m) + " " + names[m - 1] + ": " +
                BitCountLine(CountOneBits(DeriveMode(screen, m))) + "\n";
  EXPECT_EQ(r.Out, expected);
  EXPECT_EQ(r.Err, "");
}

TEST_F(InfoTest, FlashIsReportedOnlyForScreensWithAFlashAttribute) {
  Bytes noFlash(6912, 0);
  Bytes lastCell = noFlash;
  lastCell[6911] = 0x80;
  Write("plain.scr", noFlash);
  Write("last.scr", lastCell);
  EXPECT_NE(Run({"info", "plain.scr"}).Out.find("flash: no"), std::string::npos);
  EXPECT_NE(Run({"info", "last.scr"}).Out.find("flash: yes"), std::string::npos);
}

TEST_F(InfoTest, TapeTextListsBlocksHeadersAndScreenNames) {
  Bytes first = PatternScreen(1, false), second = PatternScreen(2, false);
  Bytes loader = Header(0, "LOADER", 50, 10, 50), code = CodeHeader("LOGO"), prog = Header(0, "PROG", 6912, 1, 2);
  Write("game.tap", Concat({TapBlock(0, loader), TapBlock(255, Bytes(50, 0x11)), TapBlock(0, code),
                            TapBlock(255, first), TapBlock(0, prog), TapBlock(255, second)}));
  auto sum = [](uint8_t flag, const Bytes& data) {
    for (uint8_t b : data) flag ^= b;
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", flag);
    return std::string(text);
  };
  TRunResult r = Run({"info", "game.tap"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Data offsets: each block adds its 2-byte length word and flag before its data.
  EXPECT_EQ(r.Out,
            "game.tap\n  kind: tape\n  size: 13949 bytes\n  blocks: 6\n"
            "  block 1: offset 3, flag 0, 17 data bytes, checksum " +
                sum(0, loader) +
                ", header type 0 (program) \"LOADER    \", length 50, P1 10, P2 50\n"
                "  block 2: offset 24, flag 255, 50 data bytes, checksum 0xFF\n"
                "  block 3: offset 78, flag 0, 17 data bytes, checksum " +
                sum(0, code) +
                ", header type 3 (code) \"LOGO      \", length 6912, P1 16384, P2 0\n"
                "  block 4: offset 99, flag 255, 6912 data bytes, checksum " +
                sum(255, first) +
                "\n"
                "  block 5: offset 7015, flag 0, 17 data bytes, checksum " +
                sum(0, prog) +
                ", header type 0 (program) \"PROG      \", length 6912, P1 1, P2 2\n"
                "  block 6: offset 7036, flag 255, 6912 data bytes, checksum " +
                sum(255, second) +
                "\n"
                "  screens: 2\n"
                "  screen block 4: offset 99, name \"LOGO      \"\n"
                "  screen block 6: offset 7036, name \"SCREEN$   \"\n");
}

TEST_F(InfoTest, BlockShowsThatScreenLikeAScreenFile) {
  Bytes screen = PatternScreen(9, true);
  Write("game.tap", Concat({TapBlock(0, CodeHeader("LOGO")), TapBlock(255, screen), TapBlock(255, Bytes(6912))}));
  TRunResult r = Run({"info", "game.tap", "--block", "2"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("game.tap\n  kind: tape block 2\n  offset: 24\n  name: \"LOGO      \"\n"
                        "  size: 6912 bytes\n  screen: yes\n  flash: yes\n",
                        0),
            0u)
      << r.Out;
  EXPECT_NE(r.Out.find("  mode 3 Optimized v2: " + BitCountLine(CountOneBits(DeriveMode(screen, 3))) + "\n"),
            std::string::npos);
}

// The window shows both tapes with a warning; info must call the same tapes
// damaged, and keeps refusing one whose checksum does not match.
TEST_F(InfoTest, DamagedTapesAreDamagedAsTheWindowSays) {
  const Bytes screen = PatternScreen(3, false);
  Bytes cut = Concat({TapBlock(0, CodeHeader("LOGO")), TapBlock(255, screen), TapBlock(255, Bytes(100, 1))});
  cut.resize(cut.size() - 40);
  Write("cut.tap", cut);
  TRunResult r = Run({"info", "cut.tap"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("  damaged: the tape is cut short: the block at offset 6937 runs past the end of the file\n"),
            std::string::npos)
      << r.Out;
  r = Run({"info", "--json", "cut.tap"});
  EXPECT_NE(r.Out.find("\"damaged\":\"the tape is cut short: the block at offset 6937 runs past the end of the file\""),
            std::string::npos)
      << r.Out;

  Bytes bad = Concat({TapBlock(0, CodeHeader("LOGO")), TapBlock(255, screen)});
  bad.back() ^= 0x55;
  Write("bad.tap", bad);
  r = Run({"info", "bad.tap"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("block 2"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("checksum does not match"), std::string::npos) << r.Err;
}

TEST_F(InfoTest, JsonIsOneDocumentWithNumbersAndEscapedNames) {
  Bytes screen = PatternScreen(3, true);
  Write("pic.scr", screen);
  // A header name with a quote, a backslash, a control byte and Latin-1 letters.
  Write("odd.tap",
        Concat({TapBlock(0, Header(3, std::string("A\"B\\C\x01\xE9\xFF", 8), 6912, 16384)), TapBlock(255, screen)}));
  Write("caf\xE9.scr", screen);  // a file name that is not UTF-8
  TRunResult r = Run({"info", "--json", "pic.scr", "odd.tap", "caf\xE9.scr"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  rapidjson::Document d = ParseJson(r.Out);
  ASSERT_TRUE(d.IsArray());
  ASSERT_EQ(d.Size(), 3u);

  const auto& pic = d[0];
  EXPECT_EQ(Str(pic, "file"), "pic.scr");
  EXPECT_EQ(Str(pic, "kind"), "screen file");
  EXPECT_EQ(pic["size"].GetInt(), 6912);
  EXPECT_TRUE(pic["screen"].GetBool());
  EXPECT_TRUE(pic["flash"].GetBool());
  ASSERT_EQ(pic["modes"].Size(), 10u);
  for (int m = 1; m <= 10; ++m) {
    const auto& mode = pic["modes"][m - 1];
    uint64_t bits = CountOneBits(DeriveMode(screen, m));
    EXPECT_EQ(mode["mode"].GetInt(), m);
    EXPECT_EQ(mode["setBits"].GetUint64(), bits);
    EXPECT_NEAR(mode["percent"].GetDouble(), double(bits) / 55296 * 100, 0.005);
    EXPECT_EQ(mode["loadingTimeMs"].GetUint64(), (bits * 978 + (55296 - bits) * 489) / 1000);
    EXPECT_EQ(Str(mode, "line"), BitCountLine(bits, '.'));
  }

  const auto& tape = d[1];
  EXPECT_EQ(Str(tape, "kind"), "tape");
  const auto& header = tape["blocks"][0]["header"];
  EXPECT_EQ(Str(header, "name"), "A\"B\\C\x01\xC3\xA9\xC3\xBF  ");
  EXPECT_EQ(header["type"].GetInt(), 3);
  EXPECT_EQ(header["length"].GetInt(), 6912);
  EXPECT_EQ(header["p1"].GetInt(), 16384);
  EXPECT_EQ(tape["blocks"][1]["offset"].GetInt(), 24);
  EXPECT_EQ(tape["blocks"][1]["flag"].GetInt(), 255);
  EXPECT_EQ(tape["screens"][0]["block"].GetInt(), 2);
  EXPECT_EQ(Str(tape["screens"][0], "name"), Str(header, "name"));
  EXPECT_NE(r.Out.find("\\u0001"), std::string::npos);

  EXPECT_EQ(Str(d[2], "file"), "caf\xC3\xA9.scr");
  // The name's own bytes, which open the file again; only where the name is no UTF-8.
  ASSERT_TRUE(d[2].HasMember("file_bytes"));
  std::string name;
  const std::string hex = Str(d[2], "file_bytes");
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) name += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  EXPECT_EQ(name, "caf\xE9.scr");
  EXPECT_TRUE(std::filesystem::exists(Path(name)));
  EXPECT_FALSE(d[0].HasMember("file_bytes"));
}

// Past 2^32 / 978 set bits the loading time wraps in 32 bits, as the line shows
// it; the JSON figure must tell the same time as the line beside it.
TEST_F(InfoTest, JsonLoadingTimeAgreesWithTheLineForHugeFiles) {
  // The largest screen file read at all (1 MB): over an hour of set bits.
  Bytes huge(6912, 0x5A);
  huge.resize(1 << 20, 0xFF);
  Write("huge.scr", huge);
  TRunResult r = Run({"info", "--json", "huge.scr"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // The document owns the values: it must outlive every reference into it.
  const rapidjson::Document d = ParseJson(r.Out);
  const auto& mode = d[0]["modes"][0];
  const uint64_t bits = CountOneBits(huge);
  EXPECT_EQ(mode["loadingTimeMs"].GetUint64(), LoadingTimeMicros(bits) / 1000);
  EXPECT_EQ(Str(mode, "line"), BitCountLine(bits, '.'));
  EXPECT_NE(Str(mode, "line").find("68:35.549"), std::string::npos) << Str(mode, "line");
  EXPECT_EQ(mode["loadingTimeMs"].GetUint64(), 68u * 60000 + 35549);
}

TEST_F(InfoTest, JsonKeepsGoingPastAFailingFileAndExitsWith1) {
  Write("pic.scr", PatternScreen(3, false));
  Write("short.scr", Bytes(100));
  TRunResult r = Run({"info", "--json", "missing.scr", "pic.scr", "short.scr"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Err, "tessel-cli: missing.scr: no such file\n");
  rapidjson::Document d = ParseJson(r.Out);
  ASSERT_TRUE(d.IsArray());
  ASSERT_EQ(d.Size(), 3u);
  EXPECT_EQ(Str(d[0], "error"), "missing.scr: no such file");
  EXPECT_TRUE(d[1]["screen"].GetBool());
  EXPECT_FALSE(d[2]["screen"].GetBool());
  EXPECT_FALSE(d[2].HasMember("modes"));
}

TEST_F(InfoTest, TextUsesTheUsersDecimalSeparatorAndJsonDoesNot) {
  std::filesystem::path locales = Dir / "locales";
  std::filesystem::create_directory(locales);
  std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !std::filesystem::exists(locales / "de_DE.UTF-8"))
    GTEST_SKIP() << "cannot build a German locale here";
  Bytes screen(6912, 0);
  for (std::size_t i = 0; i < 1543; ++i) screen[i] = 0xFF;  // 12344 set bits
  screen[2000] = 1;                                         // 12345: 22.33%
  Write("pic.scr", screen);
  TRunEnvironment german;
  german.Variables = {{"LOCPATH", locales.string()}, {"LC_ALL", "de_DE.UTF-8"}};
  TRunResult text = Run({"info", "pic.scr"}, german);
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find("mode 1 Original: 12345 1-bits (22,33%) = 00:33.076 loading time"), std::string::npos)
      << text.Out;
  TRunResult json = Run({"info", "--json", "pic.scr"}, german);
  rapidjson::Document d = ParseJson(json.Out);
  EXPECT_EQ(Str(d[0]["modes"][0], "line"), "12345 1-bits (22.33%) = 00:33.076 loading time");
  EXPECT_DOUBLE_EQ(d[0]["modes"][0]["percent"].GetDouble(), 22.33);
}

TEST_F(InfoTest, ControlBytesInNamesAreEscapedInText) {
  Write("odd.tap", Concat({TapBlock(0, Header(3, "\x1b[2J", 6912, 16384)), TapBlock(255, Bytes(6912))}));
  TRunResult r = Run({"info", "odd.tap"});
  ASSERT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);
  EXPECT_NE(r.Out.find("\"\\x1B[2J      \""), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace tessel::test
