#pragma once
// What the process-launching tests share: the probe's report, a temporary
// folder with stub programs, environment changes undone after each test, and
// an unprivileged user for the tests that run as root.

#include "foundation_qt/debug_capture_fixture.h"
#include "foundation_qt/qt_print_fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tessel::test {

inline const QString ProbePath = QStringLiteral(SPAWN_PROBE_PATH);
inline const QString RunnerPath = QStringLiteral(SPAWN_RUNNER_PATH);

struct TProbeReport {
  pid_t Pid = 0;
  pid_t PPid = 0;
  QString Uid;     // "real effective"
  QString Gid;     // "real effective"
  QString Groups;  // sorted, comma-separated
  QString Cwd;
  std::map<int, QString> Fds;  // descriptor -> what it is open on
  QStringList Args;
  std::map<QString, QString> Env;

  // The variable's value, or "<unset>".
  QString Variable(const QString& name) const {
    const auto found = Env.find(name);
    return found == Env.end() ? QStringLiteral("<unset>") : found->second;
  }
};

std::optional<TProbeReport> ReadProbeReport(const QString& path);
// A detached program says nothing when it has run: its report is awaited.
std::optional<TProbeReport> WaitForProbeReport(const QString& path,
                                               std::chrono::milliseconds limit = std::chrono::seconds(20));
// Lines of a file that a stub writes whole (by a rename), awaited the same
// way; with Count, until the file holds that many lines.
std::optional<QStringList> WaitForLines(const QString& path, std::chrono::milliseconds limit = std::chrono::seconds(20),
                                        qsizetype count = 0);

// The account the root-only tests switch to.
struct TTestUser {
  std::string Name;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::string Home;
  QString Groups;  // as the probe reports them
};

// "tessel-spawn" (primary group nogroup, member of users), created when
// missing, or "nobody" where it cannot be created. Only for root.
std::optional<TTestUser> TestUser();
// A system account of that name in the same form, created when missing; none
// where it cannot be created. Only for root.
std::optional<TTestUser> TestUserNamed(const char* name);

class TSpawnTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets a variable for this test only; Unset removes it for this test only.
  void SetEnv(const char* name, const QString& value);
  void UnsetEnv(const char* name);

  QString PathOf(const QString& name) const { return Dir + QLatin1Char('/') + name; }
  // An executable /bin/sh script in the folder.
  QString WriteScript(const QString& name, const QString& body);
  // A stub that writes its arguments, one a line, to Dir/<name>.args, and
  // its current folder to Dir/<name>.cwd.
  QString WriteRecorder(const QString& name);
  // A copy of a test program in the folder, where another user can run it.
  QString CopyProgram(const QString& program, const QString& name);
  // Makes the folder the user's, so that a program started as them can work in it.
  void GiveFolderTo(const TTestUser& user);

  QTemporaryDir Temp;
  QString Dir;
  TDebugCapture Trace;

 private:
  std::map<std::string, std::optional<QByteArray>> SavedEnv;
};

}  // namespace tessel::test
