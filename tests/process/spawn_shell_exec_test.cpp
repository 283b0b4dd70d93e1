#include "process/error_code_text.h"
#include "process/spawn.h"
#include "process/spawn_fixture.h"

#include "foundation/assertion.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace tessel::test {
namespace {

using testing::ElementsAre;

// Each character here would do something in a shell; the probe must receive
// them all as text, split only at blanks outside double quotes. (A path is
// quoted: a "/" starts a switch, and is dropped inside an unquoted item.)
const QString HostileParams = QStringLiteral(
    "\"a b\" c;d \"$(touch %1/dollar)\" 'x y' & \"`touch %1/tick`\" |true \"semi ; amp && $(x)\" /X=\"v w\" "
    "/Y+ > \"%1/redirected\"");

QStringList HostileArgs(const QString& dir) {
  return {"a b",
          "c;d",
          QStringLiteral("$(touch %1/dollar)").arg(dir),
          "'x",
          "y'",
          "&",
          QStringLiteral("`touch %1/tick`").arg(dir),
          "|true",
          "semi ; amp && $(x)",
          "/X=v w",
          "/Y+",
          ">",
          dir + "/redirected"};
}

using TForm = std::function<bool(const QString& fileName, const QString& params)>;

struct TFormCase {
  const char* Name;
  TForm Call;
};

void PrintTo(const TFormCase& c, std::ostream* os) { *os << c.Name; }

const TFormCase Forms[] = {
    {"FileAndParams", [](const QString& f, const QString& p) { return ShellExec(f, p); }},
    {"VerbForm", [](const QString& f, const QString& p) { return ShellExec(QString(), f, p, false); }},
    {"DefaultVerbForm",
     [](const QString& f, const QString& p) { return ShellExec(f, p, TSpawnEvent(), false, nullptr); }},
    {"CoreForm",
     [](const QString& f, const QString& p) {
       TProcessHandle handle = 1;
       const bool started = ShellExec(QString(), f, p, false, handle, nullptr, nullptr, {});
       return started && handle == 0;
     }},
    {"WatchedByFlag",
     [](const QString& f, const QString& p) {
       static std::atomic<bool> ended;
       return ShellExec(f, p, TSpawnEvent(), false, &ended);
     }},
};

class ShellExecForms : public TSpawnTest, public testing::WithParamInterface<TFormCase> {};

TEST_P(ShellExecForms, ParametersArriveAsTextAndNothingRuns) {
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  ASSERT_TRUE(GetParam().Call(ProbePath, HostileParams.arg(Dir)));
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->Args, HostileArgs(Dir));
  EXPECT_EQ(report->Cwd, QDir::currentPath());
  for (const char* name : {"dollar", "tick", "redirected"}) EXPECT_FALSE(QFile::exists(PathOf(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(All, ShellExecForms, testing::ValuesIn(Forms),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TSpawnTest, ShellExecTracesTheRequestWithTheFileQuotedWhenNeeded) {
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  const QString spaced = CopyProgram(ProbePath, "my probe");
  const QString plain = CopyProgram(ProbePath, "probe");
  ASSERT_TRUE(ShellExec(spaced, "a  b  "));
  ASSERT_TRUE(ShellExec(plain, ""));
  EXPECT_THAT(Trace.Pieces, ElementsAre("Executing \"" + spaced + "\" a  b", "Executing " + plain));
}

struct TFailureCase {
  const char* Name;
  int Error;
  std::function<QString(const QString& dir)> File;  // makes the file, gives its name
  QString Verb = {};
  QString Params = {};
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class ShellExecFailures : public TSpawnTest, public testing::WithParamInterface<TFailureCase> {};

const QFile::Permissions ReadWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther;
const QFile::Permissions Executable = ReadWrite | QFile::ExeOwner | QFile::ExeOther;

std::function<QString(const QString&)> Written(const char* name, QByteArray content, QFile::Permissions rights) {
  return [=](const QString& dir) {
    QFile file(dir + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    file.setPermissions(rights);
    return file.fileName();
  };
}

std::function<QString(const QString&)> Named(const QString& name) {
  return [=](const QString& dir) { return name.isEmpty() || name.startsWith('/') ? name : dir + "/" + name; };
}

const TFailureCase Failures[] = {
    {"Missing", ENOENT, Named("missing")},
    {"MissingOnPath", ENOENT, [](const QString&) { return QStringLiteral("no-such-program-anywhere"); }},
    {"Empty", ENOENT, Named("")},
    {"Folder", EISDIR, Named(".")},
    {"ScriptWithoutExecuteRight", EACCES, Written("script", "#!/bin/sh\necho\n", ReadWrite)},
    {"ProgramWithoutExecuteRight", EACCES, Written("elf", "\177ELF\2\1", ReadWrite)},
    // These two fail in the exec of the detached process; the error comes back all the same.
    {"MissingInterpreter", ENOENT, Written("script", "#!/no/such/shell\n", Executable)},
    {"NotAProgramAtAll", ENOEXEC, Written("text", "just words\n", Executable)},
    {"RunAsMissing", ENOENT, Named("missing"), "runas"},
    {"OpenMissing", ENOENT, Named("missing"), "open"},
    {"UnsupportedVerb", ENOTSUP, Named(ProbePath), "print"},
    {"NulInParameters", EINVAL, Named(ProbePath), {}, QStringLiteral("a") + QChar(0) + "b"},
};

TEST_P(ShellExecFailures, GiveFalseWithTheErrorCodeText) {
  const TFailureCase& c = GetParam();
  const QString file = c.File(Dir);
  errno = 0;
  EXPECT_FALSE(ShellExec(c.Verb, file, c.Params));
  EXPECT_EQ(errno, c.Error);
  ASSERT_FALSE(Trace.Pieces.isEmpty());
  EXPECT_EQ(Trace.Pieces.last(), ErrorCodeText(c.Error));
}

INSTANTIATE_TEST_SUITE_P(All, ShellExecFailures, testing::ValuesIn(Failures),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ErrorCodeText, IsTheCodeInHexAndTheSystemMessage) {
  EXPECT_EQ(ErrorCodeText(ENOENT), "Error 00000002 (No such file or directory)");
  EXPECT_EQ(ErrorCodeText(ENOTSUP), "Error 0000005F (Operation not supported)");
}

TEST_F(TSpawnTest, ShellExecWithBothEventAndEndedFlagIsAnAssertion) {
  std::atomic<bool> ended{false};
  TProcessHandle handle = 0;
  try {
    ShellExec(QString(), ProbePath, QString(), false, handle, &ended, nullptr, [](QObject*, const TSpawnArgs&) {});
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "ShellExec called with both Event and EndedFlag!");
  }
  EXPECT_TRUE(Trace.Pieces.isEmpty()) << "nothing was started";
}

// The caller ends at once after the start, as the self-update does; the
// probe writes its report only after the caller has ended, when the test
// lets it, as a child of someone else.
TEST_F(TSpawnTest, AStartedProgramOutlivesItsCallerAndIsNotItsChild) {
  QProcess runner;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SPAWN_PROBE_OUT", PathOf("report"));
  env.insert("SPAWN_PROBE_AWAIT", PathOf("go"));
  runner.setProcessEnvironment(env);
  runner.start(RunnerPath, {"shellexec", ProbePath, "one"});
  ASSERT_TRUE(runner.waitForFinished(20000));
  ASSERT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
  EXPECT_FALSE(QFile::exists(PathOf("report"))) << "the probe should still be waiting";
  QFile go(PathOf("go"));
  ASSERT_TRUE(go.open(QIODevice::WriteOnly));
  go.close();
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->Args, QStringList{"one"});
  EXPECT_NE(report->PPid, runner.processId());
  EXPECT_NE(report->PPid, getpid());
}

// A descriptor opened without close-on-exec, as careless code in the caller
// (or a library) leaves them, must not reach the started program.
TEST_F(TSpawnTest, NoDescriptorOfTheCallerReachesTheProgram) {
  const int leaky = open("/dev/null", O_RDONLY);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  SetEnv("SPAWN_PROBE_OUT", PathOf("detached"));
  ASSERT_TRUE(ShellExec(ProbePath, ""));
  SetEnv("SPAWN_PROBE_OUT", PathOf("watched"));
  std::atomic<bool> ended{false};
  ASSERT_TRUE(ShellExec(ProbePath, "", TSpawnEvent(), false, &ended));
  for (const char* name : {"detached", "watched"}) {
    const auto report = WaitForProbeReport(PathOf(name));
    ASSERT_TRUE(report) << name;
    for (const auto& [fd, target] : report->Fds) EXPECT_LE(fd, 2) << name << ": " << target.toStdString();
  }
  close(leaky);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(TSpawnTest, HideGivesNoTerminalAndTheMinimisedHint) {
  SetEnv(StartMinimizedVariable, "1");  // as in a program that was itself started hidden
  SetEnv("SPAWN_PROBE_OUT", PathOf("shown"));
  ASSERT_TRUE(ShellExec(ProbePath, "", {}, nullptr, false));
  SetEnv("SPAWN_PROBE_OUT", PathOf("hidden"));
  ASSERT_TRUE(ShellExec(ProbePath, "", {}, nullptr, true));
  const auto shown = WaitForProbeReport(PathOf("shown"));
  const auto hidden = WaitForProbeReport(PathOf("hidden"));
  ASSERT_TRUE(shown && hidden);
  for (int fd : {0, 1, 2}) EXPECT_EQ(hidden->Fds.at(fd), "/dev/null") << fd;
  char ownStdout[4096] = {};
  ASSERT_GT(readlink("/proc/self/fd/1", ownStdout, sizeof ownStdout - 1), 0);
  EXPECT_EQ(shown->Fds.at(1), QString::fromLocal8Bit(ownStdout));
  EXPECT_EQ(hidden->Variable(StartMinimizedVariable), "1");
  EXPECT_EQ(shown->Variable(StartMinimizedVariable), "<unset>");
}

}  // namespace
}  // namespace tessel::test
