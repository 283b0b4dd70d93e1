// A name with a NUL in it reaches the system cut short, naming another file.
// Every helper must refuse it rather than act on that other file.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/file_helpers.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TTempDir;
using test::WriteFile;

class InvalidNamesTest : public ::testing::Test {
 protected:
  TTempDir Dir;
  std::string Existing = Dir / "real";                         // what the system would see
  std::string Cut = Existing + std::string(1, '\0') + "more";  // what the caller passed

  void SetUp() override {
    fs::create_directory(Existing);
    WriteFile(Existing + "/inside", "keep");
  }
};

TEST_F(InvalidNamesTest, QuestionsAnswerNo) {
  EXPECT_FALSE(FolderExists(Cut));
  EXPECT_FALSE(FileExists(Dir / "real/inside" + std::string(1, '\0')));
  EXPECT_EQ(FileSize(Cut), -1);
  EXPECT_EQ(LinkTarget(Cut), Cut);
  EXPECT_FALSE(CopyFileTo(Existing + "/inside" + std::string(1, '\0') + "x", Dir / "copy"));
  EXPECT_FALSE(CopyFileTo(Existing + "/inside", Cut));
  EXPECT_FALSE(fs::exists(Dir / "copy"));
  EXPECT_FALSE(MakePrivateFolder(Cut));
  EXPECT_FALSE(CreateTempFile(Cut).IsValid());
  EXPECT_THROW(CreateTempFile(Cut, true), EOSError);
}

TEST_F(InvalidNamesTest, NothingIsDeleted) {
  const std::string cutFile = Existing + "/inside" + std::string(1, '\0') + ".bak";
  EXPECT_TRUE(RemoveFile(cutFile));  // no such file
  EXPECT_TRUE(RemoveFile(cutFile, true));
  EXPECT_FALSE(MoveToTrash(cutFile));
  EXPECT_THROW(DeleteTree(Cut), EOSError);
  EXPECT_NO_THROW(DeleteTree(Cut, true, true));
  EXPECT_EQ(ReadFile(Existing + "/inside"), "keep");
}

TEST_F(InvalidNamesTest, ReadersRaise) {
  EXPECT_THROW(ReadAllBytes(Existing + "/inside" + std::string(1, '\0')), EArgumentException);
  EXPECT_THROW(FileDate(Cut), EArgumentException);
  EXPECT_THROW(AppendText(Existing + "/inside" + std::string(1, '\0') + "x", "y"), EArgumentException);
  EXPECT_THROW(GetFileInfo(Cut), EOSError);
  EXPECT_EQ(ReadFile(Existing + "/inside"), "keep");
}

}  // namespace
}  // namespace tessel
