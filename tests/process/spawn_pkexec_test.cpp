// "runas" through the real pkexec and polkit: a system D-Bus (started here
// when none runs; it starts polkitd on demand) and a polkit rule that lets the
// test user through without a password. The user asks, as the self-update
// does, from a process that ends at once; the elevated program can return to
// the user with RunUnelevated. Needs root, pkexec, dbus-daemon and polkitd;
// skips without them.

#include "foundation/qt/command_line.h"
#include "process/polkit_fixture.h"
#include "process/spawn_fixture.h"
#include "process/spawn_unelevated.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace tessel::test {
namespace {

class Pkexec : public TSpawnTest {
 protected:
  void SetUp() override {
    TSpawnTest::SetUp();
    if (const std::string why = TPolkitSession::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    Polkit = std::make_unique<TPolkitSession>();
    auto user = TestUser();
    ASSERT_TRUE(user);
    User = *user;
    std::string why;
    if (!Polkit->StartBus(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(Polkit->AllowUser(QString::fromStdString(User.Name), "org.freedesktop.policykit.exec"));
    if (!TPolkitSession::SucceedsSoonAs(User.Uid, User.Gid, {"pkexec", "--keep-cwd", "/bin/true"}))
      GTEST_SKIP() << "polkit does not let the test user through";
    GiveFolderTo(User);
    Probe = CopyProgram(ProbePath, "probe");
    Runner = CopyProgram(RunnerPath, "runner");
    UnsetEnv("SUDO_UID");
    SetEnv("PKEXEC_UID", QString::number(User.Uid));
    UnsetEnv("SPAWN_PROBE_OUT");
    SetEnv("SPAWN_RUNNER_OUT", PathOf("runner.out"));
  }

  void TearDown() override {
    Polkit.reset();
    TSpawnTest::TearDown();
  }

  std::string RunnerOutcome() {
    return WaitForLines(PathOf("runner.out")).value_or(QStringList()).join("").toStdString();
  }

  std::unique_ptr<TPolkitSession> Polkit;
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
