// The release for one user without root, end to end: its install.sh run as
// an unprivileged user puts Tessel into ~/.local, that copy asks the real
// update server, the user says Yes, and the new version replaces it with no
// password asked (the user owns the folder); the uninstall then leaves
// nothing in ~/.local. Needs root to make the account; skips elsewhere.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include "update/e2e/program_sweep_fixture.h"
#include "update/e2e/update_e2e_fixture.h"
#include "update/e2e/x_window_fixture.h"
#include "process/spawn_fixture.h"
#include "update/test_servers_fixture.h"

namespace tessel::test {
namespace {

using namespace std::chrono_literals;

class UserInstallUpdate : public TUpdateEndToEnd {
 protected:
  void SetUp() override {
    TUpdateEndToEnd::SetUp();
    if (IsSkipped()) return;
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make the test's account";
    for (const char* tool : {"unzip", "setpriv", "sh"})
      if (!ToolOutput("sh", {"-c", QString("command -v ") + tool})) GTEST_SKIP() << tool << " is missing";
    auto user = TestUserNamed("tessel-user");
    ASSERT_TRUE(user) << "cannot create the account tessel-user";
    User = *user;
    // The user reaches the test's folder, and owns its own part of it.
    QFile::setPermissions(Dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* folder : {"user", "user/home", "user/run", "user/developer", "user/unpacked"}) {
      ASSERT_TRUE(QDir().mkpath(PathOf(folder)));
      ASSERT_EQ(::chown(QFile::encodeName(PathOf(folder)).constData(), User.Uid, User.Gid), 0) << folder;
    }
    ::chmod(QFile::encodeName(PathOf("user/run")).constData(), 0700);
    Home = PathOf("user/home");
  }

  void RunAsUser(const QStringList& command) {
    QProcess process;
    ASSERT_NO_FATAL_FAILURE(StartAsUser(process, User, PathOf("user/run"), command));
    ASSERT_TRUE(process.waitForFinished(60000)) << command.join(' ').toStdString();
    ASSERT_EQ(process.exitCode(), 0) << command.join(' ').toStdString();
  }

  QStringList Entries(const QString& folder) const { return FolderEntries(Home + "/" + folder); }

  TTestUser User;
  QString Home;
};

TEST_F(UserInstallUpdate, InstallShThenTheSelfUpdateWithoutAPasswordThenTheUninstallLeavesNothing) {
  ASSERT_NO_FATAL_FAILURE(StampRelease());
  ASSERT_NO_FATAL_FAILURE(MakeRelease(QString::fromStdString(NginxServer().Root.Path())));
  // The release of the build itself, as a user downloads it, unpacked.
  QProcess zip;
  zip.start("bash", {TESSEL_SCRIPTS "/release-zip.sh", TESSEL_BUILD_DIR, OldVersion, PathOf("old.zip")});
  ASSERT_TRUE(zip.waitForFinished(120000));
  ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
  ::chmod(QFile::encodeName(PathOf("old.zip")).constData(), 0644);
  RunAsUser({"unzip", "-q", PathOf("old.zip"), "-d", PathOf("user/unpacked")});
  RunAsUser({"sh", PathOf("user/unpacked/install.sh")});
  const QString program = Home + "/.local/lib/tessel/tessel";
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << "install.sh put no program in ~/.local/lib/tessel";
  // An installation made earlier: the release's programs differ from the
  // build's only in their version block, so a file of the same size and
  // nearly the same time would count as installed already.
  for (const QString name : {"tessel", "tessel-cli"})
    ASSERT_NO_FATAL_FAILURE(DateBack(Home + "/.local/lib/tessel/" + name, std::chrono::hours(24)));
  ASSERT_TRUE(QFileInfo(Home + "/.local/bin/tessel").isSymLink());

  const QString picture = WriteScreen("user/a b.scr");
  QProcess old;
  ASSERT_NO_FATAL_FAILURE(StartAsUser(old, User, PathOf("user/run"), {Home + "/.local/bin/tessel", picture}));
  const auto oldWindow = WaitForWindow("Screen Tool " + OldVersion, 30s);
  ASSERT_TRUE(oldWindow) << "the installed program shows no window";
  ASSERT_TRUE(FocusWindow(*oldWindow));
  const auto question = WaitForWindow("^Confirm$", 30s);
  ASSERT_TRUE(question) << "no question about the new version";
  ASSERT_TRUE(PressKey(*question, "Return"));
  ASSERT_TRUE(old.waitForFinished(60000)) << "the program did not end for its update";
  EXPECT_EQ(old.exitCode(), 0);

  const auto newWindow = WaitForWindow("^a b.scr .*Screen Tool " + NewVersion, 60s);
  ASSERT_TRUE(newWindow) << "the new version did not come up with the user's file";
  const pid_t pid = WindowProcess(*newWindow);
  EXPECT_EQ(ProgramOf(pid), program.toStdString());
  EXPECT_EQ(UserOf(pid), long(User.Uid));
  for (const QString name : {"tessel", "tessel-cli"}) {
    const QString file = Home + "/.local/lib/tessel/" + name;
    EXPECT_TRUE(SameBytes(file, NewProgram(name))) << name.toStdString() << " is not the new one";
    EXPECT_EQ(OwnerOf(file).Uid, User.Uid) << name.toStdString();
  }
  // Only the two links in ~/.local/bin: nothing else of the release went there.
  EXPECT_EQ(Entries(".local/bin"), (QStringList{"tessel", "tessel-cli"}));
  const QStringList log = LogFileLines(PathOf("user/run/AutoUpdate/AutoUpdate.LOG"));
  EXPECT_TRUE(HasLinesInOrder(log, {"Moving \"", "Terminating 2"}));
  EXPECT_FALSE(log.join('\n').contains("as administrator")) << "a password was asked for";

  EndProgramsUnder(Swept);
  ASSERT_TRUE(WaitUntilNoProgramUnder({Home.toStdString()}, 30s));
  RunAsUser({"sh", Home + "/.local/lib/tessel/install.sh", "--uninstall"});
  EXPECT_FALSE(QFileInfo::exists(Home + "/.local")) << FolderEntries(Home + "/.local").join(", ").toStdString();
}

}  // namespace
}  // namespace tessel::test
