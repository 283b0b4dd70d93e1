// The update of an installation only root may write, through the real pkexec:
// a system D-Bus and polkitd started for the test, the polkit action that
// `cmake --install` wrote, and a rule that lets the test's user through for
// that action. The user's program downloads and checks the release, the
// installed root-owned program installs root's own checked copy of it, and
// the new program comes up as the user again. Needs root; skips without
// polkit.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>

#include "update/e2e/program_sweep_fixture.h"
#include "update/e2e/update_e2e_fixture.h"
#include "update/e2e/x_window_fixture.h"
#include "process/polkit_fixture.h"
#include "process/spawn_fixture.h"
#include "update/test_servers_fixture.h"

namespace tessel::test {
namespace {

using namespace std::chrono_literals;

const QString Action = QStringLiteral("org.tidewell.tessel.update");
const QString ActionFile = QStringLiteral("/usr/share/polkit-1/actions/org.tidewell.tessel.update.policy");

class ElevatedUpdate : public TUpdateEndToEnd {
 protected:
  void SetUp() override {
    TUpdateEndToEnd::SetUp();
    if (IsSkipped()) return;
    if (const std::string why = TPolkitSession::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    // Another polkit test's files are gone once its session has ended.
    Polkit = std::make_unique<TPolkitSession>();
    RemoveLeftoverAction();
    if (QFileInfo::exists(ActionFile))
      GTEST_SKIP() << "a Tessel installed on this machine owns " << ActionFile.toStdString();
    // An account of its own: the launcher tests expect theirs without a
    // runtime folder, and this test makes one.
    auto user = TestUserNamed("tessel-update");
    ASSERT_TRUE(user) << "cannot create the account tessel-update";
    User = *user;
    std::string why;
    if (!Polkit->StartBus(why)) GTEST_SKIP() << why;
    // The installation belongs to root; the user reaches its files only.
    QFile::setPermissions(Dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    ASSERT_NO_FATAL_FAILURE(InstallBuild("prefix"));
    QFile policy(PathOf("prefix/share/polkit-1/actions/org.tidewell.tessel.update.policy"));
    ASSERT_TRUE(policy.open(QIODevice::ReadOnly)) << "cmake --install wrote no polkit action";
    ASSERT_TRUE(Polkit->Install(ActionFile, policy.readAll()));
    ASSERT_TRUE(Polkit->AllowUser(QString::fromStdString(User.Name), Action));
    if (!TPolkitSession::SucceedsSoonAs(User.Uid, User.Gid,
                                        {"sh", "-c", "exec pkcheck --action-id " + Action + " --process $$"}))
      GTEST_SKIP() << "polkit does not let the test user through for " << Action.toStdString();
    ASSERT_NO_FATAL_FAILURE(PkexecRunsTheInstallHelper());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(MakeUserFolders());
    ASSERT_NO_FATAL_FAILURE(StampRelease());
  }

  // An action this test installed for a prefix that is gone was left by a
  // run that was killed; a Tessel installed on the machine names its own.
  static void RemoveLeftoverAction() {
    QFile action(ActionFile);
    if (!action.open(QIODevice::ReadOnly)) return;
    const QString text = QString::fromUtf8(action.readAll());
    const QRegularExpression path(R"(exec\.path">(/tmp/tessel-update-e2e-[^<]*)<)");
    const QRegularExpressionMatch match = path.match(text);
    if (match.hasMatch() && !QFileInfo::exists(match.captured(1))) QFile::remove(ActionFile);
  }

  void TearDown() override {
    TUpdateEndToEnd::TearDown();
    if (MadeRuntime) QDir(Runtime).removeRecursively();
    Polkit.reset();
  }

  // pkexec finds the action by the install helper's path and lets the user
  // run it as root (here only to be told its usage); only a pkexec that
  // cannot work here skips.
  void PkexecRunsTheInstallHelper() {
    QProcess pkexec;
    pkexec.start("setpriv", {"--reuid", QString::number(User.Uid), "--regid", QString::number(User.Gid),
                             "--init-groups", "pkexec", Helper(), "no version"});
    ASSERT_TRUE(pkexec.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(pkexec.readAllStandardError());
    if (errors.contains("must be setuid root")) GTEST_SKIP() << errors.toStdString();
    ASSERT_TRUE(errors.contains("tessel-update-helper: usage")) << "pkexec does not run " << Helper().toStdString()
                                                                 << " through " << Action.toStdString() << ": "
                                                                 << errors.toStdString();
  }

  QString Helper() const { return PathOf("prefix/libexec/tessel/tessel-update-helper"); }

  // The user's own folders: a runtime folder where a desktop session has it
  // (the elevated program starts the new one with it), a home and the
  // developer folder in the test's folder.
  void MakeUserFolders() {
    Runtime = QStringLiteral("/run/user/%1").arg(User.Uid);
    MadeRuntime = !QFileInfo::exists(Runtime);
    ASSERT_TRUE(QDir().mkpath(Runtime));
    Swept.push_back(Runtime.toStdString());
    for (const QString& folder : {Runtime, PathOf("user"), PathOf("user/home"), PathOf("user/developer")}) {
      QDir().mkpath(folder);
      ASSERT_EQ(chown(QFile::encodeName(folder).constData(), User.Uid, User.Gid), 0) << folder.toStdString();
    }
    ::chmod(QFile::encodeName(Runtime).constData(), 0700);
  }

  // The new version's window, as the user, from the installed program.
  void ExpectTheNewVersionRunsAsTheUser(const QString& picture) {
    // The title names the file once it is loaded, just after the window shows.
    const auto window = WaitForWindow("^" + QFileInfo(picture).fileName() + ".*Screen Tool " + NewVersion, 60s);
    ASSERT_TRUE(window) << "the new version did not come up with the user's file";
    const QString name = WindowName(*window);
    EXPECT_TRUE(name.startsWith(QFileInfo(picture).fileName() + QString::fromUtf8(" \u2014 Tessel")))
        << "a program of root's: " << name.toStdString();
    const pid_t pid = WindowProcess(*window);
    EXPECT_EQ(ProgramOf(pid), Installed.toStdString());
    EXPECT_EQ(UserOf(pid), long(User.Uid));
  }

  void ExpectInstalled(const QString& name, const QString& content) {
    const QString file = PathOf("prefix/bin/" + name);
    EXPECT_TRUE(SameBytes(file, content)) << name.toStdString() << " is not " << content.toStdString();
    EXPECT_EQ(OwnerOf(file).Uid, 0u) << name.toStdString() << " is not root's";
    EXPECT_EQ(OwnerOf(file).Mode, 0755u) << name.toStdString();
  }

  QString Staging() const { return Runtime + "/AutoUpdate/tessel"; }

  std::unique_ptr<TPolkitSession> Polkit;
  TTestUser User;
  QString Runtime;
  bool MadeRuntime = false;
};

TEST_F(ElevatedUpdate, RootInstallsTheReleaseAndTheNewVersionComesUpAsTheUser) {
  ASSERT_NO_FATAL_FAILURE(MakeRelease(QString::fromStdString(NginxServer().Root.Path())));
  const QString picture = WriteScreen("user/a b.scr");
  QProcess old;
  ASSERT_NO_FATAL_FAILURE(StartAsUser(old, User, Runtime, {Installed, picture}));
  const auto oldWindow = WaitForWindow("Screen Tool " + OldVersion, 30s);
  ASSERT_TRUE(oldWindow) << "the installed program shows no window";
  ASSERT_TRUE(FocusWindow(*oldWindow));
  const auto question = WaitForWindow("^Confirm$", 30s);
  ASSERT_TRUE(question) << "no question about the new version";
  ASSERT_TRUE(PressKey(*question, "Return"));
  ASSERT_TRUE(old.waitForFinished(60000)) << "the program did not end for its update";
  EXPECT_EQ(old.exitCode(), 0);

  ASSERT_NO_FATAL_FAILURE(ExpectTheNewVersionRunsAsTheUser(picture));
  for (const QString name : {"tessel", "tessel-cli"}) ExpectInstalled(name, NewProgram(name));
  // The staged program waits for pkexec; once it has ended, nothing of the
  // update is left in the user's folders.
  ASSERT_TRUE(WaitUntilNoProgramUnder({Staging().toStdString()}, 30s));
  EXPECT_EQ(FolderEntries(Staging()), QStringList()) << "the staging folder is not empty";
  EXPECT_FALSE(QFileInfo::exists(Staging() + ".release")) << "the signed download is still kept";
}

// Between the user's check of the download and root's installation the user
// (or whatever runs as the user) can change anything in the staging folder.
// Root installs only from its own copy of the signed download, checked again.
struct TTampering {
  const char* What;
  std::function<void(const QString& staging)> Tamper;
  bool Installs;       // root installs the genuine release all the same
  QString Logged = {};  // else this begins a line of the log
};

void FlipAByte(const QString& file, qint64 at) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << file.toStdString();
  f.seek(at);
  char byte = 0;
  f.getChar(&byte);
  f.seek(at);
  f.putChar(char(byte ^ 0x01));
}

const TTampering Tamperings[] = {
    {"a byte of the kept signed download",
     [](const QString& staging) { FlipAByte(staging + ".release", QFileInfo(staging + ".release").size() / 2); },
     false, "\"/run/user/"},
    {"a staged program file replaced",
     [](const QString& staging) {
       QFile cli(staging + "/tessel-cli");
       cli.open(QIODevice::WriteOnly | QIODevice::Truncate);
       cli.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/../../tampered-ran\"\n");
     },
     true},
};

TEST_F(ElevatedUpdate, RootTakesNothingTheUserChangedAfterTheCheck) {
  const QString releases = PathOf("release");
  ASSERT_NO_FATAL_FAILURE(MakeRelease(releases));
  const QString picture = WriteScreen("user/a b.scr");
  for (const TTampering& row : Tamperings) {
    SCOPED_TRACE(row.What);
    ASSERT_NO_FATAL_FAILURE(InstallBuild("prefix"));
    // What the user's program leaves after it has checked the download: the
    // release unpacked in the staging folder, the signed download beside it.
    QDir(Staging()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Staging()));
    const std::pair<QString, QString> files[] = {{NewProgram("tessel"), Staging() + "/tessel"},
                                                 {NewProgram("tessel-cli"), Staging() + "/tessel-cli"},
                                                 {releases + "/Download.asp", Staging() + ".release"}};
    for (const auto& [from, to] : files) {
      QFile::remove(to);
      ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    }
    for (const QString& path :
         {Runtime + "/AutoUpdate", Staging(), Staging() + "/tessel", Staging() + "/tessel-cli", Staging() + ".release"})
      ASSERT_EQ(chown(QFile::encodeName(path).constData(), User.Uid, User.Gid), 0);
    // The program keeps its update folders private; it takes no other.
    for (const QString& folder : {Runtime + "/AutoUpdate", Staging()})
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    QFile::remove(Runtime + "/AutoUpdate/AutoUpdate.LOG");
    row.Tamper(Staging());

    QProcess staged;
    ASSERT_NO_FATAL_FAILURE(
        StartAsUser(staged, User, Runtime, {Staging() + "/tessel", picture, "/AUTOUPDATE=" + Installed}));
    if (row.Installs) {
      ASSERT_TRUE(staged.waitForFinished(60000));
      EXPECT_EQ(staged.exitCode(), 0);
      ASSERT_NO_FATAL_FAILURE(ExpectTheNewVersionRunsAsTheUser(picture));
      for (const QString name : {"tessel", "tessel-cli"}) ExpectInstalled(name, NewProgram(name));
    } else {
      // Root refused: the staged program runs this time, the installation is as it was.
      const auto window = WaitForWindow("Screen Tool " + NewVersion, 60s);
      ASSERT_TRUE(window) << "the staged program did not go on";
      EXPECT_EQ(ProgramOf(WindowProcess(*window)), (Staging() + "/tessel").toStdString());
      for (const QString name : {"tessel", "tessel-cli"}) ExpectInstalled(name, BuildProgram(name));
      EXPECT_TRUE(HasLinesInOrder(LogFileLines(Runtime + "/AutoUpdate/AutoUpdate.LOG"), {row.Logged}));
    }
    EXPECT_FALSE(QFileInfo::exists(Runtime + "/tampered-ran")) << "a tampered file ran";
    EndProgramsUnder(Swept);
    // A window of a killed program lingers until the X server notices; the
    // next one may even get its number.
    ASSERT_TRUE(WaitForNoWindow("Screen Tool", 10s));
  }
}

// pkexec of the program itself (the generic action, here let through for
// the test's user) gives root no way to run what the user names, and no
// window: the program says why and ends with exit code 1.
TEST_F(ElevatedUpdate, PkexecOfTheProgramRunsNothingTheUserNamesAndOpensNoWindow) {
  const QString generic = QStringLiteral("org.freedesktop.policykit.exec");
  ASSERT_TRUE(Polkit->AllowUser(QString::fromStdString(User.Name), generic));
  ASSERT_TRUE(TPolkitSession::SucceedsSoonAs(User.Uid, User.Gid,
                                             {"sh", "-c", "exec pkcheck --action-id " + generic + " --process $$"}));
  const QString payload = PathOf("user/payload.sh"), pwned = PathOf("user/pwned");
  QFile script(payload);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(("#!/bin/sh\ntouch '" + pwned + "'\n").toUtf8());
  script.close();
  ASSERT_EQ(::chmod(QFile::encodeName(payload).constData(), 0755), 0);
  const struct {
    QStringList Args;
    const char* Said;
  } cases[] = {
      {{"/AUTOUPDATE=" + payload}, "takes no update switch"},
      {{"/autoupdate:" + payload, "/ELEVATED"}, "takes no update switch"},
      {{PathOf("user/a.scr"), "/STAGING=" + PathOf("user")}, "takes no update switch"},
      {{}, "does not open its window as root through pkexec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    QProcess pkexec;
    pkexec.start("setpriv", QStringList{"--reuid", QString::number(User.Uid), "--regid", QString::number(User.Gid),
                                        "--init-groups", "pkexec", Installed} +
                                c.Args);
    ASSERT_TRUE(pkexec.waitForFinished(30000)) << "the program did not end";
    const QString errors = QString::fromLocal8Bit(pkexec.readAllStandardError());
    EXPECT_EQ(pkexec.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(c.Said)) << errors.toStdString();
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(QFileInfo::exists(pwned)) << "root ran what the user named";
}

}  // namespace
}  // namespace tessel::test
