/*
 * Tests the query and reading helpers of file_funcs on real files, folders and symbolic links in a
 * temporary folder. For a missing path, FileSize, FileExists, FolderExists and LinkTarget answer
 * with -1, false or the input name instead of throwing. ReadAllBytes, FileDate and AppendText
 * instead raise typed errors whose class and message tell a missing file from a missing folder.
 * ReadAllBytes is also run on /proc and /dev files that report no usable size, with and without a
 * byte limit.
 */
#include "foundation/file_funcs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/file_errors.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

using test::TTempDir;
using test::WriteFile;

TEST(FileQueries, FileSize) {
  TTempDir dir;
  WriteFile(dir / "screen.scr", std::string(6912, 'x'));
  WriteFile(dir / "empty", "");
  std::filesystem::create_directory(dir / "folder");
  symlink("screen.scr", (dir / "link").c_str());
  symlink("link", (dir / "link2").c_str());
  symlink("missing", (dir / "dangling").c_str());

  EXPECT_EQ(FileSize(dir / "screen.scr"), 6912);
  EXPECT_EQ(FileSize(dir / "empty"), 0);
  // -1 marks a missing entry, also when a parent in the path is missing or the name is empty.
  EXPECT_EQ(FileSize(dir / "missing"), -1);
  EXPECT_EQ(FileSize(dir / "missing/deeper"), -1);
  EXPECT_EQ(FileSize(""), -1);
  // A folder reports 0 rather than -1, so -1 alone means that nothing is there.
  EXPECT_EQ(FileSize(dir / "folder"), 0);
  // With true the chain link2 to link to screen.scr is followed to the target's 6912 bytes. With
  // false the link itself is measured, and its size is the length of the text it stores.
  EXPECT_EQ(FileSize(dir / "link2", true), 6912);
  EXPECT_EQ(FileSize(dir / "link", false), int64_t(std::string("screen.scr").size()));
  EXPECT_EQ(FileSize(dir / "dangling", true), -1);
  // The dangling link still has a size of its own: 7, the length of the stored name "missing".
  EXPECT_EQ(FileSize(dir / "dangling", false), 7);
}

TEST(FileQueries, FileAndFolderExistence) {
  TTempDir dir;
  WriteFile(dir / "f", "1");
  std::filesystem::create_directory(dir / "d");
  symlink("d", (dir / "dlink").c_str());
  symlink("f", (dir / "flink").c_str());

  // FileExists follows a link to a file but is false for folders.
  EXPECT_TRUE(FileExists(dir / "f"));
  EXPECT_TRUE(FileExists(dir / "flink"));
  EXPECT_FALSE(FileExists(dir / "d"));
  EXPECT_FALSE(FileExists(dir / "nothing"));
  EXPECT_TRUE(FolderExists(dir / "d"));
  // FolderExists accepts a trailing delimiter, follows a link to a folder, and answers false for
  // an empty name.
  EXPECT_TRUE(FolderExists(dir / "d/"));
  EXPECT_TRUE(FolderExists(dir / "dlink"));
  EXPECT_FALSE(FolderExists(dir / "f"));
  EXPECT_FALSE(FolderExists(""));
  EXPECT_TRUE(FolderExists("/"));
}

TEST(FileQueries, LinkTargetFollowsChainsAndStopsAtCycles) {
  TTempDir dir;
  WriteFile(dir / "real", "x");
  symlink("real", (dir / "one").c_str());
  symlink((dir / "one").c_str(), (dir / "two").c_str());
  symlink("b", (dir / "a").c_str());
  symlink("a", (dir / "b").c_str());
  symlink("./self", (dir / "self").c_str());

  // two stores an absolute path to one, which stores a relative name. That relative name is
  // resolved against the link's own folder, not the working folder, giving dir/real.
  EXPECT_EQ(LinkTarget(dir / "two"), dir / "real");
  EXPECT_EQ(LinkTarget(dir / "real"), dir / "real");
  // A path that is not a link comes back unchanged, whether it exists or not.
  EXPECT_EQ(LinkTarget(dir / "nothing"), dir / "nothing");
  const std::string cycle = LinkTarget(dir / "a");
  // a and b point at each other; either may be returned, as long as the walk ends.
  EXPECT_TRUE(cycle == dir / "a" || cycle == dir / "b") << cycle;
  // A link that names itself must also end the walk without an exception.
  EXPECT_NO_THROW(LinkTarget(dir / "self"));
}

TEST(ReadAllBytes, ReadsTheWholeFile) {
  TTempDir dir;
  std::string contents(200000, '\0');
  // Since 7 is odd, char(i * 7) runs through every byte value, so zero and high bytes appear in
  // the data and must come back intact.
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 7);
  WriteFile(dir / "data.bin", contents);
  const std::vector<uint8_t> bytes = ReadAllBytes(dir / "data.bin");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), contents);
  EXPECT_TRUE(ReadAllBytes(dir / "data.bin").size() == 200000);
  EXPECT_FALSE(ReadAllBytes("/proc/self/status").empty());  // reports no size, has content
}

TEST(ReadAllBytes, FailuresSayWhatIsMissing) {
  TTempDir dir;
  std::filesystem::create_directory(dir / "folder");
  WriteFile(dir / "file", "x");
  auto messageOf = [](const std::string& name) -> std::string {
    try {
      ReadAllBytes(name);
    } catch (const EFileError& e) {
      return e.what();
    }
    return "no error";
  };
  // A missing file in an existing folder and a missing folder give different messages and
  // exception classes. A regular file used as a folder counts as a missing path.
  EXPECT_EQ(messageOf(dir / "missing.scr"), "The specified file was not found");
  EXPECT_EQ(messageOf(dir / "nofolder/missing.scr"), "The specified path was not found");
  EXPECT_EQ(messageOf(dir / "file/below"), "The specified path was not found");
  EXPECT_EQ(messageOf(""), "Path is empty");
  // The three-character name holds a NUL and is refused with its own message.
  EXPECT_EQ(messageOf(std::string("a\0b", 3)), "Invalid characters in path");
  EXPECT_THROW(ReadAllBytes(dir / "missing.scr"), EFileNotFoundException);
  EXPECT_THROW(ReadAllBytes(dir / "nofolder/x"), EDirectoryNotFoundException);
  // Opening a folder for reading fails with a message that includes the folder's path.
  const std::string folder = messageOf(dir / "folder");
  EXPECT_NE(folder.find("Cannot open file"), std::string::npos) << folder;
  EXPECT_NE(folder.find(dir / "folder"), std::string::npos) << folder;
}

// With a limit the read stops right past it, also where no size is told.
TEST(ReadAllBytes, LimitStopsHugeAndEndlessFiles) {
  TTempDir dir;
  WriteFile(dir / "at.bin", std::string(1000, 'a'));
  WriteFile(dir / "over.bin", std::string(1001, 'o'));
  // A file exactly at the limit is read in full, so the limit is inclusive.
  EXPECT_EQ(ReadAllBytes(dir / "at.bin", 1000).size(), 1000u);
  EXPECT_FALSE(ReadAllBytes("/proc/self/status", 100000).empty());
  struct TCase {
    std::string Name;
    uint64_t Limit;
    int64_t Size;
    const char* Message;
  };
  // For a file with a known size, Size holds that size and the message gives both numbers. For
  // /dev/zero and /proc files, Size is -1 and the message only says the limit was passed.
  const TCase cases[] = {
      {dir / "over.bin", 1000, 1001, "1001 bytes (at most 1000)"},
      {"/dev/zero", 70000, -1, "more than 70000 bytes"},
      {"/proc/self/status", 10, -1, "more than 10 bytes"},
  };
  for (const TCase& c : cases) {
    try {
      ReadAllBytes(c.Name, c.Limit);
      ADD_FAILURE() << c.Name << " was read";
    } catch (const EFileTooLarge& e) {
      EXPECT_EQ(e.FileName, c.Name);
      EXPECT_EQ(e.Size, c.Size) << c.Name;
      EXPECT_EQ(std::string(e.what()), "File \"" + c.Name + "\" is too large: " + c.Message);
    }
  }
}

TEST(FileDate, IsTheLocalModificationTime) {
  TTempDir dir;
  WriteFile(dir / "f", "x");
  test::TTimeZoneGuard zone("UTC0");
  // The second timespec is the modification time, with half a second added; the expected 500
  // milliseconds show the sub-second part is kept. Under UTC0, local time equals UTC, so the
  // expected parts do not depend on the machine's zone.
  const timespec times[2] = {{1673791509, 0}, {1673791509, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
  EXPECT_EQ(DecodeDateTime(FileDate(dir / "f")), (TDateTimeParts{2023, 1, 15, 14, 5, 9, 500}));
  // A missing file and a missing folder raise different exception classes, as they do for
  // ReadAllBytes.
  EXPECT_THROW(FileDate(dir / "missing"), EFileNotFoundException);
  EXPECT_THROW(FileDate(dir / "x/missing"), EDirectoryNotFoundException);
}

TEST(AppendText, CreatesThenAppends) {
  TTempDir dir;
  // The first call creates the file and the second adds to its end; the non-ASCII bytes come back
  // unchanged.
  AppendText(dir / "log.txt", "first\n");
  AppendText(dir / "log.txt", "zweite Zeile ü\n");
  EXPECT_EQ(test::ReadFile(dir / "log.txt"), "first\nzweite Zeile ü\n");
  std::filesystem::create_directory(dir / "folder");
  // A folder as the target raises EFOpenError; a missing parent folder raises
  // EDirectoryNotFoundException.
  EXPECT_THROW(AppendText(dir / "folder", "x"), EFOpenError);
  EXPECT_THROW(AppendText(dir / "no/such/log", "x"), EDirectoryNotFoundException);
}

}  // namespace
}  // namespace tessel
