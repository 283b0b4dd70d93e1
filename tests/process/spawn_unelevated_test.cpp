// RunUnelevated from root to an unprivileged user, checked through the
// probe's own report of how it was started. These tests need root (CI runs
// as root) and skip elsewhere.

#include "foundation/qt/command_line.h"
#include "process/spawn_fixture.h"
#include "process/spawn_unelevated.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::test {
namespace {

class Unelevated : public TSpawnTest {
 protected:
  void SetUp() override {
    TSpawnTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    auto user = TestUser();
    ASSERT_TRUE(user) << "no unprivileged user";
    User = *user;
    GiveFolderTo(User);
    Probe = CopyProgram(ProbePath, "probe");
    UnsetEnv("SUDO_UID");
    SetEnv("PKEXEC_UID", QString::number(User.Uid));
  }

  QString Uid() const { return QStringLiteral("%1 %1").arg(User.Uid); }
  QString Gid() const { return QStringLiteral("%1 %1").arg(User.Gid); }

  TTestUser User;
  QString Probe;
};

TEST_F(Unelevated, StartsTheProgramAsTheUserWhoAskedForTheElevation) {
  const int leaky = open("/dev/null", O_RDONLY);  // no close-on-exec
  SetEnv("SUDO_UID", "0");                        // PKEXEC_UID comes first
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  SetEnv("DISPLAY", ":42");
  SetEnv("WAYLAND_DISPLAY", "wayland-7");
  SetEnv("XAUTHORITY", "/tmp/xauth-test");
  SetEnv("XDG_RUNTIME_DIR", "/root/runtime");
  SetEnv("HOME", "/root");
  ASSERT_TRUE(RunUnelevated(Probe, "\"a b\" /ELEVATED $(id)", Dir)) << strerror(errno);
  close(leaky);
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->Uid, Uid());
  EXPECT_EQ(report->Gid, Gid());
  EXPECT_EQ(report->Groups, User.Groups);
  EXPECT_EQ(report->Cwd, Dir);
  EXPECT_EQ(report->Args, (QStringList{"a b", "/ELEVATED", "$(id)"}));
  std::map<QString, QString> expected = {{"HOME", QString::fromStdString(User.Home)},
                                         {"USER", QString::fromStdString(User.Name)},
                                         {"LOGNAME", QString::fromStdString(User.Name)},
                                         {"DISPLAY", ":42"},
                                         {"WAYLAND_DISPLAY", "wayland-7"},
                                         {"XAUTHORITY", "/tmp/xauth-test"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(report->Variable(name), value) << name.toStdString();
  for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) EXPECT_FALSE(report->Env.count(name)) << name;
  // Root's runtime folder never goes along. The user's own may: the next test
  // makes it for a moment, and ctest may run the two at once.
  if (report->Env.count("XDG_RUNTIME_DIR")) {
    EXPECT_EQ(report->Variable("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/%1").arg(User.Uid));
  }
  EXPECT_EQ(report->Fds.size(), 3u);
  for (const auto& [fd, target] : report->Fds) EXPECT_EQ(target, "/dev/null") << fd;
}

TEST_F(Unelevated, GivesTheUsersRuntimeFolderWhenItExists) {
  const QString runtime = QStringLiteral("/run/user/%1").arg(User.Uid);
  const bool made = !QFileInfo::exists(runtime);
  if (made) {
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(chown(QFile::encodeName(runtime).constData(), User.Uid, User.Gid), 0);
  }
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  const bool started = RunUnelevated(Probe, "", "");
  const auto report = started ? WaitForProbeReport(PathOf("report")) : std::nullopt;
  if (made) QDir().rmdir(runtime);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->Variable("XDG_RUNTIME_DIR"), runtime);
  EXPECT_EQ(report->Cwd, QDir::currentPath()) << "no folder given: the caller's";
}

TEST_F(Unelevated, SudoUidIsTheFallback) {
  UnsetEnv("PKEXEC_UID");
  SetEnv("SUDO_UID", QString::number(User.Uid));
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  ASSERT_TRUE(RunUnelevated(Probe, "", Dir));
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->Uid, Uid());
}

struct TRefusal {
  const char* Name;
  const char* PkexecUid;  // nullptr: unset
  int Error;
};

void PrintTo(const TRefusal& c, std::ostream* os) { *os << c.Name; }

class UnelevatedRefusals : public Unelevated, public testing::WithParamInterface<TRefusal> {};

TEST_P(UnelevatedRefusals, StartNothing) {
  if (GetParam().PkexecUid)
    SetEnv("PKEXEC_UID", GetParam().PkexecUid);
  else
    UnsetEnv("PKEXEC_UID");
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  errno = 0;
  EXPECT_FALSE(RunUnelevated(Probe, "", Dir));
  EXPECT_EQ(errno, GetParam().Error);
  EXPECT_FALSE(QFile::exists(PathOf("report")));
}

INSTANTIATE_TEST_SUITE_P(All, UnelevatedRefusals,
                         testing::Values(TRefusal{"NoVariable", nullptr, ENOENT}, TRefusal{"Root", "0", EPERM},
                                         TRefusal{"Empty", "", EINVAL}, TRefusal{"NotANumber", "abc", EINVAL},
                                         TRefusal{"TrailingText", "12x", EINVAL}, TRefusal{"Negative", "-1", EINVAL},
                                         TRefusal{"TooLarge", "99999999999", EINVAL},
                                         TRefusal{"NoSuchUser", "3999999999", ENOENT}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Unelevated, AFolderTheUserCannotEnterIsAFailedStart) {
  const QString closed = PathOf("closed");
  ASSERT_TRUE(QDir().mkdir(closed));
  ASSERT_TRUE(QFile(closed).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  ASSERT_EQ(chown(QFile::encodeName(closed).constData(), 0, 0), 0);
  errno = 0;
  EXPECT_FALSE(RunUnelevated(Probe, "", closed));
  EXPECT_EQ(errno, EACCES) << "the folder is entered with the user's rights, not root's";
}

// A process of the user's own starts the program directly, with its own
// rights: the runner, started unelevated, calls RunUnelevated in turn.
TEST_F(Unelevated, FromAnUnprivilegedProcessStartsTheProgramDirectly) {
  const QString runner = CopyProgram(RunnerPath, "runner");
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  SetEnv("SPAWN_RUNNER_OUT", PathOf("runner.out"));
  ASSERT_TRUE(RunUnelevated(runner, JoinCommandLine({"unelevated", Probe, Dir, "x y"}), Dir));
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report) << WaitForLines(PathOf("runner.out")).value_or(QStringList()).join("").toStdString();
  EXPECT_EQ(report->Uid, Uid());
  EXPECT_EQ(report->Groups, User.Groups);
  EXPECT_EQ(report->Args, QStringList{"x y"});
}

TEST_F(TSpawnTest, RunUnelevatedOfAMissingProgramIsAFailedStart) {
  errno = 0;
  EXPECT_FALSE(RunUnelevated(PathOf("missing"), "", ""));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(Trace.Pieces.isEmpty());
}

}  // namespace
}  // namespace tessel::test
