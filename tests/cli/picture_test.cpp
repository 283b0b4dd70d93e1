// Pictures through the real tessel-cli: Tessel's own PNG exports convert back
// to screens that render to the same image (ImageMagick compares), info says
// exact or converted with the error, the import options reach the conversion,
// and a picture is never written into.

#include <cstdlib>

#include "cli/cli_fixture.h"

namespace tessel::test {
namespace {

class PictureTest : public TCliTest {
 protected:
  // ImageMagick's count of differing pixels between two image files.
  std::string DifferentPixels(const std::string& a, const std::string& b) const {
    const std::string command = "compare -metric AE " + Path(a).string() + " " + Path(b).string() + " null: 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) pclose(pipe);
    return out;
  }
  void Magick(const std::string& arguments) const {
    const std::string command = "cd " + Dir.string() + " && convert " + arguments + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(PictureTest, RenderedPngsConvertBackToTheSameImageAtEveryZoom) {
  Write("art.scr", PatternScreen(41, false));
  for (const std::string zoom : {"1", "2", "3"}) {
    SCOPED_TRACE("zoom " + zoom);
    ASSERT_EQ(Run({"render", "art.scr", "--zoom", zoom, "-o", "art.png"}).ExitCode, 0);
    const TRunResult convert = Run({"convert", "art.png", "-o", "back.scr"});
    ASSERT_EQ(convert.ExitCode, 0) << convert.Err;
    ASSERT_EQ(Run({"render", "back.scr", "--zoom", zoom, "-o", "back.png"}).ExitCode, 0);
    EXPECT_EQ(DifferentPixels("art.png", "back.png"), "0");
    const TRunResult info = Run({"info", "art.png"});
    EXPECT_NE(info.Out.find("  import: exact (the picture is a Spectrum screen)\n"), std::string::npos) << info.Out;
  }
}

// The FLASH phase drawn becomes a screen without FLASH that shows it steadily.
TEST_F(PictureTest, EachFlashPhaseComesBackWithoutFlash) {
  Write("flash.scr", PatternScreen(42, true));
  for (const std::string phase : {"0", "1"}) {
    ASSERT_EQ(Run({"render", "flash.scr", "--phase", phase, "--zoom", "2", "-o", "p.png"}).ExitCode, 0);
    ASSERT_EQ(Run({"convert", "p.png", "-o", "p.scr"}).ExitCode, 0);
    const Bytes back = Read("p.scr");
    ASSERT_EQ(back.size(), 6912u);
    for (std::size_t i = 6144; i < 6912; ++i) ASSERT_EQ(back[i] & 0x80, 0) << i;
    ASSERT_EQ(Run({"render", "p.scr", "--zoom", "2", "-o", "q.png"}).ExitCode, 0);
    EXPECT_EQ(DifferentPixels("p.png", "q.png"), "0") << "phase " << phase;
  }
}

TEST_F(PictureTest, ABrokenCellIsNamedAndTheJsonSaysTheSame) {
  Write("art.scr", PatternScreen(43, false));
  ASSERT_EQ(Run({"render", "art.scr", "-o", "art.png"}).ExitCode, 0);
  // A grey pixel in column 3, row 7 and one in column 30, row 22.
  Magick("art.png -fill 'rgb(100,100,100)' -draw 'point 25,57' -draw 'point 244,180' PNG24:broken.png");
  const TRunResult info = Run({"info", "broken.png"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  EXPECT_NE(info.Out.find("  import: converted (dither none)\n"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("  cells off the Spectrum's rules: 2: column 3, row 7; column 30, row 22\n"),
            std::string::npos)
      << info.Out;
  const TRunResult json = Run({"info", "--json", "broken.png"});
  const rapidjson::Document d = ParseJson(json.Out);
  const rapidjson::Value& image = d[0]["image"];
  EXPECT_EQ(Str(d[0], "kind"), "picture");
  EXPECT_EQ(Str(image, "import"), "converted");
  EXPECT_EQ(image["brokenCells"].GetInt(), 2);
  EXPECT_EQ(image["firstBrokenCells"][0]["column"].GetInt(), 3);
  EXPECT_EQ(image["firstBrokenCells"][0]["row"].GetInt(), 7);
  EXPECT_TRUE(image["meanError"].IsNumber());
  EXPECT_EQ(d[0]["size"].GetInt(), 6912);
}

TEST_F(PictureTest, OptionsReachTheConversion) {
  Magick("-size 300x200 gradient:yellow-navy photo.jpg");
  struct TCase {
    std::vector<std::string> Options;
    std::string How;
  };
  const TCase cases[] = {{{}, "converted (fit, dither none)"},
                         {{"--fill", "--dither", "floyd"}, "converted (fill, dither floyd)"},
                         {{"--stretch", "--dither", "bayer8", "--no-bright"}, "converted (stretch, dither bayer8, no BRIGHT)"},
                         {{"--dither", "atkinson", "--mono"}, "converted (fit, dither atkinson, monochrome)"}};
  for (const TCase& c : cases) {
    std::vector<std::string> args = {"info", "photo.jpg"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TRunResult info = Run(args);
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_NE(info.Out.find("  import: " + c.How + "\n"), std::string::npos) << info.Out;
    args[0] = "convert";
    args.insert(args.end(), {"-o", "photo.scr"});
    ASSERT_EQ(Run(args).ExitCode, 0);
    const Bytes screen = Read("photo.scr");
    ASSERT_EQ(screen.size(), 6912u);
    for (std::size_t i = 6144; i < 6912; ++i) {
      if (c.How.find("no BRIGHT") != std::string::npos) {
        ASSERT_EQ(screen[i] & 0x40, 0);
      }
      // Monochrome: only black and white in every cell.
      if (c.How.find("monochrome") != std::string::npos) {
        const int ink = screen[i] & 7, paper = (screen[i] >> 3) & 7;
        ASSERT_TRUE((ink == 0 || ink == 7) && (paper == 0 || paper == 7)) << i;
      }
    }
  }
  // Fit letterboxes a 3:2 picture in black; fill covers the screen.
  ASSERT_EQ(Run({"convert", "photo.jpg", "-o", "fit.tap"}).ExitCode, 0);
  ASSERT_EQ(Run({"render", "fit.tap", "-o", "fit.png"}).ExitCode, 0);
  Magick("fit.png -crop 256x8+0+0 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:top.txt");
  EXPECT_EQ(Read("top.txt"), (Bytes{'0'}));
  const TRunResult bad = Run({"convert", "photo.jpg", "--dither", "random", "-o", "x.scr"});
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_NE(bad.Err.find("--dither must be none, bayer4, bayer8, floyd or atkinson, not 'random'"), std::string::npos)
      << bad.Err;
}

TEST_F(PictureTest, EveryCommandOpensAPictureAndNoneWritesIntoIt) {
  Magick("-size 64x48 plasma:fractal -seed 3 pic.gif");
  const Bytes before = Read("pic.gif");
  EXPECT_EQ(Run({"wav", "pic.gif", "-o", "pic.wav"}).ExitCode, 0);
  EXPECT_EQ(Run({"extract", "pic.gif", "-o", "pic.scr"}).ExitCode, 0);
  EXPECT_EQ(Read("pic.scr").size(), 6912u);
  EXPECT_EQ(Run({"loading", "pic.gif", "--fps", "25", "-o", "load.gif"}).ExitCode, 0);
  const TRunResult save = Run({"save", "pic.gif", "--mode", "9"});
  EXPECT_EQ(save.ExitCode, 1);
  EXPECT_NE(save.Err.find("it is a picture, not a Spectrum file"), std::string::npos) << save.Err;
  EXPECT_EQ(Read("pic.gif"), before);
  EXPECT_FALSE(Exists("pic.gif.BAK"));
  const TRunResult block = Run({"info", "pic.gif", "--block", "2"});
  EXPECT_NE(block.Err.find("--block applies to tapes, snapshots and archives only, and this is a picture"),
            std::string::npos)
      << block.Err;
}

TEST_F(PictureTest, PicturesOverTheLimitOrDamagedAreRefusedWithAReason) {
  Magick("-size 8200x4 xc:white big.png");
  const TRunResult big = Run({"info", "big.png"});
  EXPECT_EQ(big.ExitCode, 1);
  EXPECT_NE(big.Err.find("big.png: the image is 8200 x 4 pixels; at most 8192 a side can be imported"),
            std::string::npos)
      << big.Err;
  Write("cut.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  const TRunResult cut = Run({"convert", "cut.png", "-o", "cut.scr"});
  EXPECT_EQ(cut.ExitCode, 1);
  EXPECT_NE(cut.Err.find("cut.png: the PNG image cannot be read"), std::string::npos) << cut.Err;
  EXPECT_FALSE(Exists("cut.scr"));
}

}  // namespace
}  // namespace tessel::test
