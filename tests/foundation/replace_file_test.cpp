/*
 * Tests replacing a file's whole contents, either in one call with ReplaceFileContents or piece by
 * piece with TFileReplacement and Commit. Both return an empty optional on success, or a
 * TReplaceFailure naming the failed step and its errno. Names() checks that no second file remains
 * after success, failure or a dropped replacement.
 */
#include "foundation/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir_fixture.h"

namespace tessel {
namespace {

using test::Names;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(ReplaceFileContents, ReplacesTheFileWithTheGivenPermissions) {
  TTempDir dir;
  WriteFile(dir / "a.txt", "old");
  const std::string bytes = "new contents";
  // The given permissions set the whole mode, checked below across all 07777 bits.
  EXPECT_FALSE(ReplaceFileContents(dir / "a.txt", Bytes(bytes), 0640).has_value());
  EXPECT_EQ(ReadFile(dir / "a.txt"), bytes);
  struct stat info {};
  ASSERT_EQ(stat((dir / "a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.txt"});
}

TEST(ReplaceFileContents, NamesTheStepThatFailedAndLeavesNothingBehind) {
  TTempDir dir;
  // With the parent folder missing, the Create step fails with ENOENT.
  const std::optional<TReplaceFailure> missing = ReplaceFileContents(dir / "none/a.txt", Bytes("x"), 0644);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->Step, TReplaceFailure::Create);
  EXPECT_EQ(missing->Error, ENOENT);

  std::filesystem::create_directories(dir / "folder/inside");
  // A folder with an entry stands at the target, so the Rename step fails. No new file is left
  // beside it, and the folder keeps its contents.
  const std::optional<TReplaceFailure> folder = ReplaceFileContents(dir / "folder", Bytes("x"), 0644);
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->Step, TReplaceFailure::Rename);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"folder"});
  EXPECT_EQ(Names(dir / "folder"), std::vector<std::string>{"inside"});
}

// Made a piece at a time, the new contents replace the file only on Commit;
// a replacement dropped before it leaves the old file and nothing beside it.
TEST(FileReplacement, ReplacesOnlyOnCommit) {
  TTempDir dir;
  WriteFile(dir / "a.txt", "old");
  {
    TFileReplacement dropped(dir / "a.txt", 0644);
    ASSERT_FALSE(dropped.Failure().has_value());
    dropped.Write(Bytes("half of it"));
    // Before Commit, the written pieces sit in a second entry beside the target.
    EXPECT_EQ(Names(dir.Path()).size(), 2u);
  }
  EXPECT_EQ(ReadFile(dir / "a.txt"), "old");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.txt"});

  TFileReplacement replacement(dir / "a.txt", 0644);
  // An empty piece is accepted and adds nothing.
  for (const char* piece : {"new ", "", "contents"}) replacement.Write(Bytes(piece));
  EXPECT_EQ(ReadFile(dir / "a.txt"), "old");
  EXPECT_FALSE(replacement.Commit().has_value());
  EXPECT_EQ(ReadFile(dir / "a.txt"), "new contents");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.txt"});
}

TEST(ReplaceFileContents, NewFilesGetTheUsualPermissions) {
  // umask can only be read by setting it, so the old mask is put back right after;
  // NewFilePermissions is 0666 without the umask bits.
  const mode_t mask = umask(022);
  EXPECT_EQ(NewFilePermissions(), 0644u);
  umask(mask);
  EXPECT_EQ(NewFilePermissions(), 0666u & ~mask);
}

}  // namespace
}  // namespace tessel
