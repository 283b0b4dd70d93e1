/*
 * Tests for TempFolder, MakePrivateFolder, CreateTempFile and RandomFileName. Environment
 * variables are set with TEnvGuard, folders are prepared inside a TTempDir, and each TempFolder
 * question is then asked in a fresh child. The OwnTempFolderTest fixture points the runtime, cache
 * and home variables into its own folder and gives it a private runtime folder. The own-subfolder
 * cases then weaken, remove or replace that folder. Odd program names are checked by copying a
 * probe program under those names and reading what it prints.
 */
#include "foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "foundation/file_errors.h"
#include "foundation/program_folder.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::TEnvGuard;
using test::TextFromChild;
using test::TTempDir;
using test::WriteFile;

// TempFolder caches its answers for the process: every case runs in a child.
std::string TempFolderInChild(bool ownSubfolder) {
  // The flag is captured by value, so the lambda holds no reference into this frame when the child
  // runs it.
  return TextFromChild([=] { return TempFolder(ownSubfolder); });
}

TEST(TempFolder, PlainFolderIsTmpDirOrTmp) {
  TTempDir dir;
  {
    TEnvGuard tmp("TMPDIR", dir.Path());
    EXPECT_EQ(TempFolderInChild(false), dir.Path() + "/");
  }
  {
    // A TMPDIR that names no existing folder is ignored, just like an unset one below.
    TEnvGuard tmp("TMPDIR", dir / "missing");
    EXPECT_EQ(TempFolderInChild(false), "/tmp/");
  }
  TEnvGuard tmp("TMPDIR", std::nullopt);
  EXPECT_EQ(TempFolderInChild(false), "/tmp/");
}

TEST(TempFolder, CachesItsFirstAnswer) {
  TTempDir dir;
  TEnvGuard tmp("TMPDIR", dir.Path());
  const std::string text = TextFromChild([&] {
    const std::string first = TempFolder(false);
    // Changing TMPDIR after the first call must not change the second answer.
    setenv("TMPDIR", "/", 1);
    return first + "|" + TempFolder(false);
  });
  EXPECT_EQ(text, dir.Path() + "/|" + dir.Path() + "/");
}

class OwnTempFolderTest : public ::testing::Test {
 protected:
  TTempDir Dir;
  TEnvGuard Runtime{"XDG_RUNTIME_DIR", Dir / "run"};
  TEnvGuard Cache{"XDG_CACHE_HOME", Dir / "cache"};
  TEnvGuard Home{"HOME", Dir / "home"};
  const std::string Name = ProgramName();

  void SetUp() override {
    // Every expected path is built from Name, and the odd-name test expects a different name, so
    // the program's own name is pinned here.
    ASSERT_EQ(Name, "foundation_tests");
    fs::create_directories(Dir / "cache");
    fs::create_directories(Dir / "run");
    // The runtime folder counts only when it is private; 0700 makes it usable before a case spoils
    // it.
    chmod((Dir / "run").c_str(), 0700);
  }
};

TEST_F(OwnTempFolderTest, IsAPrivateFolderInTheRuntimeFolderEmptiedOnFirstUse) {
  // Leftovers, a nested folder and a file with an extension, must all be gone after the first use,
  // not just plain files.
  fs::create_directories(Dir / ("run/" + Name + "/old/deeper"));
  chmod((Dir / ("run/" + Name)).c_str(), 0700);
  WriteFile(Dir / ("run/" + Name + "/old/deeper/leftover"), "x");
  WriteFile(Dir / ("run/" + Name + "/stale.$$$"), "x");

  const std::string own = Dir / ("run/" + Name + "/");
  EXPECT_EQ(TempFolderInChild(true), own);
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_TRUE(fs::is_empty(own));
  struct stat info {};
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(OwnTempFolderTest, FallsBackToTheCacheFolder) {
  struct TCase {
    std::string Why;
    std::function<void()> Arrange;
    std::string Expected;
  };
  const std::vector<TCase> cases = {
      {"runtime folder open to others", [&] { chmod((Dir / "run").c_str(), 0755); }, Dir / ("cache/" + Name + "/")},
      {"runtime folder missing", [&] { fs::remove(Dir / "run"); }, Dir / ("cache/" + Name + "/")},
      {"runtime folder owned by another user", [&] { chown((Dir / "run").c_str(), 4321, 4321); },
       Dir / ("cache/" + Name + "/")},
  };
  // Each pass first restores a private runtime folder owned by this user, so only the one change
  // made by Arrange makes it unusable.
  for (const auto& c : cases) {
    fs::create_directories(Dir / "run");
    chmod((Dir / "run").c_str(), 0700);
    chown((Dir / "run").c_str(), geteuid(), getegid());
    c.Arrange();
    EXPECT_EQ(TempFolderInChild(true), c.Expected) << c.Why;
  }
  // The last case leaves the runtime folder owned by another user, so with the cache variable also
  // gone the answer falls through to HOME/.cache, which must be created private.
  TEnvGuard noCache("XDG_CACHE_HOME", std::nullopt);
  EXPECT_EQ(TempFolderInChild(true), Dir / ("home/.cache/" + Name + "/"));
  struct stat info {};
  ASSERT_EQ(stat((Dir / "home/.cache").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(OwnTempFolderTest, RefusesAFolderOrLinkSomeoneElsePutInItsPlace) {
  fs::create_directories(Dir / "victim");
  WriteFile(Dir / "victim/precious", "keep");
  const std::string own = Dir / ("run/" + Name);
  struct TCase {
    std::string Why;
    std::function<void()> Arrange;
  };
  const std::vector<TCase> cases = {
      {"a link to another folder", [&] { symlink((Dir / "victim").c_str(), own.c_str()); }},
      {"a folder of another user",
       [&] {
         fs::create_directory(own);
         chmod(own.c_str(), 0700);
         chown(own.c_str(), 4321, 4321);
         WriteFile(own + "/theirs", "keep");
       }},
      {"a folder open to everybody",
       [&] {
         fs::create_directory(own);
         chmod(own.c_str(), 0777);
         WriteFile(own + "/theirs", "keep");
       }},
  };
  // remove_all clears whatever the previous case put in the folder's place, so each case arranges
  // on an empty spot.
  for (const auto& c : cases) {
    fs::remove_all(own);
    c.Arrange();
    const std::string answer = TempFolderInChild(true);
    // The text must report an exception that names the refused folder, and nothing reachable
    // through it may be deleted.
    EXPECT_TRUE(answer.starts_with("exception: ")) << c.Why << ": " << answer;
    EXPECT_NE(answer.find(own), std::string::npos) << answer;
    EXPECT_EQ(test::ReadFile(Dir / "victim/precious"), "keep") << c.Why;
    // The link case writes no "theirs" file, and own + "/theirs" would reach into the victim
    // folder through the link.
    if (!fs::is_symlink(own)) {
      EXPECT_EQ(test::ReadFile(own + "/theirs"), "keep") << c.Why;
    }
  }
}

// A program whose name is empty, "." or ".." (an executable named ".x", "..x"
// or "...x") once took the runtime folder itself, or its parent, for its own
// and emptied it. It gets a fixed name instead, and what else lives in the
// runtime folder (sound, D-Bus, Wayland sockets) stays.
TEST_F(OwnTempFolderTest, OddProgramNamesNeverEmptyTheRuntimeFolder) {
  for (const std::string exe : {".x", "..x", "...x"}) {
    fs::create_directories(Dir / "run/pulse");
    WriteFile(Dir / "run/pulse/native", "socket");
    WriteFile(Dir / "keep", "x");
    fs::create_directories(Dir / "bin");
    // TEMP_FOLDER_PROBE_PATH is the probe program. It is copied so that its executable name, not
    // this test program's name, is the one TempFolder derives.
    fs::copy_file(TEMP_FOLDER_PROBE_PATH, Dir / ("bin/" + exe), fs::copy_options::overwrite_existing);
    const std::string answer = TextFromChild([&] {
      FILE* out = ::popen((Dir / ("bin/" + exe)).c_str(), "r");
      std::string text;
      char buffer[512];
      // Reads the probe's whole output. A failed popen yields an empty answer, which then fails
      // the comparison.
      for (size_t n; out && (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
      if (out) ::pclose(out);
      return text;
    });
    // Every odd name lands in the fixed "tessel" subfolder, while the socket file, the file beside
    // the runtime folder and the probe itself all survive.
    EXPECT_EQ(answer, Dir / "run/tessel/") << exe;
    EXPECT_EQ(test::ReadFile(Dir / "run/pulse/native"), "socket") << exe;
    EXPECT_EQ(test::ReadFile(Dir / "keep"), "x") << exe;
    EXPECT_TRUE(fs::exists(Dir / ("bin/" + exe))) << exe;
  }
}

TEST(MakePrivateFolder, CreatesMissingParentsPrivately) {
  TTempDir dir;
  // The trailing slash is accepted, and each missing parent is created with mode 0700, not only
  // the last folder.
  ASSERT_TRUE(MakePrivateFolder(dir / "a/b/c/"));
  for (const char* sub : {"a", "a/b", "a/b/c"}) {
    struct stat info {};
    ASSERT_EQ(stat((dir / sub).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << sub;
  }
  EXPECT_TRUE(MakePrivateFolder(dir / "a/b/c"));  // an existing private folder is fine
  WriteFile(dir / "file", "x");
  // A path that is a plain file, or an empty path, is refused with false rather than an exception.
  EXPECT_FALSE(MakePrivateFolder(dir / "file"));
  EXPECT_FALSE(MakePrivateFolder(""));
}

TEST(CreateTempFile, LeavesNoNameBehind) {
  TTempDir dir;
  TFileHandle file = CreateTempFile(dir.Path());
  ASSERT_TRUE(file.IsValid());
  // The file is read back through the same descriptor, because the empty folder below shows it has
  // no name to reopen.
  ASSERT_EQ(write(file.Fd(), "abc", 3), 3);
  char back[3] = {};
  ASSERT_EQ(pread(file.Fd(), back, 3, 0), 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(CreateTempFile, FailsQuietlyOrLoudly) {
  TTempDir dir;
  // Without the second argument a missing folder gives an invalid handle, and with true it throws
  // EOSError.
  EXPECT_FALSE(CreateTempFile(dir / "missing").IsValid());
  EXPECT_THROW(CreateTempFile(dir / "missing", true), EOSError);
  WriteFile(dir / "file", "x");
  EXPECT_FALSE(CreateTempFile(dir / "file").IsValid());
}

TEST(RandomFileName, CapitalLettersAndExtension) {
  const std::string name = RandomFileName(8, "$$$");
  // Eight letters plus ".$$$" give 12 characters, because the dot is added between name and
  // extension.
  ASSERT_EQ(name.size(), 12u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(name[i] >= 'A' && name[i] <= 'Z') << name;
  EXPECT_EQ(name.substr(8), ".$$$");
  EXPECT_EQ(RandomFileName(0), "");
  // An extension that already starts with a dot gets no second one: 3 letters plus ".tmp" is 7.
  EXPECT_EQ(RandomFileName(3, ".tmp").size(), 7u);
  EXPECT_NE(RandomFileName(16), RandomFileName(16));
}

}  // namespace
}  // namespace tessel
