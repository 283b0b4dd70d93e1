// The start-up step of the self-update with real folders and real processes:
// the probe program stands in for the new release, so the test sees how the
// installed program was started again.

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "update/update_completion.h"
#include "update/update_fixture.h"
#include "update/update_log.h"

namespace tessel::test {
namespace {

class UpdateCompletion : public TUpdateTest {
 protected:
  void SetUp() override {
    TUpdateTest::SetUp();
    Staging = QString::fromStdString(StagingFolder());
    ASSERT_FALSE(Staging.isEmpty());
    Program = QString::fromStdString(ExtractName(ProgramFile()));
    ASSERT_TRUE(QDir().mkpath(PathOf("app")));
    Installed = PathOf("app/" + Program);
    Write("app/" + Program, "#!/bin/sh\nexit 3\n", 0755);
    Write("app/tessel-cli", "old cli", 0755);
    SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  }

  // The staged release: the probe as the program, a new tessel-cli beside it.
  void StageRelease() {
    ASSERT_TRUE(QFile::copy(ProbePath, Staging + Program));
    QFile::setPermissions(Staging + Program,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    Write("run/AutoUpdate/" + Program + "/tessel-cli", "new and longer cli", 0755);
  }

  TStartFacts Facts(const QString& commandLine, const QString& source) const {
    TStartFacts facts;
    facts.CommandLine = commandLine;
    facts.Source = source.toStdString();
    return facts;
  }

  QString Staging, Program, Installed;
};

TEST_F(UpdateCompletion, ANormalStartDeletesTheStagedCopyAndTheKeptDownload) {
  Write("run/AutoUpdate/" + Program + "/" + Program, "staged");
  Write("run/AutoUpdate/" + Program + ".release", "signed");
  const auto outcome = CompleteUpdate(Facts('"' + Installed + "\" x.scr", Installed));
  EXPECT_EQ(outcome, TCompletion::StartGoesOn);
  EXPECT_FALSE(Exists("run/AutoUpdate/" + Program + "/" + Program));
  EXPECT_FALSE(Exists("run/AutoUpdate/" + Program + ".release"));
  const QStringList log = LogLines();
  ASSERT_GE(log.size(), 4);
  EXPECT_EQ(log[0], "INITIALIZATION");
  EXPECT_EQ(log[1], "TMP=\"" + Staging + Program + "\"");
  EXPECT_EQ(log[2], "Source=\"" + Installed + "\"");
  EXPECT_EQ(log[3], "Target=\"\"");
}

TEST_F(UpdateCompletion, OffTheDeveloperMachineANormalStartDeletesTheLogToo) {
  Write("run/AutoUpdate/AutoUpdate.LOG", "old lines\r\n");
  SetEnv("TESSEL_DEVELOPER_FOLDER", PathOf("nowhere/"));
  EXPECT_EQ(CompleteUpdate(Facts('"' + Installed + '"', Installed)), TCompletion::StartGoesOn);
  EXPECT_FALSE(Exists("run/AutoUpdate/AutoUpdate.LOG"));
}

// A file of the user's arrives whole, even in a folder whose name is one of
// the update's switches.
TEST_F(UpdateCompletion, TheStagedProgramMovesTheReleaseAndStartsTheInstalledOneWithTheUsersParameters) {
  for (const QString name : {"my pictures/a b.scr", "staging/my screen.scr", "AutoUpdate/x.scr", "ELEVATED/y.scr"}) {
    SCOPED_TRACE(name.toStdString());
    StageRelease();
    QFile::remove(PathOf("report"));
    const QString document = PathOf(name);
    const QString line = '"' + Staging + Program + "\" \"" + document + "\" /AUTOUPDATE=\"" + Installed + '"';
    EXPECT_EQ(CompleteUpdate(Facts(line, Staging + Program)), TCompletion::Ended);

    EXPECT_EQ(Read("app/tessel-cli"), "new and longer cli");
    const auto report = WaitForProbeReport(PathOf("report"));
    ASSERT_TRUE(report) << "the installed program was not started";
    EXPECT_EQ(report->Args, QStringList{document}) << "the update's switch stays out, the user's file arrives whole";
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains("Moving \"" + Staging.chopped(1) + "\" -> \"" + PathOf("app") + "\""));
    EXPECT_TRUE(log.contains("AUTOUPDATE detected"));
    EXPECT_TRUE(log.contains("Terminating 2"));
    QFile::remove(Installed);
    Write("app/" + Program, "#!/bin/sh\nexit 3\n", 0755);
    Write("app/tessel-cli", "old cli", 0755);
  }
}

// Root on behalf of a user (pkexec, sudo) never takes the update's path: the
// target the command line names is neither moved over nor started.
TEST_F(UpdateCompletion, RootForAnotherUserTakesNoUpdateSwitch) {
  StageRelease();
  Write("payload.sh", "#!/bin/sh\ntouch " + Std("pwned") + "\n", 0755);
  const QString line = '"' + Installed + "\" /AUTOUPDATE=\"" + PathOf("payload.sh") + '"';
  TStartFacts facts = Facts(line, Installed);
  facts.Administrator = true;
  facts.ForAnotherUser = true;
  EXPECT_EQ(CompleteUpdate(facts), TCompletion::Failed);
  usleep(200000);
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists("report"));
  EXPECT_EQ(Read("app/tessel-cli"), "old cli");
}

TEST_F(UpdateCompletion, TheTargetMayNameTheFolder) {
  StageRelease();
  const QString line = '"' + Staging + Program + "\" /AUTOUPDATE=\"" + PathOf("app") + '"';
  EXPECT_EQ(CompleteUpdate(Facts(line, Staging + Program)), TCompletion::Ended);
  EXPECT_TRUE(WaitForProbeReport(PathOf("report")));
}

TEST_F(UpdateCompletion, AFailedMoveClearsTheStagingTreeAndTheStagedCopyRuns) {
  StageRelease();
  ASSERT_TRUE(QDir().mkpath(Staging + "newfolder"));
  Write("run/AutoUpdate/" + Program + "/newfolder/x", "x");
  const QString line = '"' + Staging + Program + "\" /AUTOUPDATE=\"" + Installed + '"';
  EXPECT_EQ(CompleteUpdate(Facts(line, Staging + Program)), TCompletion::StartGoesOn);
  const QStringList log = LogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.startsWith("Move failed: "); }));
  EXPECT_TRUE(log.contains("KILLTREE \"" + Staging.chopped(1) + "\""));
  EXPECT_FALSE(Exists("report"));
}

TEST_F(UpdateCompletion, AnInstallationAlreadyDoneOnlyCleansUp) {
  ASSERT_TRUE(QFile::copy(ProbePath, Staging + Program));
  QFile::remove(Installed);
  ASSERT_TRUE(QFile::copy(ProbePath, Installed));
  const QString line = '"' + Installed + "\" /AUTOUPDATE=\"" + Installed + '"';
  EXPECT_EQ(CompleteUpdate(Facts(line, Installed)), TCompletion::StartGoesOn);
  EXPECT_FALSE(QFile::exists(Staging + Program));
}

}  // namespace
}  // namespace tessel::test
