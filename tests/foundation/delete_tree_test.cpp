#include "foundation/delete_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/file_errors.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;
using test::WriteFile;

TEST(RemoveFile, AnswersTrueWhenThereIsNothingToRemove) {
  TTempDir dir;
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(RemoveFile(""));
  EXPECT_TRUE(RemoveFile("   "));
  EXPECT_TRUE(RemoveFile(dir / "missing"));
  EXPECT_TRUE(RemoveFile(dir / "nofolder/missing"));
  EXPECT_TRUE(RemoveFile(dir / "folder"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));  // a folder is not a file: left alone
}

TEST(RemoveFile, DeletesFilesAndLinksButNotTheirTargets) {
  TTempDir dir;
  WriteFile(dir / "f", "x");
  WriteFile(dir / "target", "t");
  symlink("target", (dir / "link").c_str());
  symlink("missing", (dir / "dangling").c_str());
  EXPECT_TRUE(RemoveFile(dir / "f"));
  EXPECT_TRUE(RemoveFile(dir / "link"));
  EXPECT_TRUE(RemoveFile(dir / "dangling"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "f")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "dangling")));
  EXPECT_TRUE(fs::exists(dir / "target"));
}

TEST(DeleteTree, EmptiesOrRemovesTheFolder) {
  TTempDir dir;
  fs::create_directories(dir / "tree/a/b/c");
  WriteFile(dir / "tree/top.txt", "1");
  WriteFile(dir / "tree/a/b/c/deep.txt", "2");
  WriteFile(dir / "tree/.hidden", "3");

  DeleteTree(dir / "tree", false);
  EXPECT_TRUE(fs::is_directory(dir / "tree"));
  EXPECT_TRUE(fs::is_empty(dir / "tree"));

  fs::create_directories(dir / "tree/x");
  DeleteTree(dir / "tree/", true);
  EXPECT_FALSE(fs::exists(dir / "tree"));
}

TEST(DeleteTree, NeverFollowsALinkOutOfTheTree) {
  TTempDir dir;
  fs::create_directories(dir / "outside/keep");
  WriteFile(dir / "outside/precious.txt", "keep me");
  WriteFile(dir / "outside/keep/also.txt", "keep me too");
  fs::create_directories(dir / "tree/sub");
  symlink((dir / "outside").c_str(), (dir / "tree/sub/to-outside").c_str());
  symlink((dir / "outside/precious.txt").c_str(), (dir / "tree/file-link").c_str());

  DeleteTree(dir / "tree", true);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
  EXPECT_EQ(test::ReadFile(dir / "outside/precious.txt"), "keep me");
  EXPECT_EQ(test::ReadFile(dir / "outside/keep/also.txt"), "keep me too");
}

TEST(DeleteTree, AFolderLinkLosesOnlyTheLink) {
  TTempDir dir;
  fs::create_directories(dir / "real");
  WriteFile(dir / "real/f", "x");
  symlink((dir / "real").c_str(), (dir / "alias").c_str());
  DeleteTree(dir / "alias", false);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "alias")));
  EXPECT_EQ(test::ReadFile(dir / "real/f"), "x");
}

TEST(DeleteTree, FailuresRaiseUnlessIgnored) {
  TTempDir dir;
  EXPECT_THROW(DeleteTree(dir / "missing"), EOSError);
  EXPECT_NO_THROW(DeleteTree(dir / "missing", true, true));
  WriteFile(dir / "file", "x");
  EXPECT_THROW(DeleteTree(dir / "file"), EOSError);
  EXPECT_TRUE(fs::exists(dir / "file"));
}

}  // namespace
}  // namespace tessel
