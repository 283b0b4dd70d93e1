/*
 * Tests CopyFileTo and SameFileContent on real files in a fresh temporary folder from the fixture
 * header. CopyFileTo is checked for copying the bytes, the permission bits and the modification
 * time. It is also checked for copying into a folder under the source's name and for obeying its
 * fail-if-exists flag. On failure it must return false and leave neither a new target nor a
 * partial file. SameFileContent is checked for comparing lengths and then bytes, and for raising
 * EReadError when a file delivers fewer bytes than its size claims. Names() after each copy shows
 * exactly which entries remain in the folder.
 */
#include "foundation/file_copy.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/file_errors.h"
#include "foundation/file_funcs.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

using test::Names;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

// Mode and modification time are set to non-default values before the copy, so a copy that kept a
// fresh file's defaults would fail the checks below.
TEST(CopyFileTo, CopiesContentModeAndTime) {
  TTempDir dir;
  WriteFile(dir / "game.tap", "tape bytes");
  chmod((dir / "game.tap").c_str(), 0640);
  // utimensat takes the access time first and the modification time second; both get the same
  // whole-second value, so checking st_mtim.tv_sec alone suffices.
  const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  utimensat(AT_FDCWD, (dir / "game.tap").c_str(), times, 0);

  ASSERT_TRUE(CopyFileTo(dir / "game.tap", dir / "game.$$$"));
  EXPECT_EQ(ReadFile(dir / "game.$$$"), "tape bytes");
  struct stat info {};
  stat((dir / "game.$$$").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1600000000);
  // Only the source and the copy remain, so nothing extra made during the copy is left beside the
  // target.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"game.$$$", "game.tap"}));
}

TEST(CopyFileTo, TakesNamesUpToTheFileSystemLimit) {
  TTempDir dir;
  // 255 is NAME_MAX on common Linux file systems, so this target name is as long as a single path
  // component may be.
  const std::string longName(255, 'n');
  WriteFile(dir / "s", "x");
  ASSERT_TRUE(CopyFileTo(dir / "s", dir / longName));
  EXPECT_EQ(ReadFile(dir / longName), "x");
}

TEST(CopyFileTo, IntoAnExistingFolderUnderTheSourceName) {
  TTempDir dir;
  WriteFile(dir / "a.scr", "screen");
  std::filesystem::create_directory(dir / "out");
  ASSERT_TRUE(CopyFileTo(dir / "a.scr", dir / "out"));
  EXPECT_EQ(ReadFile(dir / "out/a.scr"), "screen");
  // A trailing delimiter on the folder gives the same result, and this second copy onto the
  // existing out/a.scr succeeds, so the default third argument does not refuse an existing target.
  ASSERT_TRUE(CopyFileTo(dir / "a.scr", dir / "out/"));
  EXPECT_EQ(Names(dir / "out"), (std::vector<std::string>{"a.scr"}));
}

TEST(CopyFileTo, FailIfExistsDecidesAboutAnExistingTarget) {
  TTempDir dir;
  WriteFile(dir / "new", "new");
  WriteFile(dir / "old", "old");
  // With true the existing target blocks the copy and keeps its bytes; with false it is
  // overwritten.
  EXPECT_FALSE(CopyFileTo(dir / "new", dir / "old", true));
  EXPECT_EQ(ReadFile(dir / "old"), "old");
  EXPECT_TRUE(CopyFileTo(dir / "new", dir / "old", false));
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"new", "old"}));
}

TEST(CopyFileTo, RefusesWhatCannotBeCopied) {
  TTempDir dir;
  WriteFile(dir / "f", "x");
  std::filesystem::create_directories(dir / "d/f");
  EXPECT_FALSE(CopyFileTo(dir / "missing", dir / "t"));
  EXPECT_FALSE(CopyFileTo(dir / "d", dir / "t"));  // a folder is no file
  EXPECT_FALSE(CopyFileTo(dir / "f", dir / "d"));  // d/f is a folder
  // The parent folder of the target does not exist.
  EXPECT_FALSE(CopyFileTo(dir / "f", dir / "nofolder/t"));
  // An empty source name is refused like a missing file.
  EXPECT_FALSE(CopyFileTo("", dir / "t"));
  // None of the failed calls created t, and the folder d/f, which copying f into d would have
  // replaced, is still there.
  EXPECT_FALSE(std::filesystem::exists(dir / "t"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "d/f"));
}

TEST(CopyFileTo, AFailedCopyLeavesTheOldTargetAndNoHalfFile) {
  TTempDir dir;
  // 300000 bytes is far beyond the 65536-byte limit set below, so the write fails partway through
  // the copy.
  WriteFile(dir / "big", std::string(300000, 'b'));
  WriteFile(dir / "target", "old contents");
  // The copy runs out of room after 64 KiB: the file size limit stands in for a full disk.
  const int code = test::RunWithFileSizeLimit(65536, [&] { return CopyFileTo(dir / "big", dir / "target") ? 1 : 0; });
  // The lambda turns success into exit code 1 and failure into 0, so 0 means CopyFileTo reported
  // failure inside the child.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(dir / "target"), "old contents");
  // The old target keeps its contents and no partly written file sits beside it.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"big", "target"}));
}

TEST(SameFileContent, ComparesSizesThenBytes) {
  TTempDir dir;
  // 5 << 20 is 5 MiB; a comparison that reads the files in chunks must get past its first chunk to
  // see the change in the final byte.
  std::string big(5 << 20, 'q');
  WriteFile(dir / "a", big);
  WriteFile(dir / "b", big);
  big.back() = 'r';
  WriteFile(dir / "c", big);
  WriteFile(dir / "short", "q");
  WriteFile(dir / "e1", "");
  WriteFile(dir / "e2", "");

  EXPECT_TRUE(SameFileContent(dir / "a", dir / "b"));
  EXPECT_FALSE(SameFileContent(dir / "a", dir / "c"));  // differs in the last byte of the second block
  // Files of different length compare unequal.
  EXPECT_FALSE(SameFileContent(dir / "a", dir / "short"));
  EXPECT_TRUE(SameFileContent(dir / "e1", dir / "e2"));
  // Two different missing names are not equal, and neither are an existing and a missing file.
  EXPECT_FALSE(SameFileContent(dir / "missing", dir / "missing2"));
  EXPECT_FALSE(SameFileContent(dir / "a", dir / "missing"));
  EXPECT_TRUE(SameFileContent(dir / "missing", dir / "missing"));  // the same path needs no look
}

TEST(SameFileContent, AFileThatReadsShortIsAnError) {
  // sysfs files claim 4096 bytes and deliver a few.
  const std::string sysfs = "/sys/kernel/mm/transparent_hugepage/enabled";
  // The test runs only where this sysfs file reports a size of 4096 but delivers fewer bytes. The
  // other file is made exactly 4096 bytes, so the sizes match and the comparison has to read the
  // bytes.
  if (FileSize(sysfs) != 4096 || ReadAllBytes(sysfs).size() >= 4096) GTEST_SKIP() << "no short sysfs file here";
  TTempDir dir;
  WriteFile(dir / "full", std::string(4096, 'x'));
  try {
    SameFileContent(sysfs, dir / "full");
    FAIL() << "no error";
  } catch (const EReadError& e) {
    // The message quotes the name of the file that read short, not the other one.
    EXPECT_EQ(std::string(e.what()), "Read error on \"" + sysfs + "\"");
  }
}

}  // namespace
}  // namespace tessel
