// The process's own command line as one text and the debugger test, asked of
// the runner program started as a real child.

#include "foundation/qt/command_line.h"
#include "process/spawn_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel::test {
namespace {

TEST(CommandLineText, QuotesWhatTheParserWouldSplitAndReadsBack) {
  QProcess runner;
  runner.start(RunnerPath, {"cmdline", "a b", "/X=/tmp/y z", "", "plain", "/ELEVATED"});
  ASSERT_TRUE(runner.waitForFinished(20000));
  const QString text = QString::fromUtf8(runner.readAllStandardOutput()).trimmed();
  EXPECT_EQ(text, "\"" + RunnerPath + "\" cmdline \"a b\" /X=\"/tmp/y z\" \"\" plain /ELEVATED");
  TCommandLineParser parser(CommandLineTail(text));
  EXPECT_EQ(parser.Arguments(), (QStringList{"cmdline", "a b", "/X=/tmp/y z", "", "plain", "/ELEVATED"}));
}

// Runs the runner's debugger question, traced by this process when Traced.
int DebuggerAnswer(bool traced) {
  const pid_t child = fork();
  if (child == 0) {
    if (traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const char* argv[] = {SPAWN_RUNNER_PATH, "debugger", nullptr};
    execv(argv[0], const_cast<char**>(argv));
    _exit(127);
  }
  int status = 0;
  // A traced child stops at its exec and at every signal; let it go on each time.
  while (waitpid(child, &status, 0) == child && WIFSTOPPED(status))
    ptrace(PTRACE_CONT, child, nullptr, WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(IsDebuggerPresent, AnswersWhetherATracerIsAttached) {
  EXPECT_EQ(DebuggerAnswer(false), 0);
  EXPECT_EQ(DebuggerAnswer(true), 1);
}

}  // namespace
}  // namespace tessel::test
