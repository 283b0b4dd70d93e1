// Documents, addresses and verbs: what reaches the desktop's opener, the
// browser and pkexec, through stubs of those programs placed first on PATH.

#include "update/spawn.h"
#include "update/spawn_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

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

// Firefox is looked for until found, then remembered: the same process
// goes on using it when PATH no longer leads there.
TEST_F(Opener, XOpenUsesFirefoxOnceItIsOnPath) {
  const QString address = QStringLiteral("https://example.org/x");
  ASSERT_TRUE(ShellExec("xopen", address, "ignored"));
  EXPECT_EQ(OpenerArgs(), QStringList{address});

  WriteRecorder("firefox");
  ASSERT_TRUE(ShellExec("XOpen", address, ""));
  EXPECT_EQ(WaitForLines(PathOf("firefox.args")), QStringList{address});

  QFile::remove(PathOf("firefox.args"));
  QDir().mkdir(PathOf("elsewhere"));
  SetEnv("PATH", PathOf("elsewhere"));
  ASSERT_TRUE(ShellExec("XOPEN", "-private", ""));
  EXPECT_EQ(WaitForLines(PathOf("firefox.args")), QStringList{"./-private"});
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
