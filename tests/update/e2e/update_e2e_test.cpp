// The whole update as a user meets it: the installed program asks the real
// update server (nginx serving what the release script made), the user says
// Yes, and the new version comes up on the user's file. Runs on a private X
// server (tests/tools/with-xvfb.sh).

#include <QProcess>
#include <QFileInfo>
#include <QRegularExpression>

#include <thread>

#include <unistd.h>

#include "update/build_constants.h"
#include "update/e2e/program_sweep_fixture.h"
#include "update/e2e/update_e2e_fixture.h"
#include "update/e2e/x_window_fixture.h"
#include "update/test_servers_fixture.h"

namespace tessel::test {
namespace {

using namespace std::chrono_literals;

// The main window's caption for a version: "<file> — Tessel - ZX Spectrum
// Screen Tool <version> - (c) <year> Tidewell", "[Administrator] " before
// "Tessel" when it runs as root.
QRegularExpression CaptionOf(const QString& file, const QString& version) {
  return QRegularExpression("^" + QRegularExpression::escape(file) + QString::fromUtf8(" \u2014 ") +
                            R"((\[Administrator\] )?Tessel - ZX Spectrum Screen Tool )" +
                            QRegularExpression::escape(version) + R"( - \(c\) \d{4} Tidewell$)");
}

class UpdateEndToEnd : public TUpdateEndToEnd {};

TEST_F(UpdateEndToEnd, TheUserSaysYesAndTheNewVersionComesUpWithTheUsersFile) {
  TNginxServer& nginx = NginxServer();
  ASSERT_NO_FATAL_FAILURE(InstallBuild("prefix"));
  ASSERT_NO_FATAL_FAILURE(StampRelease());
  ASSERT_NO_FATAL_FAILURE(MakeRelease(QString::fromStdString(nginx.Root.Path())));
  const QString picture = WriteScreen("pictures/my screen.scr");
  QProcessEnvironment env = ProgramEnvironment();
  env.insert("TESSEL_UPDATE_SERVER", QString::fromStdString(nginx.Url("")));
  env.insert("TESSEL_UPDATE_CA_FILE", QString::fromStdString(nginx.CAFile()));

  QProcess old;
  old.setProcessEnvironment(env);
  old.setProcessChannelMode(QProcess::ForwardedChannels);
  old.start(Installed, {picture});
  // The title names the file once it is loaded, just after the window shows.
  const auto oldWindow = WaitForWindow("^my screen.scr .*Screen Tool", 30s);
  ASSERT_TRUE(oldWindow) << "the installed program shows no window";
  EXPECT_TRUE(CaptionOf("my screen.scr", OldVersion).match(WindowName(*oldWindow)).hasMatch())
      << WindowName(*oldWindow).toStdString();
  // The first activation asks the server; Yes is the question's default.
  ASSERT_TRUE(FocusWindow(*oldWindow));
  const auto question = WaitForWindow("^Confirm$", 30s);
  ASSERT_TRUE(question) << "no question about the new version";
  ASSERT_TRUE(PressKey(*question, "Return"));
  ASSERT_TRUE(old.waitForFinished(60000)) << "the program did not end for its update";
  EXPECT_EQ(old.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(old.exitCode(), 0);

  const auto newWindow = WaitForWindow("^my screen.scr .*Screen Tool " + NewVersion, 60s);
  ASSERT_TRUE(newWindow) << "the new version did not come up with the user's file";
  EXPECT_TRUE(CaptionOf("my screen.scr", NewVersion).match(WindowName(*newWindow)).hasMatch())
      << "the user's file arrived: " << WindowName(*newWindow).toStdString();
  EXPECT_EQ(ProgramOf(WindowProcess(*newWindow)), Installed.toStdString()) << "it runs the installed program";
  for (const QString name : {"tessel", "tessel-cli"})
    EXPECT_TRUE(SameBytes(PathOf("prefix/bin/" + name), NewProgram(name)))
        << name.toStdString() << " is not the new one";
  // Its start was a normal start: nothing of the update is left.
  const QString staging = PathOf("run/AutoUpdate/tessel");
  EXPECT_EQ(FolderEntries(staging), QStringList()) << "the staging folder is not empty";
  EXPECT_FALSE(QFileInfo::exists(staging + ".release")) << "the signed download is still kept";

  // The new version asks the server too, and is not offered itself again.
  ASSERT_TRUE(FocusWindow(*newWindow));
  const QString log = PathOf("run/AutoUpdate/AutoUpdate.LOG");
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (LogFileLines(log).size() < 2 || LogFileLines(log).constLast() != "Not updating") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << LogFileLines(log).join('\n').toStdString();
    std::this_thread::sleep_for(50ms);
  }
  const QString id = QString::fromUtf8(build::ProductGUID.data(), qsizetype(build::ProductGUID.size()));
  EXPECT_TRUE(HasLinesInOrder(
      LogFileLines(log), {
                         // The installed program: the check, the question, the download.
                         "CheckUpdate(\"" + id + "\")",
                         "LatestVersion = \"" + NewVersion + "\", CurrentCersion=\"" + OldVersion + "\"",
                         "New version " + NewVersion + " was released on ",
                         "Update(\"" + id + "\",\"" + Installed + "\")",
                         "UnZipping",
                         "Executing \"" + staging + "/tessel\" \"" + picture + "\" /AUTOUPDATE=\"" + Installed + "\"",
                         "Terminating 1",
                         // The staged program: the move and the start of the installed one.
                         "INITIALIZATION",
                         "Source=\"" + staging + "/tessel\"",
                         "Target=\"" + Installed + "\"",
                         "Moving \"" + staging + "\" -> \"" + PathOf("prefix/bin") + "\"",
                         "AUTOUPDATE detected",
                         "Executing \"" + Installed + "\",\"\"" + picture + "\"\"",
                         "Terminating 2",
                         // The new version's normal start and its own check.
                         "INITIALIZATION",
                         "Target=\"\"",
                         "DEL \"" + staging + "/tessel\"",
                         "DEL \"" + staging + ".release\"",
                         "CheckUpdate(\"" + id + "\")",
                         "LatestVersion = \"" + NewVersion + "\", CurrentCersion=\"" + NewVersion + "\"",
                         "Not updating",
                     }));
}

// Root started on a user's behalf by any means that says so (PKEXEC_UID as
// pkexec sets it, SUDO_UID as sudo does) takes no update switch: the target
// the command line names is never run or moved, whatever it is.
TEST_F(UpdateEndToEnd, RootForAUserRunsNothingTheCommandLineNames) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_NO_FATAL_FAILURE(InstallBuild("prefix"));
  const QString payload = PathOf("payload.sh"), pwned = PathOf("pwned");
  QFile script(payload);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(("#!/bin/sh\ntouch '" + pwned + "'\n").toUtf8());
  script.close();
  ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
    for (const QStringList& args : {QStringList{"/AUTOUPDATE=" + payload}, QStringList{"/AutoUpdate:" + payload}}) {
      SCOPED_TRACE(std::string(variable) + " " + args.join(' ').toStdString());
      QProcessEnvironment env = ProgramEnvironment();
      env.insert(variable, "65534");
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(Installed, args);
      ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
      EXPECT_EQ(program.exitCode(), 1);
      EXPECT_TRUE(program.readAllStandardError().contains("takes no update switch"));
    }
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(QFileInfo::exists(pwned)) << "root ran what the command line named";
}

}  // namespace
}  // namespace tessel::test
