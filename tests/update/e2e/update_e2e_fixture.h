#pragma once
// What the update's end-to-end tests share: the build installed into a
// temporary prefix as a user installs it (cmake --install), a release of the
// same build whose version block carries a higher version, made by the real
// release script, the real program's environment and its update log, and the
// end of every program a test started.

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "process/spawn_fixture.h"
#include "update/update_log_fixture.h"

namespace tessel::test {

class TUpdateEndToEnd : public testing::Test {
 protected:
  void SetUp() override;
  // Ends every program that runs from the test's folders.
  void TearDown() override;

  QString PathOf(const QString& name) const { return Dir + '/' + name; }

  // `cmake --install` of the build into the prefix, dated a day back: an
  // installation made earlier, which a release of today replaces even where
  // a file keeps its size. Sets Installed, the program file there.
  void InstallBuild(const QString& prefix);
  // A build folder for the release script holding copies of the build's
  // programs with NewVersion in their version block. Sets ReleaseBuild.
  void StampRelease();
  // scripts/make-release.sh --test-build of ReleaseBuild into Out, signed
  // with the key the build trusts.
  void MakeRelease(const QString& out);
  // The release's copy of "tessel" or "tessel-cli".
  QString NewProgram(const QString& name) const;
  // The build's own copy of "tessel" or "tessel-cli".
  static QString BuildProgram(const QString& name);

  // A screen file, with any folders the name holds.
  QString WriteScreen(const QString& name) const;
  // The environment of the program under test: a private home, runtime and
  // configuration folder in the test's folder, the update log switched on.
  QProcessEnvironment ProgramEnvironment() const;
  // Starts Command as User (setpriv) in its home, PathOf("user/home"), with
  // the environment of a desktop session: Runtime as its runtime folder, the
  // update log on in PathOf("user/developer"), the test's nginx as the update
  // server and a copy of its CA the user can read.
  void StartAsUser(QProcess& process, const TTestUser& user, const QString& runtime, const QStringList& command);

  QTemporaryDir Temp{QDir::tempPath() + "/tessel-update-e2e-XXXXXX"};
  QString Dir;
  QString Installed;
  QString ReleaseBuild;
  // As GetFileInfo reads the versions: "1.00" and "9.09" for a build of 1.0.
  QString OldVersion, NewVersion;
  // Programs that run from below these folders are ended after the test.
  std::vector<std::string> Swept;
};

// Dates a file back: a file of the same size and nearly the same time as
// the one it replaces counts as already installed.
void DateBack(const QString& file, std::chrono::seconds age);
// Whether each expected text begins a line, in this order.
testing::AssertionResult HasLinesInOrder(const QStringList& lines, const QStringList& expected);
// Whether two files hold the same bytes.
bool SameBytes(const QString& a, const QString& b);
// A file's modes, and whose it is.
struct TFileOwner {
  unsigned Uid = 0, Mode = 0;
};
TFileOwner OwnerOf(const QString& file);
// The names in a folder, without "." and "..".
QStringList FolderEntries(const QString& folder);

}  // namespace tessel::test
