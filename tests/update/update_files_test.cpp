// Emptying the staging folder and settling a staged release over the
// installed files, on real folders.

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <utime.h>

#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "update/update_fixture.h"
#include "update/update_kill_tree.h"
#include "update/update_log.h"
#include "update/update_move_tree.h"

namespace tessel::test {
namespace {

class UpdateFiles : public TUpdateTest {
 protected:
  void MakeFolder(const QString& name) { ASSERT_TRUE(QDir().mkpath(PathOf(name))); }
  void SetTime(const QString& name, time_t when) {
    const utimbuf times{when, when};
    ::utime(Std(name).c_str(), &times);
  }
};

TEST_F(UpdateFiles, KillTreeEmptiesTheTreeAndNeverFollowsALinkOutOfIt) {
  MakeFolder("stage/sub/deeper");
  MakeFolder("outside");
  Write("stage/a", "a");
  Write("stage/.hidden", "h");
  Write("stage/sub/deeper/b", "b");
  Write("outside/keep", "keep");
  ASSERT_EQ(::symlink(Std("outside").c_str(), Std("stage/to-folder").c_str()), 0);
  ASSERT_EQ(::symlink(Std("outside/keep").c_str(), Std("stage/to-file").c_str()), 0);

  EXPECT_TRUE(KillTree(Std("stage"), false));
  EXPECT_TRUE(QDir(PathOf("stage")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_EQ(Read("outside/keep"), "keep") << "the walk went through a link";
  EXPECT_TRUE(Exists("outside"));
  EXPECT_TRUE(LogLines().contains("DEL \"" + PathOf("stage/a") + "\""));

  EXPECT_TRUE(KillTree(Std("stage"), true));
  EXPECT_FALSE(Exists("stage"));
}

TEST_F(UpdateFiles, KillTreeLeavesTheLogAndSoCannotRemoveItsFolder) {
  const QString logFolder = QString::fromStdString(LogFolder());
  ASSERT_TRUE(QDir().mkpath(logFolder + "sub"));
  WriteLog("first line");
  QFile(logFolder + "sub/x").open(QIODevice::WriteOnly);
  EXPECT_FALSE(KillTree(LogFolder(), true));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(LogFileName())));
  EXPECT_FALSE(QFile::exists(logFolder + "sub"));
}

TEST_F(UpdateFiles, KillTreeRefusesAFolderThatIsALink) {
  MakeFolder("real");
  Write("real/x", "x");
  ASSERT_EQ(::symlink(Std("real").c_str(), Std("link").c_str()), 0);
  EXPECT_FALSE(KillTree(Std("link"), false));
  EXPECT_EQ(Read("real/x"), "x");
}

// A build's output folder: ordinary files go two levels up, the program file
// into the folder itself.
TEST_F(UpdateFiles, MoveTreeFlattensReleaseInsideWin64) {
  const QString program = QString::fromStdString(ExtractName(ProgramFile()));
  MakeFolder("stage/res");
  MakeFolder("app/Win64/Release");
  MakeFolder("app/res");
  Write("stage/" + program, "new program");
  Write("stage/tessel-cli", "new cli");
  Write("stage/res/font", "new font");

  EXPECT_TRUE(MoveTree(Std("stage") + '/', Std("app/Win64/Release") + '/'));
  EXPECT_EQ(Read("app/Win64/Release/" + program), "new program");
  EXPECT_EQ(Read("app/tessel-cli"), "new cli");
  EXPECT_EQ(Read("app/res/font"), "new font");
  EXPECT_FALSE(Exists("stage/tessel-cli"));
}

TEST_F(UpdateFiles, MoveTreeCreatesNoFolderAtTheTarget) {
  MakeFolder("stage/newdir");
  MakeFolder("app");
  Write("stage/newdir/f", "f");
  EXPECT_FALSE(MoveTree(Std("stage") + '/', Std("app") + '/'));
  EXPECT_TRUE(Exists("stage/newdir/f"));
}

TEST_F(UpdateFiles, AFileOfTheSameSizeAndTimeIsDeletedFromTheStagingTree) {
  MakeFolder("stage");
  MakeFolder("app");
  Write("stage/data", "same");
  Write("app/data", "SAME");
  SetTime("stage/data", 1700000000);
  SetTime("app/data", 1700000000);
  EXPECT_TRUE(MoveOrReplace(Std("stage/data"), Std("app/data")));
  EXPECT_FALSE(Exists("stage/data"));
  EXPECT_EQ(Read("app/data"), "SAME") << "the counterpart is left alone";
  EXPECT_TRUE(LogLines().contains("DEL \"" + PathOf("stage/data") + "\""));
}

// A release carries tessel-cli beside tessel; an installed tessel-cli of
// another size must be replaced, not make every update fail.
TEST_F(UpdateFiles, ADifferingCounterpartIsReplacedWholeKeepingTheNewMode) {
  MakeFolder("stage");
  MakeFolder("app");
  Write("stage/tessel-cli", "new and longer", 0755);
  Write("app/tessel-cli", "old", 0755);
  EXPECT_TRUE(MoveOrReplace(Std("stage/tessel-cli"), Std("app/tessel-cli")));
  EXPECT_EQ(Read("app/tessel-cli"), "new and longer");
  EXPECT_FALSE(Exists("stage/tessel-cli"));
  struct stat info {};
  ASSERT_EQ(::stat(Std("app/tessel-cli").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(QDir(PathOf("app")).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

TEST_F(UpdateFiles, TheRunningProgramIsCopiedNotMoved) {
  MakeFolder("app");
  const std::string running = ProgramFile();
  EXPECT_TRUE(MoveOrReplace(running, Std("app/copy")));
  EXPECT_TRUE(Exists("app/copy"));
  EXPECT_EQ(::access(running.c_str(), X_OK), 0);
}

TEST_F(UpdateFiles, TheLogAndTheSamePathAreLeftAlone) {
  EXPECT_TRUE(MoveOrReplace(Std("x"), Std("x")));
  EXPECT_TRUE(MoveOrReplace(LogFileName(), Std("elsewhere")));
  EXPECT_FALSE(Exists("elsewhere"));
}

TEST_F(UpdateFiles, IsFolderWritableLeavesNothingBehind) {
  MakeFolder("w");
  EXPECT_TRUE(IsFolderWritable(Std("w") + '/'));
  EXPECT_TRUE(QDir(PathOf("w")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_FALSE(IsFolderWritable(Std("missing") + '/'));
}

TEST_F(UpdateFiles, StagingFolderIsPrivateAndBesideTheLog) {
  const std::string staging = StagingFolder();
  ASSERT_FALSE(staging.empty());
  EXPECT_EQ(staging, LogFolder() + ProgramName() + '/');
  EXPECT_EQ(LogFolder(), Runtime.toStdString() + "/AutoUpdate/");
  struct stat info {};
  ASSERT_EQ(::lstat(staging.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(SignedReleaseFile(staging), LogFolder() + ProgramName() + ".release");
}

TEST_F(UpdateFiles, NoLogWithoutTheDeveloperFolder) {
  SetEnv("TESSEL_DEVELOPER_FOLDER", PathOf("nowhere/"));
  QDir().mkpath(QString::fromStdString(LogFolder()));
  WriteLog("not written");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(LogFileName())));
}

}  // namespace
}  // namespace tessel::test
