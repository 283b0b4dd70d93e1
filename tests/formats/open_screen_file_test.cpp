// The one door to a file's screens: what every kind of path gives, and the
// problem and reason each failure carries for the window and the commands.
#include "formats/open_screen_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tape/tape_builder_fixture.h"

namespace tessel {
namespace {

using test::TTempDir;

std::vector<uint8_t> ScreenTape() {
  const std::vector<uint8_t> screen = test::RandomScreen(7);
  return test::TTapeBuilder().Header(3, "picture").Data(screen).Bytes;
}

TEST(OpenScreenFile, OpensEveryKindByWhatItHolds) {
  const TTempDir dir;
  test::WriteFile(dir / "a.scr", test::RandomScreen(1));
  test::WriteFile(dir / "noname", test::RandomScreen(2));
  test::WriteFile(dir / "game.tap", ScreenTape());
  // A TZX named .tap is read as what it holds, and says what its name said.
  test::TTzxBuilder tzx;
  tzx.CodeHeader("picture").Standard(255, test::RandomScreen(3));
  test::WriteFile(dir / "lies.tap", tzx.Bytes);
  const struct {
    const char* Name;
    TFileKind Kind, Named;
  } cases[] = {
      {"a.scr", TFileKind::ScreenFile, TFileKind::ScreenFile},
      {"noname", TFileKind::ScreenFile, TFileKind::None},
      {"game.tap", TFileKind::Tap, TFileKind::Tap},
      {"lies.tap", TFileKind::Tzx, TFileKind::Tap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TScreenFile file = OpenScreenFile(dir / c.Name);
    EXPECT_EQ(file.Kind, c.Kind);
    EXPECT_EQ(file.NamedKind, c.Named);
    ASSERT_EQ(file.Screens.size(), 1u);
    EXPECT_EQ(file.Screens.front().Data.size(), 6912u);
  }
}

TEST(OpenScreenFile, EachFailureSaysWhichProblemItIs) {
  const TTempDir dir;
  std::filesystem::create_directory(dir / "folder.scr");
  test::WriteFile(dir / "notes.txt", std::vector<uint8_t>(100, 'x'));
  test::WriteFile(dir / "big.scr", std::vector<uint8_t>(MaxScreenFileBytes + 1, 0));
  test::WriteFile(dir / "broken.tzx", std::vector<uint8_t>{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20, 0x10, 0});
  test::WriteFile(dir / "locked.scr", test::RandomScreen(4));
  std::filesystem::permissions(dir / "locked.scr", std::filesystem::perms::none);
  const struct {
    const char* Name;
    TOpenProblem Problem;
    const char* Reason;  // how the reason begins
  } cases[] = {
      {"missing.scr", TOpenProblem::NoSuchFile, "no such file"},
      {"folder.scr", TOpenProblem::Folder, "is a folder, not a file"},
      {"notes.txt", TOpenProblem::NoKind, "not a screen file or tape"},
      {"big.scr", TOpenProblem::TooLarge, "too large for a screen file: 1048577 bytes (at most 1048576)"},
      {"broken.tzx", TOpenProblem::Rejected, ""},
      {"locked.scr", TOpenProblem::Unreadable, "cannot open: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Problem == TOpenProblem::Unreadable && geteuid() == 0) continue;  // root reads it all the same
    try {
      OpenScreenFile(dir / c.Name);
      ADD_FAILURE() << "opened";
    } catch (const EOpenError& e) {
      EXPECT_EQ(e.Problem, c.Problem) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(c.Reason, 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()), "");
    }
  }
}

// A pipe tells no size: it is read to its end, within the limit of the kind
// its name gives.
TEST(OpenScreenFile, APipeIsReadToItsEnd) {
  const TTempDir dir;
  const std::string fifo = (dir / "piped.tap").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<uint8_t> tape = ScreenTape();
  std::thread writer([&] {
    std::ofstream(fifo, std::ios::binary)
        .write(reinterpret_cast<const char*>(tape.data()), std::streamsize(tape.size()));
  });
  const TScreenFile file = OpenScreenFile(fifo);
  writer.join();
  EXPECT_EQ(file.Kind, TFileKind::Tap);
  ASSERT_EQ(file.Screens.size(), 1u);
  EXPECT_EQ(file.Bytes.size(), tape.size());
}

}  // namespace
}  // namespace tessel
