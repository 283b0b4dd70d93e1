#include "process/spawn_console.h"
#include "process/spawn_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <csignal>

namespace tessel::test {
namespace {

struct TConsoleCase {
  const char* Name;
  QString Params;  // for sh
  bool Wait;
  int TimeoutMs;
  bool Capture;
  int Result;
  QByteArray Output;
};

void PrintTo(const TConsoleCase& c, std::ostream* os) { *os << c.Name; }

const TConsoleCase ConsoleCases[] = {
    {"Captured", "-c \"echo out; echo err >&2; exit 4\"", true, 10000, true, 4, "out\nerr\n"},
    {"ShownWithoutTimeOut", "-c \"echo shown; exit 4\"", true, 0, true, 4, ""},
    {"ShownWhenNotCapturing", "-c \"echo shown; exit 4\"", true, 10000, false, 4, ""},
    // More than a pipe holds: the output is read while the program runs.
    {"LargeOutput", "-c \"head -c 300000 /dev/zero\"", true, 10000, true, 0, QByteArray(300000, '\0')},
    {"KilledBySignal", "-c \"kill -9 $$\"", true, 10000, true, 128 + SIGKILL, ""},
};

class Console : public TSpawnTest, public testing::WithParamInterface<TConsoleCase> {};

TEST_P(Console, GivesTheExitCodeAndTheOutput) {
  const TConsoleCase& c = GetParam();
  QByteArray output;
  EXPECT_EQ(RunConsole("/bin/sh", c.Params, c.Wait, c.TimeoutMs, c.Capture, &output), c.Result);
  EXPECT_EQ(output, c.Output);
  EXPECT_TRUE(Trace.Pieces.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(All, Console, testing::ValuesIn(ConsoleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TSpawnTest, ConsoleTerminatesAStalledProgram) {
  const QString params = QStringLiteral("-c \"echo before; echo $$ > '%1'; exec sleep 30\"").arg(PathOf("pid"));
  QByteArray output;
  EXPECT_EQ(RunConsole("/bin/sh", params, true, 1000, true, &output), ConsoleTerminated);
  EXPECT_EQ(output, "before\n");
  EXPECT_EQ(Trace.Pieces, QStringList{"Terminating stalled process /bin/sh " + params});
  QFile pidFile(PathOf("pid"));
  ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
  const pid_t pid = pidFile.readAll().trimmed().toInt();
  ASSERT_GT(pid, 0);
  EXPECT_NE(kill(pid, 0), 0) << "killed and reaped";
}

TEST_F(TSpawnTest, ConsoleFailsWithMinusTheErrorCode) {
  EXPECT_EQ(RunConsole(PathOf("missing"), ""), -ENOENT);
  EXPECT_EQ(RunConsole(Dir, ""), -EISDIR);
  QFile script(PathOf("script"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/no/such/shell\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_EQ(RunConsole(PathOf("script"), "", true, 1000), -ENOENT);
}

// Not waited for: the result is the process id, and the process is reaped
// when it ends, so it does not stay behind as a zombie.
TEST_F(TSpawnTest, ConsoleWithoutWaitGivesTheProcessId) {
  const int pid = RunConsole("/bin/sh", "-c \"sleep 0.2\"", false);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(kill(pid, 0), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(kill(pid, 0), 0);
}

}  // namespace
}  // namespace tessel::test
