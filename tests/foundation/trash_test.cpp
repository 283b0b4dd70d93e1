/*
 * Tests moving files into a freedesktop-style trash: the file goes to files/, and an info/ entry
 * with the same name plus ".trashinfo" records its original path and deletion time. TrashTest
 * points HOME and XDG_DATA_HOME into a fresh folder, so the home trash is data/Trash/. The tests
 * cover name clashes, links and the fallback under HOME. TopDirTrashTest uses /dev/shm as a second
 * file system, where the trash is .Trash-<uid> in that top folder. Those cases are serialised by a
 * lock file and skipped when no such file system or only a shared .Trash is found.
 */
#include "foundation/trash.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "foundation/delete_tree.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TEnvGuard;
using test::TTempDir;
using test::WriteFile;

// A user with a home of their own in a fresh folder.
class TrashTest : public ::testing::Test {
 protected:
  TTempDir Dir;
  TEnvGuard Home{"HOME", Dir / "home"};
  TEnvGuard DataHome{"XDG_DATA_HOME", Dir / "data"};

  void SetUp() override { fs::create_directories(Dir / "home"); }

  // The info entry of a trashed file: its name in files/ plus ".trashinfo", read from info/.
  std::string Info(const std::string& trash, const std::string& name) {
    return ReadFile(trash + "info/" + name + ".trashinfo");
  }
};

void ExpectInfo(const std::string& info, const std::string& path) {
  // The info must be exactly three lines, with the path captured for comparison and a
  // second-precision date in ISO form without a time zone.
  const std::regex shape("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(info, match, shape)) << info;
  EXPECT_EQ(match[1].str(), path);
}

TEST_F(TrashTest, MovesTheFileIntoTheHomeTrashWithItsOrigin) {
  fs::create_directories(Dir / "work");
  WriteFile(Dir / "work/my game ü.scr", "screen");
  ASSERT_TRUE(RemoveFile(Dir / "work/my game ü.scr", true));

  const std::string trash = Dir / "data/Trash/";
  EXPECT_EQ(HomeTrashFolder(), trash);
  EXPECT_FALSE(fs::exists(Dir / "work/my game ü.scr"));
  EXPECT_EQ(ReadFile(trash + "files/my game ü.scr"), "screen");
  // The recorded path is percent-encoded: the spaces become %20, and ü becomes its two UTF-8 bytes
  // %C3%BC.
  ExpectInfo(Info(trash, "my game ü.scr"), Dir.Path() + "/work/my%20game%20%C3%BC.scr");
}

TEST_F(TrashTest, SameNamesGetTheirOwnEntries) {
  fs::create_directories(Dir / "a");
  fs::create_directories(Dir / "b");
  WriteFile(Dir / "a/game.scr", "first");
  WriteFile(Dir / "b/game.scr", "second");
  WriteFile(Dir / "a/README", "third");
  WriteFile(Dir / "b/README", "fourth");
  for (const char* name : {"a/game.scr", "b/game.scr", "a/README", "b/README"})
    ASSERT_TRUE(MoveToTrash(Dir / name)) << name;

  const std::string trash = Dir / "data/Trash/";
  EXPECT_EQ(ReadFile(trash + "files/game.scr"), "first");
  // A clashing name gets ".2" before its extension, and a name without an extension gets ".2"
  // appended.
  EXPECT_EQ(ReadFile(trash + "files/game.2.scr"), "second");
  EXPECT_EQ(ReadFile(trash + "files/README.2"), "fourth");
  ExpectInfo(Info(trash, "game.2.scr"), Dir / "b/game.scr");
  ExpectInfo(Info(trash, "README.2"), Dir / "b/README");
}

TEST_F(TrashTest, ALinkGoesToTheTrashAsALink) {
  WriteFile(Dir / "target", "t");
  symlink((Dir / "target").c_str(), (Dir / "link").c_str());
  ASSERT_TRUE(RemoveFile(Dir / "link", true));
  // The link itself is moved, not followed, and its target stays untouched.
  EXPECT_TRUE(fs::is_symlink(Dir / "data/Trash/files/link"));
  EXPECT_EQ(ReadFile(Dir / "target"), "t");
}

TEST_F(TrashTest, WithoutDataHomeTheTrashIsUnderHome) {
  TEnvGuard noDataHome("XDG_DATA_HOME", std::nullopt);
  WriteFile(Dir / "f.tap", "tape");
  ASSERT_TRUE(RemoveFile(Dir / "f.tap", true));
  EXPECT_EQ(ReadFile(Dir / "home/.local/share/Trash/files/f.tap"), "tape");
}

TEST_F(TrashTest, AnUnusableTrashLeavesTheFileInPlace) {
  // A plain file where the data folder should be makes the trash impossible to create, so
  // RemoveFile reports false and deletes nothing.
  WriteFile(Dir / "data", "a file where the data folder should be");
  WriteFile(Dir / "keep.scr", "x");
  EXPECT_FALSE(RemoveFile(Dir / "keep.scr", true));
  EXPECT_EQ(ReadFile(Dir / "keep.scr"), "x");
}

// Files on another file system go to a trash in that file system's top folder.
class TopDirTrashTest : public TrashTest {
 protected:
  const std::string TopDir = "/dev/shm";
  std::string OwnTrash = TopDir + "/.Trash-" + std::to_string(geteuid());
  bool Existed = false;

  int Lock = -1;

  void SetUp() override {
    TrashTest::SetUp();
    // Both tests below use the one trash folder of the top folder: when tests
    // run in parallel they take turns.
    Lock = open("/tmp/tessel-topdir-trash-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock is released when the descriptor is closed in TearDown.
    if (Lock >= 0) flock(Lock, LOCK_EX);
    struct stat top {
    }, here{};
    // Skipped unless /dev/shm exists, is on a device other than the temporary folder and is
    // writable.
    if (stat(TopDir.c_str(), &top) != 0 || stat(Dir.Path().c_str(), &here) != 0 || top.st_dev == here.st_dev ||
        access(TopDir.c_str(), W_OK) != 0)
      GTEST_SKIP() << "no second writable file system";
    struct stat shared {};
    if (lstat((TopDir + "/.Trash").c_str(), &shared) == 0) GTEST_SKIP() << TopDir << "/.Trash exists";
    // Remembers whether this user's trash existed before, so that TearDown removes only a trash
    // the test created.
    Existed = lstat(OwnTrash.c_str(), &shared) == 0;
  }
  void TearDown() override {
    if (!Existed) fs::remove_all(OwnTrash);
    if (Lock >= 0) close(Lock);
  }
};

TEST_F(TopDirTrashTest, UsesTheUserTrashOfTheTopFolder) {
  if (Existed) GTEST_SKIP() << OwnTrash << " exists already";
  TTempDir other(TopDir);
  WriteFile(other / "far.scr", "far away");
  ASSERT_TRUE(RemoveFile(other / "far.scr", true));

  EXPECT_FALSE(fs::exists(other / "far.scr"));
  EXPECT_EQ(ReadFile(OwnTrash + "/files/far.scr"), "far away");
  // Relative to the top folder, so the medium may be mounted elsewhere later.
  ExpectInfo(Info(OwnTrash + "/", "far.scr"), fs::path(other.Path()).filename().string() + "/far.scr");
  struct stat info {};
  ASSERT_EQ(lstat(OwnTrash.c_str(), &info), 0);
  // The user's top-folder trash is created private.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TopDirTrashTest, RefusesWhenTheTopFolderHasNoUsableTrash) {
  if (Existed) GTEST_SKIP() << OwnTrash << " exists already";
  // A file where .Trash-<uid> should be leaves the top folder without a usable trash.
  WriteFile(OwnTrash, "a file in the trash folder's place");
  TTempDir other(TopDir);
  WriteFile(other / "stays.scr", "x");
  EXPECT_FALSE(RemoveFile(other / "stays.scr", true));
  EXPECT_EQ(ReadFile(other / "stays.scr"), "x");
  // Nothing was copied into the home trash either.
  EXPECT_FALSE(fs::exists(Dir / "data/Trash/files/stays.scr"));
}

}  // namespace
}  // namespace tessel
