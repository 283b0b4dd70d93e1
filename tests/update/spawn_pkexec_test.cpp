// "runas" through the real pkexec and polkit: a system D-Bus (started here
// when none runs; it starts polkitd on demand) and a polkit rule that lets the
// test user through without a password. The user asks, as the self-update
// does, from a process that ends at once; the elevated program can return to
// the user with RunUnelevated. Needs root, pkexec, dbus-daemon and polkitd;
// skips without them.

#include "foundation/qt/command_line.h"
#include "update/spawn_fixture.h"
#include "update/spawn_unelevated.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessel::test {
namespace {

const char* const BusSocket = "/run/dbus/system_bus_socket";
const QString RuleFile = QStringLiteral("/etc/polkit-1/rules.d/49-tessel-spawn-test.rules");

bool BusAnswers() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, BusSocket, sizeof address.sun_path - 1);
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

class Pkexec : public TSpawnTest {
 protected:
  void SetUp() override {
    TSpawnTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a system bus and write a polkit rule";
    for (const char* program : {"pkexec", "dbus-daemon", "setpriv"})
      if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program << " is not installed";
    if (!QFileInfo::exists("/usr/lib/polkit-1/polkitd")) GTEST_SKIP() << "polkitd is not installed";
    // One polkit test at a time: they share the bus and the rule.
    Lock = open("/tmp/tessel-spawn-polkit.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(Lock, 0);
    flock(Lock, LOCK_EX);
    auto user = TestUser();
    ASSERT_TRUE(user);
    User = *user;
    ASSERT_NO_FATAL_FAILURE(StartBus());
    ASSERT_NO_FATAL_FAILURE(AllowUser());
    GiveFolderTo(User);
    Probe = CopyProgram(ProbePath, "probe");
    Runner = CopyProgram(RunnerPath, "runner");
    UnsetEnv("SUDO_UID");
    SetEnv("PKEXEC_UID", QString::number(User.Uid));
    UnsetEnv("SPAWN_PROBE_OUT");
    SetEnv("SPAWN_RUNNER_OUT", PathOf("runner.out"));
  }

  void TearDown() override {
    QFile::remove(RuleFile);
    if (BusPid > 0) StopBus();
    if (Lock >= 0) close(Lock);
    TSpawnTest::TearDown();
  }

  void StartBus() {
    if (BusAnswers()) return;
    QDir().mkpath("/run/dbus");
    QFile::remove("/run/dbus/pid");  // left by a bus that is gone: it would stop a new one
    QProcess bus;
    bus.start("dbus-daemon", {"--system", "--fork", "--print-pid"});
    ASSERT_TRUE(bus.waitForFinished(20000));
    if (bus.exitCode() != 0) GTEST_SKIP() << "no system bus here: " << bus.readAllStandardError().toStdString();
    BusPid = bus.readAllStandardOutput().trimmed().toInt();
    ASSERT_TRUE(BusAnswers());
  }

  // The bus leaves its pid file behind, which would stop the next one.
  void StopBus() {
    kill(BusPid, SIGTERM);
    QFile pidFile("/run/dbus/pid");
    if (pidFile.open(QIODevice::ReadOnly) && pidFile.readAll().trimmed().toInt() == BusPid) pidFile.remove();
  }

  // The rule, and a wait until polkitd has read it.
  void AllowUser() {
    QFile rule(RuleFile);
    ASSERT_TRUE(rule.open(QIODevice::WriteOnly | QIODevice::Truncate)) << "cannot write " << RuleFile.toStdString();
    rule.write(QStringLiteral("polkit.addRule(function(action, subject) {\n"
                              "  if (action.id == \"org.freedesktop.policykit.exec\" && subject.user == \"%1\")\n"
                              "    return polkit.Result.YES;\n"
                              "});\n")
                   .arg(QString::fromStdString(User.Name))
                   .toUtf8());
    rule.close();
    rule.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QStringList asUser = {"--reuid",       QString::number(User.Uid),
                                "--regid",       QString::number(User.Gid),
                                "--init-groups", "pkexec",
                                "--keep-cwd",    "/bin/true"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (QProcess::execute("setpriv", asUser) != 0) {
      if (std::chrono::steady_clock::now() > deadline) GTEST_SKIP() << "polkit does not let the test user through";
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  std::string RunnerOutcome() {
    return WaitForLines(PathOf("runner.out")).value_or(QStringList()).join("").toStdString();
  }

  int Lock = -1;
  pid_t BusPid = 0;
  TTestUser User;
  QString Probe;
  QString Runner;
};

// The user's runner ends as soon as ShellExec returns; pkexec must still get
// its answer from polkit and start the probe as root.
TEST_F(Pkexec, RunAsStartsTheProgramAsRoot) {
  const QString out = PathOf("report");
  ASSERT_TRUE(RunUnelevated(Runner, JoinCommandLine({"runas", Probe, out, "a b", "$(id)"}), Dir));
  const auto report = WaitForProbeReport(out);
  ASSERT_TRUE(report) << RunnerOutcome();
  EXPECT_EQ(RunnerOutcome(), "started");
  EXPECT_EQ(report->Uid, "0 0");
  EXPECT_EQ(report->Variable("PKEXEC_UID"), QString::number(User.Uid));
  EXPECT_EQ(report->Cwd, Dir);
  EXPECT_EQ(report->Args, (QStringList{out, "a b", "$(id)"}));
}

// The whole road of an update that needs rights: the user's program asks for
// them, and the elevated one starts the next program as that user again.
TEST_F(Pkexec, TheElevatedProgramReturnsToTheUser) {
  const QString out = PathOf("report");
  ASSERT_TRUE(RunUnelevated(Runner, JoinCommandLine({"runas", Runner, "unelevated", Probe, Dir, out, "x y"}), Dir));
  const auto report = WaitForProbeReport(out);
  ASSERT_TRUE(report) << RunnerOutcome();
  EXPECT_EQ(report->Uid, QStringLiteral("%1 %1").arg(User.Uid));
  EXPECT_EQ(report->Gid, QStringLiteral("%1 %1").arg(User.Gid));
  EXPECT_EQ(report->Groups, User.Groups);
  EXPECT_EQ(report->Variable("HOME"), QString::fromStdString(User.Home));
  EXPECT_EQ(report->Variable("PKEXEC_UID"), "<unset>");
  EXPECT_EQ(report->Args, (QStringList{out, "x y"}));
  for (const auto& [fd, target] : report->Fds) EXPECT_EQ(target, "/dev/null") << fd;
}

}  // namespace
}  // namespace tessel::test
