// Output formats: PNG or animated GIF chosen by the name, tapes from convert,
// and "-o -" for standard output. GIFs are read back by ImageMagick.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "cli/cli_fixture.h"
#include "screen/display_modes.h"
#include "tape/tap_reader.h"
#include "tape/tape_screens.h"

namespace tessel::test {
namespace {

// ImageMagick's own programs; /usr/bin first, where Debian puts them.
std::string Tool(const std::string& name) {
  const std::string debian = "/usr/bin/" + name;
  return access(debian.c_str(), X_OK) == 0 ? debian : name;
}

std::string Capture(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[65536];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// The frame's picture at `zoom` as RGB bytes, as an independent reader gives them.
Bytes ZoomedRgb(const Frame& frame, int zoom) {
  Bytes rgb;
  for (int y = 0; y < Frame::Height * zoom; ++y)
    for (int x = 0; x < Frame::Width * zoom; ++x) {
      const RGB c = frame.Pixel(x / zoom, y / zoom);
      rgb.insert(rgb.end(), {c.R, c.G, c.B});
    }
  return rgb;
}

class OutputFormatsTest : public TCliTest {};

TEST_F(OutputFormatsTest, GifHoldsBothFlashPhasesAt320MsEach) {
  const Bytes screen = PatternScreen(41, true);
  Write("pic.scr", screen);
  for (int zoom : {1, 3}) {
    SCOPED_TRACE(zoom);
    TRunResult r = Run({"render", "pic.scr", "--mode", "2", "--zoom", std::to_string(zoom), "-o", "anim.gif"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string file = Path("anim.gif").string();
    // One line a frame: the canvas size and the delay in hundredths of a second.
    const std::string frames = Capture(Tool("identify") + " -format '%W %H %T\\n' '" + file + "'");
    const std::string size = std::to_string(256 * zoom) + " " + std::to_string(192 * zoom);
    EXPECT_EQ(frames, size + " 32\n" + size + " 32\n");
    EXPECT_NE(Capture(Tool("identify") + " -verbose '" + file + "'").find("Iterations: 0"), std::string::npos)
        << "loops for ever";
    std::optional<Frame> b1, b2;
    ASSERT_TRUE(ScreenToBitmaps(DeriveMode(screen, 2), b1, b2));
    ASSERT_TRUE(b2 && *b1 != *b2);
    const Frame* phases[] = {&*b1, &*b2};
    for (int i = 0; i < 2; ++i) {
      const std::string rgb =
          Capture(Tool("convert") + " '" + file + "' -coalesce -delete " + std::to_string(1 - i) + " -depth 8 rgb:-");
      const Bytes want = ZoomedRgb(*phases[i], zoom);
      ASSERT_EQ(rgb.size(), want.size()) << "frame " << i;
      EXPECT_TRUE(std::equal(want.begin(), want.end(), reinterpret_cast<const uint8_t*>(rgb.data()))) << "frame " << i;
    }
  }
}

TEST_F(OutputFormatsTest, GifOfAScreenWithoutFlashIsOneStillFrame) {
  const Bytes screen = PatternScreen(42, false);
  Write("pic.scr", screen);
  ASSERT_EQ(Run({"render", "pic.scr", "-o", "still.GIF"}).ExitCode, 0);
  const std::string file = Path("still.GIF").string();
  EXPECT_EQ(Capture(Tool("identify") + " -format '%W %H\\n' '" + file + "'"), "256 192\n");
  std::optional<Frame> b1, b2;
  ASSERT_TRUE(ScreenToBitmaps(screen, b1, b2));
  const std::string rgb = Capture(Tool("convert") + " '" + file + "' -depth 8 rgb:-");
  const Bytes want = ZoomedRgb(*b1, 1);
  ASSERT_EQ(rgb.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), reinterpret_cast<const uint8_t*>(rgb.data())));
}

TEST_F(OutputFormatsTest, RenderRefusesANameOfAnotherFormat) {
  Write("pic.scr", PatternScreen(43, false));
  for (const char* name : {"out.jpg", "out", "out.png.bak", "out.tap"}) {
    TRunResult r = Run({"render", "pic.scr", "-o", name});
    EXPECT_EQ(r.ExitCode, 2) << name;
    EXPECT_NE(r.Err.find(".png"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(".gif"), std::string::npos) << r.Err;
    EXPECT_EQ(Listing(), std::vector<std::string>{"pic.scr"}) << name;
  }
  EXPECT_EQ(Run({"render", "pic.scr", "-o", "OUT.Png"}).ExitCode, 0);
}

TEST_F(OutputFormatsTest, ConvertToATapNameWritesATapeThatLoadsBack) {
  const Bytes screen = PatternScreen(44, true);
  Write("rose.scr", screen);
  Write("game.tap", Concat({TapBlock(0, CodeHeader("LOGO")), TapBlock(255, screen)}));
  const struct {
    const char* Input;
    const char* Name;
  } cases[] = {{"rose.scr", "rose      "}, {"game.tap", "LOGO      "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TRunResult r = Run({"convert", c.Input, "--mode", "3", "-o", "new.tap"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const TAP tape(Path("new.tap"));
    ASSERT_EQ(tape.Count(), 2u);
    const TTAPBlock& header = *tape.GetBlock(1);
    EXPECT_TRUE(IsCodeHeader(header));
    EXPECT_EQ(SpeccyNameText(TapeNameFor(tape, *tape.GetBlock(2))), c.Name);
    EXPECT_EQ(header.Bytes[11] | header.Bytes[12] << 8, 6912);
    EXPECT_EQ(header.Bytes[13] | header.Bytes[14] << 8, 16384);
    EXPECT_EQ(tape.GetBlock(2)->BlockType(), 255);
    EXPECT_EQ(tape.GetBlock(2)->Data(), DeriveMode(screen, 3));
  }
}

TEST_F(OutputFormatsTest, DashWritesToStandardOutputWhatAFileWouldHold) {
  Write("pic.scr", PatternScreen(45, true));
  const std::vector<std::vector<std::string>> commands = {{"render", "pic.scr", "--zoom", "2"},
                                                          {"convert", "pic.scr", "--mode", "4"},
                                                          {"wav", "pic.scr", "--rate", "8000", "--bits", "8"}};
  const char* files[] = {"file.png", "file.scr", "file.wav"};
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(files[i]);
    std::vector<std::string> toFile = commands[i], toOut = commands[i];
    toFile.insert(toFile.end(), {"-o", files[i]});
    toOut.insert(toOut.end(), {"-o", "-"});
    ASSERT_EQ(Run(toFile).ExitCode, 0);
    TRunResult r = Run(toOut);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const Bytes file = Read(files[i]);
    EXPECT_EQ(Bytes(r.Out.begin(), r.Out.end()), file);
    EXPECT_FALSE(Exists("-"));
  }
}

TEST_F(OutputFormatsTest, DashRefusesATerminal) {
  Write("pic.scr", PatternScreen(46, false));
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  TRunEnvironment terminal;
  terminal.StandardOutput = ptsname(master);
  TRunResult r = Run({"convert", "pic.scr", "-o", "-"}, terminal);
  close(master);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("terminal"), std::string::npos) << r.Err;
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.scr"});
}

}  // namespace
}  // namespace tessel::test
