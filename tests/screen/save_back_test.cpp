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
#include "screen/save_back_fixture.h"

namespace tessel {
namespace {

using namespace test;

class SaveBackTest : public TSaveFolderTest {};

TEST_F(SaveBackTest, ReplacesTheFileAndKeepsThePreviousContentsAsBackup) {
  struct Case {
    const char* File;
    const char* Backup;
    const char* Temp;
    bool StaleTemp;
    bool EarlierBackup;
  };
  const Case cases[] = {
      {"pic.scr", "pic.scr.BAK", "pic.scr.$$$", false, false},
      {"picture", "picture.BAK", "picture.$$$", false, false},
      {"some.dir/picture", "some.dir/picture.BAK", "some.dir/picture.$$$", false, false},
      {"v1.2/pic.old.scr", "v1.2/pic.old.scr.BAK", "v1.2/pic.old.scr.$$$", false, false},
      {"stale.scr", "stale.scr.BAK", "stale.scr.$$$", true, false},
      {"again.scr", "again.scr.BAK", "again.scr.$$$", false, true},
  };
  // A strict umask must not narrow the saved file's permissions.
  const mode_t savedUmask = ::umask(0077);
  unsigned seed = 1;
  for (const auto& c : cases) {
    const Bytes before = RandomBytes(ScreenBytes, seed++);
    const Bytes after = RandomBytes(ScreenBytes, seed++);
    WriteBytes(Name(c.File), before);
    ::chmod(Name(c.File).c_str(), 0640);
    if (c.StaleTemp) WriteBytes(Name(c.Temp), Bytes(9000, 0xEE));
    if (c.EarlierBackup) WriteBytes(Name(c.Backup), Bytes(100, 0x11));

    SaveBack(Name(c.File), 0, false, after);

    EXPECT_EQ(ReadBytes(Name(c.File)), after) << c.File;
    EXPECT_EQ(ReadBytes(Name(c.Backup)), before) << c.File;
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
  WriteBytes(Name("other.bin"), other);
  WriteBytes(Name("pic.scr"), before);
  fs::create_symlink(Name("other.bin"), Name("pic.scr.$$$"));
  SaveBack(Name("pic.scr"), 0, false, after);
  EXPECT_EQ(ReadBytes(Name("other.bin")), other);
  EXPECT_EQ(ReadBytes(Name("pic.scr")), after);
  EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Name("pic.scr.$$$"))));
}

TEST_F(SaveBackTest, SavingTwiceKeepsTheFirstSaveAsBackup) {
  const Bytes loaded = RandomBytes(ScreenBytes, 1), first = RandomBytes(ScreenBytes, 2),
              second = RandomBytes(ScreenBytes, 3);
  WriteBytes(Name("pic.scr"), loaded);
  TScreen slot{Name("pic.scr"), 0, false, first, std::nullopt, std::nullopt};
  SaveBack(slot);
  slot.Data = second;
  SaveBack(slot);
  EXPECT_EQ(ReadBytes(Name("pic.scr")), second);
  EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), first);
  EXPECT_FALSE(fs::exists(Name("pic.scr.$$$")));
}

// A screen file is written whole, so one whose length changed on disk since
// it was loaded is refused, as a tape whose block moved is.
TEST_F(SaveBackTest, ScreenFileChangedInLengthIsRefused) {
  struct Case {
    std::size_t OnDisk, Loaded;
    bool Saved;
  };
  const Case cases[] = {{6912, 6912, true}, {7000, 7000, true}, {9000, 6912, false}, {6912, 7000, false},
                        {100, 6912, false}, {0, 6912, false}};
  for (const auto& c : cases) {
    const Bytes onDisk = RandomBytes(c.OnDisk, 7), data = RandomBytes(c.Loaded, 8), backup = RandomBytes(20, 9);
    WriteBytes(Name("pic.scr"), onDisk);
    WriteBytes(Name("pic.scr.BAK"), backup);
    std::string message = "ok";
    try {
      SaveBack(Name("pic.scr"), 0, false, data);
    } catch (const ESaveError& error) {
      message = error.what();
    }
    const std::string what = std::to_string(c.OnDisk) + " on disk, " + std::to_string(c.Loaded) + " loaded";
    if (c.Saved) {
      EXPECT_EQ(message, "ok") << what;
      EXPECT_EQ(ReadBytes(Name("pic.scr")), data) << what;
      EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), onDisk) << what;
    } else {
      EXPECT_NE(message.find("changed since it was loaded"), std::string::npos) << what << ": " << message;
      EXPECT_EQ(ReadBytes(Name("pic.scr")), onDisk) << what;
      EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), backup) << what;
    }
    EXPECT_FALSE(fs::exists(Name("pic.scr.$$$"))) << what;
  }
}

TEST_F(SaveBackTest, TapeChangesOnlyTheBlockDataAndItsChecksum) {
  const TTapeFixture fixture = MakeTape(4);
  WriteBytes(Name("game.tap"), fixture.Tape);
  const Bytes screen = RandomBytes(ScreenBytes, 5);

  SaveBack(Name("game.tap"), fixture.ScreenOfs, true, screen);

  const auto saved = ReadBytes(Name("game.tap"));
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
  EXPECT_EQ(ReadBytes(Name("game.tap.BAK")), fixture.Tape);
  EXPECT_FALSE(fs::exists(Name("game.tap.$$$")));
}

TEST_F(SaveBackTest, SavingTheLoadedBytesLeavesTheFileIdentical) {
  const TTapeFixture fixture = MakeTape(6);
  WriteBytes(Name("game.tap"), fixture.Tape);
  SaveBack(Name("game.tap"), fixture.ScreenOfs, true, fixture.Screen);
  EXPECT_EQ(ReadBytes(Name("game.tap")), fixture.Tape);
  EXPECT_EQ(ReadBytes(Name("game.tap.BAK")), fixture.Tape);

  const Bytes screen = RandomBytes(7000, 7);
  WriteBytes(Name("pic.scr"), screen);
  SaveBack(Name("pic.scr"), 0, false, screen);
  EXPECT_EQ(ReadBytes(Name("pic.scr")), screen);
  EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), screen);
}

// A link keeps linking: the file it leads to is saved, with its backup beside
// it, and nothing appears beside the link.
TEST_F(SaveBackTest, SavingThroughASymbolicLinkSavesItsTargetAndKeepsTheLink) {
  const Bytes before = RandomBytes(ScreenBytes, 42), after = RandomBytes(ScreenBytes, 43);
  WriteBytes(Name("real/pic.scr"), before);
  fs::create_symlink("real/pic.scr", Name("pic.scr"));
  fs::create_symlink("pic.scr", Name("chain.scr"));

  SaveBack(Name("chain.scr"), 0, false, after);

  EXPECT_TRUE(fs::is_symlink(Name("pic.scr")));
  EXPECT_TRUE(fs::is_symlink(Name("chain.scr")));
  EXPECT_EQ(ReadBytes(Name("real/pic.scr")), after);
  EXPECT_EQ(ReadBytes(Name("real/pic.scr.BAK")), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 3) << "real, pic.scr, chain.scr";
  EXPECT_EQ(std::distance(fs::directory_iterator(Name("real")), fs::directory_iterator()), 2);
}

// A file with several hard links is rewritten where it is, so every name sees
// the new contents; the backup is a copy.
TEST_F(SaveBackTest, HardLinkedFileChangesForEveryLink) {
  const TTapeFixture tape = MakeTape(44);
  const Bytes screen = RandomBytes(7000, 45), newScreen = RandomBytes(ScreenBytes, 46),
              newLongScreen = RandomBytes(7000, 47);
  WriteBytes(Name("pic.scr"), screen);
  WriteBytes(Name("game.tap"), tape.Tape);
  fs::create_directory(Name("other"));
  fs::create_hard_link(Name("pic.scr"), Name("other/pic.scr"));
  fs::create_hard_link(Name("game.tap"), Name("other/game.tap"));
  struct stat before {};
  ASSERT_EQ(::stat(Name("pic.scr").c_str(), &before), 0);

  SaveBack(Name("pic.scr"), 0, false, newLongScreen);
  SaveBack(Name("game.tap"), tape.ScreenOfs, true, newScreen);

  EXPECT_EQ(ReadBytes(Name("other/pic.scr")), newLongScreen);
  EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), screen);
  Bytes newTape = tape.Tape;
  uint8_t checksum = 0xFF;
  for (std::size_t i = 0; i < ScreenBytes; ++i) checksum ^= newTape[tape.ScreenOfs + i] = newScreen[i];
  newTape[tape.ScreenOfs + ScreenBytes] = checksum;
  EXPECT_EQ(ReadBytes(Name("game.tap")), newTape);
  EXPECT_EQ(ReadBytes(Name("other/game.tap")), newTape);
  EXPECT_EQ(ReadBytes(Name("game.tap.BAK")), tape.Tape);
  struct stat after {};
  ASSERT_EQ(::stat(Name("pic.scr").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 5)
      << "pic.scr, game.tap, their backups and other/";
}

// What a failed save must leave behind: the file and its backup as they were,
// and the new contents in the temporary file only where the swap had begun.
struct TDiskState {
  std::optional<Bytes> File, Backup, Temp;
};

class SaveBackFailureTest : public SaveBackTest {
 public:
  TDiskState State() const {
    return {ReadBytes(Name("pic.scr")), ReadBytes(Name("pic.scr.BAK")), ReadBytes(Name("pic.scr.$$$"))};
  }

  void PrepareScreenFile(std::size_t size = ScreenBytes) {
    Old = RandomBytes(size, 21);
    OldBackup = RandomBytes(ScreenBytes, 22);
    New = RandomBytes(ScreenBytes, 23);
    WriteBytes(Name("pic.scr"), Old);
    WriteBytes(Name("pic.scr.BAK"), OldBackup);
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
       [](SaveBackFailureTest& t) { WriteBytes(t.Name("pic.scr.$$$/keep"), {1}); }, saveScreen, "pic.scr.$$$"},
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
    fs::remove_all(Name("pic.scr.$$$"));
  }
  EXPECT_THROW(SaveBack(TScreen{}), ESaveError);
}

// The temporary name already leads to the file itself (a hard link): removing
// the stale temporary file first would be fine, but writing it would be F.
TEST_F(SaveBackFailureTest, RefusesToMakeAFileItsOwnTemporaryCopy) {
  const Bytes contents = RandomBytes(ScreenBytes, 31);
  WriteBytes(Name("pic.scr"), contents);
  fs::create_hard_link(Name("pic.scr"), Name("pic.scr.$$$"));
  const std::string message = FailingSave([&] { SaveBack(Name("pic.scr"), 0, false, RandomBytes(ScreenBytes, 32)); });
  EXPECT_NE(message.find("its own"), std::string::npos) << message;
  EXPECT_EQ(ReadBytes(Name("pic.scr")), contents);
  EXPECT_EQ(ReadBytes(Name("pic.scr.$$$")), contents);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2);
}

// A save stopped right after it linked the backup leaves F.BAK as a second
// name of F. The next save takes that as the backup it is, and leaves the
// file and its backup two separate files, the file new, the backup old.
TEST_F(SaveBackTest, BackupThatIsStillTheFileItselfBecomesTheBackup) {
  const TTapeFixture tape = MakeTape(30);
  const Bytes screen = RandomBytes(ScreenBytes, 31), newScreen = RandomBytes(ScreenBytes, 32);
  for (const bool tap : {false, true}) {
    const std::string file = Name(tap ? "game.tap" : "pic.scr");
    const Bytes old = tap ? tape.Tape : screen;
    WriteBytes(file, old);
    fs::create_hard_link(file, file + ".BAK");
    SaveBack(file, tap ? tape.ScreenOfs : 0, tap, newScreen);
    const auto saved = ReadBytes(file);
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved, old) << tap;
    EXPECT_EQ(ReadBytes(file + ".BAK"), old) << tap;
    EXPECT_EQ(fs::hard_link_count(file), 1u) << tap;
    EXPECT_EQ(fs::hard_link_count(file + ".BAK"), 1u) << tap;
    EXPECT_FALSE(fs::exists(file + ".$$$")) << tap;
  }
}

// game.scr and game.tap in one folder used to share game.BAK, so saving one
// destroyed the other's backup. An old-style game.BAK is someone's file now.
TEST_F(SaveBackTest, EachFileKeepsItsOwnBackupBesideAnOldStyleOne) {
  const TTapeFixture tape = MakeTape(33);
  const Bytes screen = RandomBytes(ScreenBytes, 34), oldStyle = RandomBytes(100, 35);
  WriteBytes(Name("game.tap"), tape.Tape);
  WriteBytes(Name("game.scr"), screen);
  WriteBytes(Name("game.BAK"), oldStyle);

  SaveBack(Name("game.scr"), 0, false, RandomBytes(ScreenBytes, 36));
  SaveBack(Name("game.tap"), tape.ScreenOfs, true, RandomBytes(ScreenBytes, 37));

  EXPECT_EQ(ReadBytes(Name("game.scr.BAK")), screen);
  EXPECT_EQ(ReadBytes(Name("game.tap.BAK")), tape.Tape);
  EXPECT_EQ(ReadBytes(Name("game.BAK")), oldStyle);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 5);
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
    WriteBytes(Name("game.tap"), tape);
    WriteBytes(Name("game.tap.BAK"), {9, 9, 9});
    const std::string message =
        FailingSave([&] { SaveBack(Name("game.tap"), c.Offset, true, RandomBytes(ScreenBytes, 9)); });
    EXPECT_NE(message.find("changed since it was loaded"), std::string::npos) << c.What << ": " << message;
    EXPECT_EQ(ReadBytes(Name("game.tap")), tape) << c.What;
    EXPECT_EQ(ReadBytes(Name("game.tap.BAK")), Bytes({9, 9, 9})) << c.What;
    EXPECT_FALSE(fs::exists(Name("game.tap.$$$"))) << c.What;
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
      {"copy fails after some bytes", 7000, 7000, ScreenBytes, "copying"},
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

void BecomeNobody() {
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
}

// The folder lets anyone replace the file, but the file itself is read-only:
// a save must not slip a new file in under the protection, not even root's.
TEST_F(SaveBackFailureTest, WriteProtectedFileIsNotReplaced) {
  struct Case {
    const char* Who;
    std::function<void()> Become;
  };
  const Case cases[] = {{"an ordinary user", BecomeNobody}, {"root", [] {}}};
  for (const auto& c : cases) {
    if (std::string(c.Who) == "root" && ::geteuid() != 0) continue;
    PrepareScreenFile();
    fs::permissions(Folder, fs::perms::all);
    fs::permissions(Name("pic.scr"), fs::perms(0444));
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(Name("pic.scr").c_str(), 65534, 65534), 0);
    }
    const std::string message = SaveInChild(c.Become, Name("pic.scr"), New);
    EXPECT_NE(message.find("write-protected"), std::string::npos) << c.Who << ": " << message;
    const TDiskState after = State();
    EXPECT_EQ(after.File, Old) << c.Who;
    EXPECT_EQ(after.Backup, OldBackup) << c.Who;
    EXPECT_FALSE(after.Temp.has_value()) << c.Who;
    fs::remove(Name("pic.scr"));
  }
}

struct TOwnership {
  uid_t User;
  gid_t Group;
  mode_t Mode;
};

TOwnership OwnershipOf(const std::string& name) {
  struct stat info {};
  EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
  return {info.st_uid, info.st_gid, mode_t(info.st_mode & 07777)};
}

// A saved file keeps its owner, group and mode, whoever saves it: root gives
// the new file to the owner; an ordinary user, who cannot, has the file
// written where it is (after its backup is whole).
TEST_F(SaveBackTest, SavedFileKeepsItsOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
  struct Case {
    const char* Who;
    std::function<void()> Become;
    uid_t Owner;
    mode_t Mode;
  };
  const Case cases[] = {
      {"root saves a file of nobody", [] {}, 65534, 0640},
      {"nobody saves a writable file of root", BecomeNobody, 0, 0666},
      {"nobody saves its own file", BecomeNobody, 65534, 0604},
  };
  fs::permissions(Folder, fs::perms::all);
  for (const auto& c : cases) {
    const Bytes old = RandomBytes(ScreenBytes, 90), data = RandomBytes(ScreenBytes, 91);
    WriteBytes(Name("pic.scr"), old);
    ASSERT_EQ(::chown(Name("pic.scr").c_str(), c.Owner, c.Owner == 0 ? 0 : 65534), 0);
    ASSERT_EQ(::chmod(Name("pic.scr").c_str(), c.Mode), 0);
    const std::string message = SaveInChild(c.Become, Name("pic.scr"), data);
    EXPECT_EQ(message, "the save did not fail") << c.Who;
    EXPECT_EQ(ReadBytes(Name("pic.scr")), data) << c.Who;
    EXPECT_EQ(ReadBytes(Name("pic.scr.BAK")), old) << c.Who;
    const TOwnership after = OwnershipOf(Name("pic.scr"));
    EXPECT_EQ(after.User, c.Owner) << c.Who;
    EXPECT_EQ(after.Group, c.Owner == 0 ? 0u : 65534u) << c.Who;
    EXPECT_EQ(after.Mode, c.Mode) << c.Who;
    EXPECT_FALSE(fs::exists(Name("pic.scr.$$$"))) << c.Who;
    fs::remove(Name("pic.scr"));
    fs::remove(Name("pic.scr.BAK"));
  }
}

// In a folder with the sticky bit (/tmp) only a file's owner may replace it:
// a save that would have to replace another user's file or backup is
// refused before anything is written, and leaves nothing behind.
TEST_F(SaveBackFailureTest, StickyFolderIsCheckedBeforeTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
  struct Case {
    const char* What;
    uid_t FileOwner, BackupOwner;
    const char* MessagePart;
  };
  const Case cases[] = {
      {"another user's file", 0, 0, "the file belongs to another user"},
      {"another user's backup", 65534, 0, "pic.scr.BAK\" belongs to another user"},
  };
  fs::permissions(Folder, fs::perms(01777));
  for (const auto& c : cases) {
    PrepareScreenFile();
    ASSERT_EQ(::chmod(Name("pic.scr").c_str(), 0666), 0);
    ASSERT_EQ(::chown(Name("pic.scr").c_str(), c.FileOwner, c.FileOwner), 0);
    ASSERT_EQ(::chown(Name("pic.scr.BAK").c_str(), c.BackupOwner, c.BackupOwner), 0);
    const std::string message = SaveInChild(BecomeNobody, Name("pic.scr"), New);
    EXPECT_NE(message.find(c.MessagePart), std::string::npos) << c.What << ": " << message;
    EXPECT_NE(message.find("sticky"), std::string::npos) << c.What << ": " << message;
    const TDiskState after = State();
    EXPECT_EQ(after.File, Old) << c.What;
    EXPECT_EQ(after.Backup, OldBackup) << c.What;
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2) << c.What;
  }
}

// A rename that fails leaves the file and a whole backup, and no temporary file.
TEST_F(SaveBackFailureTest, FailedRenameLeavesTheFileAndNoTemporaryFile) {
  struct Case {
    const char* FailingFrom;
    bool BackupReplaced;
    const char* MessagePart;
  };
  const Case cases[] = {
      {"pic.scr.BAK.$$$", false, "its backup"},
      {"pic.scr.$$$", true, "the new contents cannot take its place"},
  };
  for (const auto& c : cases) {
    const std::string failingFrom = Name(c.FailingFrom);
    const TRenameFile failing = [&](const std::string& from, const std::string& to) -> std::error_code {
      if (from == failingFrom) return std::make_error_code(std::errc::device_or_resource_busy);
      return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code()
                                                     : std::error_code(errno, std::generic_category());
    };
    PrepareScreenFile();
    const std::string message = FailingSave([&] { SaveBack(Name("pic.scr"), 0, false, New, failing); });
    EXPECT_NE(message.find(c.MessagePart), std::string::npos) << c.FailingFrom << ": " << message;
    EXPECT_NE(message.find("The file"), std::string::npos) << message;
    EXPECT_NE(message.find("unchanged"), std::string::npos) << message;
    const TDiskState after = State();
    EXPECT_EQ(after.File, Old) << c.FailingFrom;
    EXPECT_EQ(after.Backup, c.BackupReplaced ? Old : OldBackup) << c.FailingFrom;
    EXPECT_FALSE(after.Temp.has_value()) << c.FailingFrom;
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 2) << c.FailingFrom;
  }
}

TEST_F(SaveBackFailureTest, BackupThatCannotBeReplacedStopsTheSave) {
  PrepareScreenFile();
  fs::remove(Name("pic.scr.BAK"));
  WriteBytes(Name("pic.scr.BAK/keep"), {1});
  const std::string message = FailingSave([&] { SaveBack(Name("pic.scr"), 0, false, New); });
  EXPECT_NE(message.find("pic.scr.BAK"), std::string::npos) << message;
  EXPECT_NE(message.find("unchanged"), std::string::npos) << message;
  const TDiskState after = State();
  EXPECT_EQ(after.File, Old);
  EXPECT_FALSE(after.Temp.has_value());
  EXPECT_EQ(ReadBytes(Name("pic.scr.BAK/keep")), Bytes({1}));
  EXPECT_FALSE(fs::exists(Name("pic.scr.BAK.$$$")));
}

TEST_F(SaveBackTest, RenameNeverReplacesAnExistingTarget) {
  WriteBytes(Name("a"), {1});
  WriteBytes(Name("b"), {2});
  EXPECT_EQ(saveio::RenameNoReplace(Name("a"), Name("b")), std::errc::file_exists);
  EXPECT_EQ(ReadBytes(Name("b")), Bytes({2}));
  EXPECT_FALSE(saveio::RenameNoReplace(Name("a"), Name("c")));
  EXPECT_EQ(ReadBytes(Name("c")), Bytes({1}));
  EXPECT_FALSE(fs::exists(Name("a")));
}

}  // namespace
}  // namespace tessel
