// Saving a screen back into each kind of file on disk, through the safe save path.
#include "formats/screen_save.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "formats/screen_file.h"
#include "formats_builder_fixture.h"
#include "screen/save_back.h"
#include "tape/tape_builder_fixture.h"

namespace tessel {
namespace {

using test::FBytes;

class ScreenSaveTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const FBytes& bytes) {
    test::WriteFile(Dir / name, bytes);
    return (Dir / name).string();
  }
  // The files beside `name`, by content: exactly one backup holding `old`.
  void ExpectOneBackupHolding(const std::string& name, const FBytes& old) {
    int backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path)) {
      if (entry.path() == name) continue;
      ++backups;
      EXPECT_EQ(test::ReadFile(entry.path()), old) << entry.path();
    }
    EXPECT_EQ(backups, 1);
  }
  // Saves the first screen the file offers and reads the file back.
  TScreenFile SaveFirst(const std::string& path, const FBytes& screen) {
    const TScreenFile before = ReadScreenFile(path, test::ReadFile(path));
    SaveScreen(path, before.Kind, before.Screens.front().FileOfs, screen);
    return ReadScreenFile(path, test::ReadFile(path));
  }

  test::TTempDir Dir;
};

TEST_F(ScreenSaveTest, EachKindTakesTheScreenAndKeepsABackup) {
  const FBytes old = test::RandomScreen(1), now = test::RandomScreen(2);
  const test::TMemoryImage memory = test::PatternMemory(3);
  const struct {
    const char* Name;
    FBytes File;
  } cases[] = {
      {"turbo.tzx", test::TTzxBuilder().CodeHeader("PIC").Turbo(0xFF, old).Bytes},
      {"game.sna", test::Sna128(memory, 0x05)},
      {"packed.z80", test::Z80(memory, {3, true, 0, true})},
      {"old.z80", test::Z80(memory, {1, false, 0, true})},
      {"plus3.scr", test::Plus3File(old)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    std::swap(Dir.Path, dir.Path);
    const std::string path = Write(c.Name, c.File);
    const TScreenFile after = SaveFirst(path, now);
    EXPECT_EQ(after.Screens.front().Data, now);
    ExpectOneBackupHolding(path, c.File);
    std::swap(Dir.Path, dir.Path);
  }
}

TEST_F(ScreenSaveTest, AnArchiveIsNeverWritten) {
  const FBytes zip = test::ZipBytes({{"pic.scr", test::RandomScreen(4)}});
  const std::string path = Write("games.zip", zip);
  try {
    SaveScreen(path, TFileKind::Archive, 0, test::RandomScreen(5));
    ADD_FAILURE() << "saved into an archive";
  } catch (const ESaveError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot save \"" + path +
                                         "\": it is a ZIP archive, and Tessel does not write into archives. Take "
                                         "the file out of the archive and open that to save the screen.");
  }
  EXPECT_EQ(test::ReadFile(path), zip);
  EXPECT_EQ(Dir.Entries().size(), 1u);
}

TEST_F(ScreenSaveTest, AFileChangedOnDiskIsRefusedAndLeftAlone) {
  const FBytes tape = test::TTzxBuilder().CodeHeader("PIC").Standard(0xFF, test::RandomScreen(6)).Bytes;
  const std::string path = Write("game.tzx", tape);
  const uint32_t ofs = ReadScreenFile(path, tape).Screens.front().FileOfs;
  const FBytes shorter = test::TTzxBuilder().Text("replaced").CodeHeader("PIC").Bytes;
  Write("game.tzx", shorter);
  try {
    SaveScreen(path, TFileKind::Tzx, ofs, test::RandomScreen(7));
    ADD_FAILURE() << "saved";
  } catch (const ESaveError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot save \"" + path + "\": the tape no longer holds a block of 6912 bytes at " + "offset " +
                  std::to_string(ofs) + "; it has changed since it was loaded. The file is unchanged.");
  }
  EXPECT_EQ(test::ReadFile(path), shorter);
  EXPECT_EQ(Dir.Entries().size(), 1u);
}

TEST_F(ScreenSaveTest, TheOffsetPathRefusesKindsItWouldDamage) {
  const std::string path = Write("game.sna", test::Sna48(test::PatternMemory(8)));
  TScreen slot;
  slot.FileName = path;
  slot.FileOfs = 27;
  slot.Kind = TFileKind::Sna;
  slot.Data = test::RandomScreen(9);
  EXPECT_THROW(SaveBack(slot), ESaveError);
  EXPECT_EQ(test::ReadFile(path).size(), 49179u);
}

// What fuse-emulator-utils makes of a TZX after Tessel saved into it.
std::pair<int, std::string> RunShell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, out};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(ScreenSaveTest, PeerToolsReadTheSavedTzx) {
  if (RunShell("command -v tzxlist && command -v tape2wav").first != 0)
    GTEST_SKIP() << "fuse-emulator-utils is not installed (scripts/install-deps.sh installs it)";
  const std::string path = Write("peer.tzx", test::TTzxBuilder()
                                                 .ArchiveInfo({{0, "Peer"}})
                                                 .CodeHeader("PEER")
                                                 .Standard(0xFF, test::RandomScreen(10))
                                                 .CodeHeader("TURBO")
                                                 .Turbo(0xFF, test::RandomScreen(11))
                                                 .Bytes);
  const TScreenFile before = ReadScreenFile(path, test::ReadFile(path));
  for (const TFoundScreen& screen : before.Screens)
    SaveScreen(path, TFileKind::Tzx, screen.FileOfs, test::RandomScreen(uint32_t(20 + screen.Number)));
  const auto [listed, listing] = RunShell("tzxlist '" + path + "'");
  EXPECT_EQ(listed, 0) << listing;
  EXPECT_EQ(listing.find("FAIL"), std::string::npos) << listing;
  std::size_t passes = 0;
  for (std::size_t at = listing.find("(PASS)"); at != std::string::npos; at = listing.find("(PASS)", at + 1)) ++passes;
  EXPECT_EQ(passes, 3u) << listing;  // the standard-speed blocks: two headers and the screen
  const std::string wav = (Dir / "peer.wav").string();
  const auto [converted, output] = RunShell("tape2wav '" + path + "' '" + wav + "'");
  EXPECT_EQ(converted, 0) << output;
  EXPECT_GT(std::filesystem::file_size(wav), 1000000u);
}

}  // namespace
}  // namespace tessel
