// loading: the loading view as a GIF or PNG frames, read back by ImageMagick
// and compared with a rendering worked out here from the tape's own timing.

#include <bit>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/cli_fixture.h"
#include "screen/screen_data.h"
#include "tape/tape_builder_fixture.h"

namespace tessel::test {
namespace {

constexpr uint64_t Hz = 22050;
constexpr uint8_t Blue = 1, Cyan = 5, Yellow = 6, White = 7;

// Half-pulses at 22050 Hz: a zero bit's half is 5 samples, a one bit's 11;
// a 5000 ms leader with its sync is 112,905 samples, a 2000 ms one 45,173; the
// tail 22; a second of silence 22,050.
uint64_t ByteSamples(uint8_t b) { return 2 * (uint64_t(std::popcount(b)) * 11 + uint64_t(8 - std::popcount(b)) * 5); }

Bytes Block(uint8_t flag, const Bytes& data) {
  Bytes block{flag};
  uint8_t check = flag;
  for (uint8_t d : data) block.push_back(d), check ^= d;
  block.push_back(check);
  return block;
}

// What the Spectrum shows, worked out from the figures above and the ROM's
// loader: while the screen block sounds, yellow for a high half and blue for a
// low one (cyan for the very first), white after it; byte n in place once the
// halves of the block's (n + 1)th byte have sounded; frames of 69,888 T-states
// at 3.5 MHz, the screen read from line 64, FLASH swapped every 16 frames.
class TReference {
 public:
  TReference(const Bytes& screen, const std::string& name) : Screen(screen) {
    uint64_t at = 112905 + 22 + 22050 + 45173;
    for (uint8_t b : Block(0, Header(3, name, 6912, 16384))) at += ByteSamples(b);
    const Bytes data = Block(0xFF, screen);
    for (std::size_t i = 0; i < data.size(); ++i) {
      for (int bit = 7; bit >= 0; --bit) {
        const uint64_t half = (data[i] >> bit) & 1 ? 11 : 5;
        Halves.push_back({at + half, Halves.empty() ? Cyan : Yellow});
        Halves.push_back({at + 2 * half, Blue});
        at += 2 * half;
      }
      if (i >= 1 && i <= screen.size()) ByteEnds.push_back(at);
    }
    FirstSample = Halves.front().first - ByteSamples(0xFF) / 16;
    Samples = at + 22 + 22050;
  }

  // The 320 x 240 RGB picture at `us` microseconds.
  Bytes At(uint64_t us) const {
    const uint64_t frame = us * 7 / 2 / 69888;
    const uint64_t read = SampleAt(frame * 69888 + 64 * 224);
    Bytes loaded(6912, 0);
    std::fill(loaded.begin() + 6144, loaded.end(), 0x38);
    for (std::size_t i = 0; i < ByteEnds.size() && ByteEnds[i] <= read; ++i) loaded[i] = Screen[i];
    std::optional<Frame> b1, b2;
    EXPECT_TRUE(ScreenToBitmaps(loaded, b1, b2));
    const Frame& screen = (frame / 16) % 2 == 1 && b2 ? *b2 : *b1;
    Bytes rgb;
    for (int y = 0; y < 240; ++y) {
      const RGB border = SpectrumColor(BorderAt(SampleAt(frame * 69888 + uint64_t(40 + y) * 224)), false);
      for (int x = 0; x < 320; ++x) {
        const bool inside = x >= 32 && x < 288 && y >= 24 && y < 216;
        const RGB c = inside ? screen.Pixel(x - 32, y - 24) : border;
        rgb.insert(rgb.end(), {c.R, c.G, c.B});
      }
    }
    return rgb;
  }

  // When byte n of the screen is in place, in microseconds.
  uint64_t ByteUs(std::size_t n) const { return ByteEnds[n] * 1'000'000 / Hz; }

  uint64_t Samples = 0;  // the whole signal

 private:
  static uint64_t SampleAt(uint64_t state) { return state * Hz / 3'500'000; }
  uint8_t BorderAt(uint64_t sample) const {
    EXPECT_GE(sample, FirstSample) << "the reference knows the screen block and what follows only";
    for (const auto& [end, colour] : Halves)
      if (sample < end) return colour;
    return White;
  }

  Bytes Screen;
  std::vector<std::pair<uint64_t, uint8_t>> Halves;  // end, colour
  std::vector<uint64_t> ByteEnds;
  uint64_t FirstSample = 0;
};

class LoadingTest : public TCliTest {
 protected:
  // Runs a command line in the test's folder and returns its standard output.
  std::string Shell(const std::string& command) const {
    const std::string line = "cd '" + Dir.string() + "' && " + command + " 2>&1";
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r")) {
      char buffer[4096];
      while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }
  // ImageMagick's reading of one frame as 8-bit RGB, the GIF's frames drawn
  // one over the other up to it.
  Bytes ImageRgb(const std::string& image, int gifFrame = -1) const {
    std::string source = image;
    if (gifFrame >= 0)
      source = "'" + image + "[0-" + std::to_string(gifFrame) + "]' -coalesce" +
               (gifFrame > 0 ? " -delete 0-" + std::to_string(gifFrame - 1) : "");
    const std::string output = Shell("convert " + source + " -depth 8 rgb:frame.rgb");
    EXPECT_EQ(output, "");
    return Read("frame.rgb");
  }
  std::vector<std::string> Lines(const std::string& text) const {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ExpectPicture(const Bytes& got, const Bytes& want, const std::string& what) const {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); i += 3)
      if (got[i] != want[i] || got[i + 1] != want[i + 1] || got[i + 2] != want[i + 2])
        FAIL() << what << ": pixel (" << i / 3 % 320 << ", " << i / 3 / 320 << ") differs";
  }
};

// Ten seconds in, the screen block is loading: the frame on show then, read
// back by ImageMagick, is the reference rendering pixel for pixel; the frames
// add up to the sound's length at 4 hundredths of a second each.
TEST_F(LoadingTest, GifFrameAtTenSecondsIsTheReferenceRendering) {
  const Bytes screen = PatternScreen(7, true);
  Write("pic.scr", screen);
  TRunResult r = Run({"loading", "pic.scr", "--name", "PIC", "-o", "pic.gif"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  const TReference reference(screen, "PIC");

  const std::vector<std::string> frames = Lines(Shell("identify -format '%T %W %H\\n' pic.gif"));
  ASSERT_GT(frames.size(), 100u);
  int shown = -1;
  uint64_t total = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    int delay = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(frames[i].c_str(), "%d %d %d", &delay, &width, &height), 3) << frames[i];
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(delay % 4, 0);
    if (total <= 1000 && total + uint64_t(delay) > 1000) shown = int(i);
    total += uint64_t(delay);
  }
  EXPECT_EQ(total, 4 * ((reference.Samples * 25 + Hz - 1) / Hz));
  ASSERT_GT(shown, 0);
  ExpectPicture(ImageRgb("pic.gif", shown), reference.At(10'000'000), "10 s");
}

// PNG frames, 50 a second, into a folder: the attributes arriving, and the
// finished screen flashing in its white border at the end, each the
// reference rendering.
TEST_F(LoadingTest, PngFramesInAFolderAreTheReferenceRenderings) {
  const Bytes screen = PatternScreen(8, true);
  Write("pic.scr", screen);
  std::filesystem::create_directory(Path("frames"));
  TRunResult r = Run({"loading", "pic.scr", "--fps", "50", "-o", "frames"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const TReference reference(screen, "pic");
  const uint64_t count = (reference.Samples * 50 + Hz - 1) / Hz;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("frames")), {}), std::ptrdiff_t(count));
  char name[32];
  const uint64_t attributes = reference.ByteUs(6144 + 300) / 20'000;
  for (uint64_t n : {attributes, count - 20, count - 1}) {
    std::snprintf(name, sizeof name, "frames/frame-%05llu.png", static_cast<unsigned long long>(n + 1));
    ExpectPicture(ImageRgb(name), reference.At(n * 20'000), name);
  }
  EXPECT_NE(reference.At((count - 20) * 20'000), reference.At((count - 1) * 20'000)) << "two FLASH phases";
}

TEST_F(LoadingTest, APatternNumbersTheFilesFromOneAtTheZoom) {
  Write("pic.scr", PatternScreen(9, false));
  TRunResult r = Run({"loading", "pic.scr", "--zoom", "2", "-o", "load-%03d.png"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const TReference reference(PatternScreen(9, false), "pic");
  const uint64_t count = (reference.Samples * 25 + Hz - 1) / Hz;
  ASSERT_GT(count, 999u);
  EXPECT_TRUE(Exists("load-001.png"));
  EXPECT_TRUE(Exists("load-" + std::to_string(count) + ".png"));
  EXPECT_FALSE(Exists("load-000.png"));
  EXPECT_FALSE(Exists("load-" + std::to_string(count + 1) + ".png"));
  EXPECT_EQ(Shell("identify -format '%w %h' load-500.png"), "640 480");
}

// A minute of a busy screen (all bytes random, the longest signals) at 25
// frames a second stays well under 10 MB.
TEST_F(LoadingTest, ABusyScreensGifStaysSmall) {
  Write("busy.scr", RandomScreen(31));
  ASSERT_EQ(Run({"loading", "busy.scr", "-o", "busy.gif"}).ExitCode, 0);
  const auto size = std::filesystem::file_size(Path("busy.gif"));
  EXPECT_LT(size, 10'000'000u);
  EXPECT_GT(Lines(Shell("identify busy.gif")).size(), 500u);
}

TEST_F(LoadingTest, BadOutputsAndRatesAreUsageErrors) {
  Write("pic.scr", PatternScreen(1, false));
  struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"-o", "out.txt"}, "-o must name a .gif file, an existing folder, or PNG files with a %d field"},
      {{"-o", "a%d-%d.png"}, "exactly one %d"},
      {{"-o", "a%5d.png"}, "exactly one %d"},
      {{"-o", "out.gif", "--fps", "30"}, "--fps must be 25 or 50, not '30'"},
      {{"-o", "out.gif", "--rate", "8000"}, "unknown option '--rate'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"loading", "pic.scr"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    TRunResult r = Run(args);
    EXPECT_EQ(r.ExitCode, 2) << c.Message;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("tessel-cli loading --help"), std::string::npos);
    EXPECT_EQ(Listing(), std::vector<std::string>{"pic.scr"});
  }
}

// A frame that cannot be written stops the run, and the frames it had
// written go: no half sequence is left behind. Files that were there stay.
TEST_F(LoadingTest, AFailedSequenceTakesItsFramesAway) {
  Write("pic.scr", PatternScreen(2, false));
  std::filesystem::create_directories(Path("frames/frame-00003.png"));
  Write("frames/notes.txt", Bytes{'x'});
  TRunResult r = Run({"loading", "pic.scr", "-o", "frames"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("frames/frame-00003.png: cannot write: Is a directory"), std::string::npos) << r.Err;
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(Path("frames"))) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"frame-00003.png", "notes.txt"}));
}

TEST_F(LoadingTest, TheInputIsNeverTheOutput) {
  const Bytes screen = PatternScreen(3, false);
  Write("pic.gif", screen);  // 6912 bytes: a screen, whatever its name
  TRunResult r = Run({"loading", "pic.gif", "-o", "./pic.gif"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("is the input file"), std::string::npos) << r.Err;
  EXPECT_EQ(Read("pic.gif"), screen);
}

}  // namespace
}  // namespace tessel::test
