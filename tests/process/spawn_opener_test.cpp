// Documents, addresses and verbs: what reaches the desktop's opener, the
// browser and pkexec, through stubs of those programs placed first on PATH.

#include "process/spawn.h"
#include "process/spawn_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <future>

#include <unistd.h>

namespace tessel::test {
namespace {

class Opener : public TSpawnTest {
 protected:
  void SetUp() override {
    TSpawnTest::SetUp();
    WriteRecorder("xdg-open");
    SetEnv("PATH", Dir);
    Document = PathOf("notes.txt");
    QFile file(Document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program\n");
  }

  std::optional<QStringList> OpenerArgs() { return WaitForLines(PathOf("xdg-open.args")); }

  QString Document;
};

struct TOpenCase {
  const char* Name;
  std::function<bool(const QString& document)> Call;
  std::function<QString(const QString& document)> Expected;
};

void PrintTo(const TOpenCase& c, std::ostream* os) { *os << c.Name; }

const auto Itself = [](const QString& document) { return document; };

const TOpenCase OpenCases[] = {
    {"DocumentWithDefaultVerb", [](const QString& d) { return ShellExec(d, "its params go nowhere"); }, Itself},
    {"OpenForm", [](const QString& d) { return ShellExec("open", d); }, Itself},
    {"OpenVerbInAnyCase", [](const QString& d) { return ShellExec("OPEN", d, "x"); }, Itself},
    {"OpenVerbOnAProgram", [](const QString&) { return ShellExec("open", ProbePath, "x"); },
     [](const QString&) { return ProbePath; }},
    {"WebAddress", [](const QString&) { return ShellExec("https://example.org/a?b=1&c=$(x)", ""); },
     [](const QString&) { return QStringLiteral("https://example.org/a?b=1&c=$(x)"); }},
    {"NameThatLooksLikeAnOption",
     [](const QString& d) {
       QFile::copy(d, QFileInfo(d).path() + "/--help");
       return QDir::setCurrent(QFileInfo(d).path()) && ShellExec("open", "--help");
     },
     [](const QString&) { return QStringLiteral("./--help"); }},
};

class OpenerCases : public Opener, public testing::WithParamInterface<TOpenCase> {
 protected:
  void TearDown() override {
    QDir::setCurrent(SavedFolder);
    Opener::TearDown();
  }
  QString SavedFolder = QDir::currentPath();
};

TEST_P(OpenerCases, GetTheOneOperand) {
  ASSERT_TRUE(GetParam().Call(Document));
  const auto args = OpenerArgs();
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, QStringList{GetParam().Expected(Document)});
}

INSTANTIATE_TEST_SUITE_P(All, OpenerCases, testing::ValuesIn(OpenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Opener, AMissingOpenerIsAFailedStart) {
  SetEnv("PATH", PathOf("empty"));
  errno = 0;
  EXPECT_FALSE(ShellExec(Document, ""));
  EXPECT_EQ(errno, ENOENT);
}

// Firefox is looked for until found, then remembered: the same process goes
// on using it when PATH no longer leads there. (A runner of its own, as this
// test program may have remembered a firefox already.)
TEST_F(Opener, XOpenUsesFirefoxOnceItIsOnPath) {
  for (const char* folder : {"without", "with", "elsewhere"}) QDir().mkdir(PathOf(folder));
  for (const char* stub : {"without/xdg-open", "with/xdg-open", "elsewhere/xdg-open"}) WriteRecorder(stub);
  // Started twice: one line a start.
  WriteScript("with/firefox", QStringLiteral("printf '%s\\n' \"$*\" >> '%1'").arg(PathOf("with/firefox.log")));
  QProcess runner;
  runner.start(RunnerPath, {"xopen", PathOf("without"), "https://example.org/1", PathOf("with"),
                            "https://example.org/2", PathOf("elsewhere"), "-private"});
  ASSERT_TRUE(runner.waitForFinished(20000));
  ASSERT_EQ(runner.exitCode(), 0) << runner.readAllStandardError().toStdString();
  EXPECT_EQ(WaitForLines(PathOf("without/xdg-open.args")), QStringList{"https://example.org/1"});
  const auto firefox = WaitForLines(PathOf("with/firefox.log"), std::chrono::seconds(20), 2);
  ASSERT_TRUE(firefox);
  EXPECT_THAT(*firefox, testing::UnorderedElementsAre("https://example.org/2", "./-private"));
  EXPECT_FALSE(QFile::exists(PathOf("with/xdg-open.args")));
  EXPECT_FALSE(QFile::exists(PathOf("elsewhere/xdg-open.args")));
}

// pkexec is given the program's full path and the arguments after it, and
// keeps the caller's folder, which the started program inherits.
TEST_F(Opener, RunAsGoesThroughPkexec) {
  WriteRecorder("pkexec");
  ASSERT_TRUE(ShellExec("runas", ProbePath, "\"a b\" /ELEVATED $(id)"));
  const auto args = WaitForLines(PathOf("pkexec.args"));
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (QStringList{"--keep-cwd", ProbePath, "a b", "/ELEVATED", "$(id)"}));
  EXPECT_EQ(WaitForLines(PathOf("pkexec.cwd")), QStringList{QDir::currentPath()});
}

// Watched, pkexec sits under a holder of its own; its exit code comes through.
TEST_F(Opener, WatchedRunAsEndsWithPkexecsExitCode) {
  WriteScript("pkexec", "exit 42");
  std::promise<int> ended;
  TProcessHandle handle = 0;
  ASSERT_TRUE(
      ShellExec("runas", ProbePath, "", false, handle, nullptr, nullptr, [&ended](QObject*, const TSpawnArgs& args) {
        if (args.Action == saEnded) ended.set_value(args.ExitCode);
      }));
  EXPECT_GT(handle, 0u);
  auto exitCode = ended.get_future();
  ASSERT_EQ(exitCode.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(exitCode.get(), 42);
}

TEST_F(Opener, RunAsAcceptsOnlyPrograms) {
  WriteRecorder("pkexec");
  errno = 0;
  EXPECT_FALSE(ShellExec("runas", Document, ""));
  EXPECT_EQ(errno, EACCES);
  SetEnv("PATH", PathOf("empty"));
  EXPECT_FALSE(ShellExec("runas", ProbePath, ""));
  EXPECT_EQ(errno, ENOENT) << "no pkexec";
  EXPECT_FALSE(QFile::exists(PathOf("pkexec.args")));
}

}  // namespace
}  // namespace tessel::test
