#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "screen/save_back.h"
#include "screen/save_file_io.h"
#include "screen_fixture.h"
#include "tape/tape_builder_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void WriteFile(const fs::path& name, const Bytes& bytes) {
  fs::create_directories(name.parent_path());
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

// The file's bytes, or nothing when there is no regular file of that name.
std::optional<Bytes> ReadFile(const fs::path& name) {
  if (!fs::is_regular_file(fs::symlink_status(name))) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes bytes(size);
  for (auto& b : bytes) b = uint8_t(byte(random));
  return bytes;
}

// A header, the screen block (data at offset 24), a short block after it and
// three stray bytes at the end, as tapes in the wild carry.
struct TTapeFixture {
  Bytes Tape;
  uint32_t ScreenOfs = 24;
  Bytes Screen;
};

TTapeFixture MakeTape(unsigned seed) {
  TTapeFixture fixture;
  Bytes header = {3, 'S', 'C', 'R', 'E', 'E', 'N', '$', ' ', ' ', ' ', 0x00, 0x1B, 0x00, 0x40, 0x00, 0x80};
  const Bytes shortBlock = {0x12, 0x34};
  fixture.Screen = RandomBytes(ScreenBytes, seed);
  fixture.Tape = test::TTapeBuilder()
                     .Block(0x00, header)
                     .Block(0xFF, fixture.Screen)
                     .Block(0xFF, shortBlock)
                     .Raw({0xAA, 0xBB, 0xCC})
                     .Bytes;
  return fixture;
}

class SaveBackTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessel-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
  }
  void TearDown() override { fs::remove_all(Folder); }

  std::string Name(const std::string& relative) const { return (Folder / relative).string(); }

  fs::path Folder;
};

TEST_F(SaveBackTest, ReplacesTheFileAndKeepsThePreviousContentsAsBackup) {
  struct Case {
    const char* File;
    const char* Backup;
    const char* Temp;
    bool StaleTemp;
    bool EarlierBackup;
  };
  const Case cases[] = {
      {"pic.scr", "pic.BAK", "pic.$$$", false, false},
      {"picture", "picture.BAK", "picture.$$$", false, false},
      {"some.dir/picture", "some.dir/picture.BAK", "some.dir/picture.$$$", false, false},
      {"v1.2/pic.old.scr", "v1.2/pic.old.BAK", "v1.2/pic.old.$$$", false, false},
      {"stale.scr", "stale.BAK", "stale.$$$", true, false},
      {"again.scr", "again.BAK", "again.$$$", false, true},
  };
  // A strict umask must not narrow the saved file's permissions.
  const mode_t savedUmask = ::umask(0077);
  unsigned seed = 1;
  for (const auto& c : cases) {
    const Bytes before = RandomBytes(ScreenBytes, seed++);
    const Bytes after = RandomBytes(ScreenBytes, seed++);
    WriteFile(Name(c.File), before);
    ::chmod(Name(c.File).c_str(), 0640);
    if (c.StaleTemp) WriteFile(Name(c.Temp), Bytes(9000, 0xEE));
    if (c.EarlierBackup) WriteFile(Name(c.Backup), Bytes(100, 0x11));

    SaveBack(Name(c.File), 0, false, after);

    EXPECT_EQ(ReadFile(Name(c.File)), after) << c.File;
    EXPECT_EQ(ReadFile(Name(c.Backup)), before) << c.File;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Name(c.Temp)))) << c.File;
    EXPECT_EQ(fs::status(Name(c.File)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << c.File;
  }
  ::umask(savedUmask);
}

// A leftover pic.$$$ that is a symbolic link is removed, not written through.
TEST_F(SaveBackTest, StaleTemporaryLinkIsReplacedNotFollowed) {
  const Bytes other = RandomBytes(50, 12), before = RandomBytes(ScreenBytes, 13), after = RandomBytes(ScreenBytes, 14);
  WriteFile(Name("other.bin"), other);
  WriteFile(Name("pic.scr"), before);
  fs::create_symlink(Name("other.bin"), Name("pic.$$$"));
  SaveBack(Name("pic.scr"), 0, false, after);
  EXPECT_EQ(ReadFile(Name("other.bin")), other);
  EXPECT_EQ(ReadFile(Name("pic.scr")), after);
  EXPECT_EQ(ReadFile(Name("pic.BAK")), before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Name("pic.$$$"))));
}

TEST_F(SaveBackTest, SavingTwiceKeepsTheFirstSaveAsBackup) {
  const Bytes loaded = RandomBytes(ScreenBytes, 1), first = RandomBytes(ScreenBytes, 2),
              second = RandomBytes(ScreenBytes, 3);
  WriteFile(Name("pic.scr"), loaded);
  TScreen slot{Name("pic.scr"), 0, false, first, std::nullopt, std::nullopt};
  SaveBack(slot);
  slot.Data = second;
  SaveBack(slot);
  EXPECT_EQ(ReadFile(Name("pic.scr")), second);
  EXPECT_EQ(ReadFile(Name("pic.BAK")), first);
  EXPECT_FALSE(fs::exists(Name("pic.$$$")));
}

TEST_F(SaveBackTest, ScreenFileBecomesExactlyTheData) {
  struct Case {
    std::size_t OnDisk, Loaded;
  };
  // Loaded at one length; on disk it may have grown or shrunk since.
  const Case cases[] = {{6912, 6912}, {7000, 7000}, {9000, 6912}, {6912, 7000}, {100, 6912}};
  for (const auto& c : cases) {
    const Bytes onDisk = RandomBytes(c.OnDisk, 7), data = RandomBytes(c.Loaded, 8);
    WriteFile(Name("pic.scr"), onDisk);
    SaveBack(Name("pic.scr"), 0, false, data);
    EXPECT_EQ(ReadFile(Name("pic.scr")), data) << c.OnDisk << " on disk, " << c.Loaded << " loaded";
    EXPECT_EQ(ReadFile(Name("pic.BAK")), onDisk) << c.OnDisk << " on disk, " << c.Loaded << " loaded";
  }
}

TEST_F(SaveBackTest, TapeChangesOnlyTheBlockDataAndItsChecksum) {
  const TTapeFixture fixture = MakeTape(4);
  WriteFile(Name("game.tap"), fixture.Tape);
  const Bytes screen = RandomBytes(ScreenBytes, 5);

  SaveBack(Name("game.tap"), fixture.ScreenOfs, true, screen);

  const auto saved = ReadFile(Name("game.tap"));
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->size(), fixture.Tape.size());
  const std::size_t dataStart = fixture.ScreenOfs, checksumAt = dataStart + ScreenBytes;
  for (std::size_t i = 0; i < saved->size(); ++i) {
    if (i >= dataStart && i < checksumAt) {
      ASSERT_EQ((*saved)[i], screen[i - dataStart]) << i;
    } else if (i != checksumAt) {
      ASSERT_EQ((*saved)[i], fixture.Tape[i]) << "byte " << i << " outside the block's data changed";
    }
  }
  uint8_t parity = 0;  // flag, data and checksum XOR to zero in a sound block
  for (std::size_t i = dataStart - 1; i <= checksumAt; ++i) parity ^= (*saved)[i];
  EXPECT_EQ(parity, 0);
  EXPECT_EQ(ReadFile(Name("game.BAK")), fixture.Tape);
  EXPECT_FALSE(fs::exists(Name("game.$$$")));
}

TEST_F(SaveBackTest, SavingTheLoadedBytesLeavesTheFileIdentical) {
  const TTapeFixture fixture = MakeTape(6);
  WriteFile(Name("game.tap"), fixture.Tape);
  SaveBack(Name("game.tap"), fixture.ScreenOfs, true, fixture.Screen);
  EXPECT_EQ(ReadFile(Name("game.tap")), fixture.Tape);
  EXPECT_EQ(ReadFile(Name("game.BAK")), fixture.Tape);

  const Bytes screen = RandomBytes(7000, 7);
  WriteFile(Name("pic.scr"), screen);
  SaveBack(Name("pic.scr"), 0, false, screen);
  EXPECT_EQ(ReadFile(Name("pic.scr")), screen);
  EXPECT_EQ(ReadFile(Name("pic.BAK")), screen);
}

// What a failed save must leave behind: the file and its backup as they were,
// and the new contents in the temporary file only where the swap had begun.
struct TDiskState {
  std::optional<Bytes> File, Backup, Temp;
};

class SaveBackFailureTest : public SaveBackTest {
 public:
  TDiskState State() const { return {ReadFile(Name("pic.scr")), ReadFile(Name("pic.BAK")), ReadFile(Name("pic.$$$"))}; }

  void PrepareScreenFile(std::size_t size = ScreenBytes) {
    Old = RandomBytes(size, 21);
    OldBackup = RandomBytes(ScreenBytes, 22);
    New = RandomBytes(ScreenBytes, 23);
    WriteFile(Name("pic.scr"), Old);
    WriteFile(Name("pic.BAK"), OldBackup);
  }

  // Runs the save expecting ESaveError and returns its message.
  std::string FailingSave(const std::function<void()>& save) {
    try {
      save();
    } catch (const ESaveError& error) {
      return error.what();
    }
    ADD_FAILURE() << "the save did not fail";
    return {};
  }

  Bytes Old, OldBackup, New;
};

TEST_F(SaveBackFailureTest, RefusesBeforeTouchingAnything) {
  struct Case {
    const char* What;
    std::function<void(SaveBackFailureTest&)> Arrange;
    std::function<void(SaveBackFailureTest&)> Save;
    const char* MessagePart;
  };
  const auto saveScreen = [](SaveBackFailureTest& t) { SaveBack(t.Name("pic.scr"), 0, false, t.New); };
  const Case cases[] = {
      {"file gone", [](SaveBackFailureTest& t) { fs::remove(t.Name("pic.scr")); }, saveScreen, "does not exist"},
      {"file is a folder",
       [](SaveBackFailureTest& t) {
         fs::remove(t.Name("pic.scr"));
         fs::create_directory(t.Name("pic.scr"));
       },
       saveScreen, "not a regular file"},
      {"data is no screen", [](SaveBackFailureTest&) {},
       [](SaveBackFailureTest& t) { SaveBack(t.Name("pic.scr"), 0, false, Bytes(6911, 1)); }, "no screen"},
      {"folder in the way of the temporary file",
       [](SaveBackFailureTest& t) { WriteFile(t.Name("pic.$$$/keep"), {1}); }, saveScreen, "pic.$$$"},
  };
  for (const auto& c : cases) {
    PrepareScreenFile();
    c.Arrange(*this);
    const TDiskState before = State();
    const std::string message = FailingSave([&] { c.Save(*this); });
    EXPECT_NE(message.find("pic.scr"), std::string::npos) << c.What << ": " << message;
    EXPECT_NE(message.find(c.MessagePart), std::string::npos) << c.What << ": " << message;
    const TDiskState after = State();
    EXPECT_EQ(after.File, before.File) << c.What;
    EXPECT_EQ(after.Backup, OldBackup) << c.What;
    EXPECT_FALSE(after.Temp.has_value()) << c.What;
    fs::remove_all(Name("pic.scr"));
    fs::remove_all(Name("pic.$$$"));
  }
  EXPECT_THROW(SaveBack(TScreen{}), ESaveError);
}

TEST_F(SaveBackFailureTest, RefusesToMakeAFileItsOwnBackupOrTemporaryCopy) {
  for (const char* name : {"pic.BAK", "pic.$$$"}) {
    const Bytes contents = RandomBytes(ScreenBytes, 31);
    WriteFile(Name(name), contents);
    const std::string message = FailingSave([&] { SaveBack(Name(name), 0, false, RandomBytes(ScreenBytes, 32)); });
    EXPECT_NE(message.find("its own"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(Name(name)), contents) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1) << name;
    fs::remove(Name(name));
  }
}

TEST_F(SaveBackFailureTest, RefusesATapeThatNoLongerHoldsTheBlock) {
  struct Case {
    const char* What;
    std::function<void(Bytes&)> Change;
    uint32_t Offset;
  };
  const Case cases[] = {
      {"length word changed", [](Bytes& tape) { tape[21] = 0x03; }, 24},
      {"checksum cut off", [](Bytes& tape) { tape.resize(24 + 6912); }, 24},
      {"data cut short", [](Bytes& tape) { tape.resize(1000); }, 24},
      {"offset points into the header", [](Bytes&) {}, 5},
      {"offset before any length word", [](Bytes&) {}, 2},
  };
  const TTapeFixture fixture = MakeTape(8);
  for (const auto& c : cases) {
    Bytes tape = fixture.Tape;
    c.Change(tape);
    WriteFile(Name("game.tap"), tape);
    WriteFile(Name("game.BAK"), {9, 9, 9});
    const std::string message =
        FailingSave([&] { SaveBack(Name("game.tap"), c.Offset, true, RandomBytes(ScreenBytes, 9)); });
    EXPECT_NE(message.find("changed since it was loaded"), std::string::npos) << c.What << ": " << message;
    EXPECT_EQ(ReadFile(Name("game.tap")), tape) << c.What;
    EXPECT_EQ(ReadFile(Name("game.BAK")), Bytes({9, 9, 9})) << c.What;
    EXPECT_FALSE(fs::exists(Name("game.$$$"))) << c.What;
  }
}

// Runs the save in a child process set up by `prepare` and returns the child's
// ESaveError message, or a note of what else happened.
std::string SaveInChild(const std::function<void()>& prepare, const std::string& name, const Bytes& data) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    prepare();
    std::string message = "the save did not fail";
    try {
      SaveBack(name, 0, false, data);
    } catch (const ESaveError& error) {
      message = error.what();
    } catch (...) {
      message = "another exception";
    }
    [[maybe_unused]] auto written = ::write(pipeFds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, std::size_t(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return message;
}

// A child whose files may not grow past Limit bytes, so the copy or the write
// of the temporary file fails as on a full disk.
std::string SaveWithFileSizeLimit(rlim_t limit, const std::string& name, const Bytes& data) {
  return SaveInChild(
      [limit] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
      },
      name, data);
}

TEST_F(SaveBackFailureTest, CopyOrWriteFailureRemovesTheTemporaryFile) {
  struct Case {
    const char* What;
    std::size_t OnDisk, DataSize;
    rlim_t Limit;
    const char* MessagePart;
  };
  const Case cases[] = {
      {"copy fails", ScreenBytes, ScreenBytes, 4096, "copying"},
      {"write fails", ScreenBytes, 7000, ScreenBytes, "writing"},
  };
  for (const auto& c : cases) {
    PrepareScreenFile(c.OnDisk);
    const std::string message = SaveWithFileSizeLimit(c.Limit, Name("pic.scr"), RandomBytes(c.DataSize, 41));
    EXPECT_NE(message.find(c.MessagePart), std::string::npos) << c.What << ": " << message;
    EXPECT_NE(message.find("unchanged"), std::string::npos) << c.What << ": " << message;
    const TDiskState after = State();
    EXPECT_EQ(after.File, Old) << c.What;
    EXPECT_EQ(after.Backup, OldBackup) << c.What;
    EXPECT_FALSE(after.Temp.has_value()) << c.What;
  }
}

// The folder lets anyone replace the file, but the file itself is read-only:
// a save must not slip a new file in under the protection.
TEST_F(SaveBackFailureTest, WriteProtectedFileIsNotReplaced) {
  PrepareScreenFile();
  fs::permissions(Folder, fs::perms::all);
  fs::permissions(Name("pic.scr"), fs::perms(0444));
  // Root may write anything, so the save runs as an ordinary user.
  const std::string message = SaveInChild(
      [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
      },
      Name("pic.scr"), New);
  EXPECT_NE(message.find("write-protected"), std::string::npos) << message;
  const TDiskState after = State();
  EXPECT_EQ(after.File, Old);
  EXPECT_EQ(after.Backup, OldBackup);
  EXPECT_FALSE(after.Temp.has_value());
}

TEST_F(SaveBackFailureTest, FailedSwapSaysWhereTheNewContentsAre) {
  const auto failRename = [](const std::string& failFrom) -> TRenameFile {
    return [failFrom](const std::string& from, const std::string& to) -> std::error_code {
      if (from.ends_with(failFrom)) return std::make_error_code(std::errc::device_or_resource_busy);
      return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code()
                                                     : std::error_code(errno, std::generic_category());
    };
  };

  PrepareScreenFile();
  std::string message = FailingSave([&] { SaveBack(Name("pic.scr"), 0, false, New, failRename("pic.scr")); });
  EXPECT_NE(message.find("The file is unchanged; the new contents are in \"" + Name("pic.$$$") + "\""),
            std::string::npos)
      << message;
  TDiskState after = State();
  EXPECT_EQ(after.File, Old);
  EXPECT_EQ(after.Temp, New);

  PrepareScreenFile();
  message = FailingSave([&] { SaveBack(Name("pic.scr"), 0, false, New, failRename("pic.$$$")); });
  EXPECT_NE(message.find("previous contents are in \"" + Name("pic.BAK") + "\""), std::string::npos) << message;
  EXPECT_NE(message.find("new contents in \"" + Name("pic.$$$") + "\""), std::string::npos) << message;
  after = State();
  EXPECT_FALSE(after.File.has_value());
  EXPECT_EQ(after.Backup, Old);
  EXPECT_EQ(after.Temp, New);
}

TEST_F(SaveBackFailureTest, BackupThatCannotBeRemovedStopsTheSwap) {
  PrepareScreenFile();
  fs::remove(Name("pic.BAK"));
  WriteFile(Name("pic.BAK/keep"), {1});
  const std::string message = FailingSave([&] { SaveBack(Name("pic.scr"), 0, false, New); });
  EXPECT_NE(message.find("pic.BAK"), std::string::npos) << message;
  EXPECT_NE(message.find("new contents are in"), std::string::npos) << message;
  const TDiskState after = State();
  EXPECT_EQ(after.File, Old);
  EXPECT_EQ(after.Temp, New);
  EXPECT_EQ(ReadFile(Name("pic.BAK/keep")), Bytes({1}));
}

TEST_F(SaveBackTest, RenameNeverReplacesAnExistingTarget) {
  WriteFile(Name("a"), {1});
  WriteFile(Name("b"), {2});
  EXPECT_EQ(saveio::RenameNoReplace(Name("a"), Name("b")), std::errc::file_exists);
  EXPECT_EQ(ReadFile(Name("b")), Bytes({2}));
  EXPECT_FALSE(saveio::RenameNoReplace(Name("a"), Name("c")));
  EXPECT_EQ(ReadFile(Name("c")), Bytes({1}));
  EXPECT_FALSE(fs::exists(Name("a")));
}

}  // namespace
}  // namespace tessel
