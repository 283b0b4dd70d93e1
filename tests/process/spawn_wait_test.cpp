// The wait thread: its reports, on which thread they run, exit codes, and the
// ended flag, with real processes and a real Qt event loop.

#include "process/spawn.h"
#include "process/spawn_fixture.h"
#include "process/wait_thread.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <spawn.h>
#include <thread>
#include <vector>

#include <csignal>

extern char** environ;

namespace tessel::test {
namespace {

struct TReport {
  TSpawnAction Action;
  int ExitCode;
  TProcessHandle Handle;
  QString FileName;
  QObject* Sender;
  bool OnMainThread;
};

// A QCoreApplication for one test, its event loop run until the process ends.
class TEventLoop {
 public:
  TEventLoop() : App(Argc, Argv) {}
  TSpawnEvent Recorder() {
    return [this](QObject* sender, const TSpawnArgs& args) {
      Reports.push_back(
          {args.Action, args.ExitCode, args.Handle, args.FileName, sender, QThread::currentThread() == App.thread()});
      if (args.Action == saEnded) App.quit();
    };
  }
  void Run() {
    QTimer::singleShot(20000, &App, [this] { App.exit(1); });
    ASSERT_EQ(App.exec(), 0) << "no saEnded within 20 s";
  }
  std::vector<TReport> Reports;

 private:
  int Argc = 1;
  char Name[16] = "update_tests";
  char* Argv[2] = {Name, nullptr};
  QCoreApplication App;
};

struct TExitCase {
  const char* Name;
  const char* Script;
  int ExitCode;
};

void PrintTo(const TExitCase& c, std::ostream* os) { *os << c.Name; }

class WaitThreadExitCodes : public TSpawnTest, public testing::WithParamInterface<TExitCase> {};

TEST_P(WaitThreadExitCodes, ReachTheMainThreadInOrder) {
  TEventLoop loop;
  QObject sender;
  TProcessHandle handle = 0;
  ASSERT_TRUE(ShellExec(QString(), "sh", QStringLiteral("-c \"%1\"").arg(GetParam().Script), false, handle, nullptr,
                        &sender, loop.Recorder()));
  EXPECT_GT(handle, 0u);
  loop.Run();
  ASSERT_EQ(loop.Reports.size(), 2u);
  EXPECT_EQ(loop.Reports[0].Action, saStarted);
  EXPECT_EQ(loop.Reports[0].ExitCode, -1);
  EXPECT_EQ(loop.Reports[1].Action, saEnded);
  EXPECT_EQ(loop.Reports[1].ExitCode, GetParam().ExitCode);
  for (const TReport& report : loop.Reports) {
    EXPECT_TRUE(report.OnMainThread);
    EXPECT_EQ(report.Sender, &sender);
    EXPECT_EQ(report.Handle, handle);
    EXPECT_EQ(report.FileName, "sh");
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, WaitThreadExitCodes,
                         testing::Values(TExitCase{"Zero", "exit 0", 0},
                                         TExitCase{"AfterASleep", "sleep 0.2; exit 7", 7},
                                         TExitCase{"Highest", "exit 255", 255},
                                         TExitCase{"KilledBySignal", "kill -9 $$", 128 + SIGKILL}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TSpawnTest, WaitThreadIsTheSenderWhenNoneIsGiven) {
  TEventLoop loop;
  ASSERT_TRUE(ShellExec("sh", "-c true", loop.Recorder(), nullptr));
  loop.Run();
  ASSERT_EQ(loop.Reports.size(), 2u);
  EXPECT_NE(loop.Reports[0].Sender, nullptr);
  EXPECT_EQ(loop.Reports[0].Sender, loop.Reports[1].Sender);
}

// Without an application there is no main loop to hand the report to: it
// runs on the wait thread.
TEST_F(TSpawnTest, WaitThreadWithoutApplicationReportsOnItself) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  std::promise<std::pair<int, std::thread::id>> ended;
  ASSERT_TRUE(ShellExec("sh", "-c \"exit 3\"", [&ended](QObject*, const TSpawnArgs& args) {
    if (args.Action == saEnded) ended.set_value({args.ExitCode, std::this_thread::get_id()});
  }));
  auto future = ended.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto [exitCode, thread] = future.get();
  EXPECT_EQ(exitCode, 3);
  EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(TSpawnTest, EndedFlagIsFalseUntilTheProcessHasEnded) {
  std::atomic<bool> ended{true};
  const QString marker = PathOf("marker");
  ASSERT_TRUE(ShellExec("sh", QStringLiteral("-c \"sleep 0.3; : > '%1'\"").arg(marker), TSpawnEvent(), false, &ended));
  EXPECT_FALSE(ended.load());
  EXPECT_FALSE(QFile::exists(marker));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ended.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(ended.load());
  EXPECT_TRUE(QFile::exists(marker)) << "the flag turned true before the process had done its work";
}

std::future<int> EndOf(const QString& fileName, TProcessHandle handle) {
  auto ended = std::make_shared<std::promise<int>>();
  TWaitThread::Start(
      fileName, handle,
      [ended](QObject*, const TSpawnArgs& args) {
        if (args.Action == saEnded) ended->set_value(args.ExitCode);
      },
      nullptr);
  return ended->get_future();
}

TEST_F(TSpawnTest, WaitThreadForAChildStartedElsewhereReadsItsExitCode) {
  pid_t pid = 0;
  const char* argv[] = {"sh", "-c", "exit 5", nullptr};
  ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  auto exitCode = EndOf("sh", TProcessHandle(pid));
  ASSERT_EQ(exitCode.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(exitCode.get(), 5);
}

// Gone, or a zombie that its new parent has not reaped yet.
bool IsRunning(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype afterName = text.lastIndexOf(')');
  return afterName >= 0 && text.mid(afterName + 2, 1) != "Z";
}

// A detached program is not this process's child: its end is seen through
// its pid file descriptor, but there is no exit code to read.
TEST_F(TSpawnTest, WaitThreadForAProcessNotOurChildSeesTheEndWithoutACode) {
  SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
  SetEnv("SPAWN_PROBE_LINGER_MS", "300");
  ASSERT_TRUE(ShellExec(ProbePath, ""));
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report);
  auto exitCode = EndOf("probe", TProcessHandle(report->Pid));
  EXPECT_TRUE(IsRunning(report->Pid)) << "still lingering";
  ASSERT_EQ(exitCode.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(exitCode.get(), -1);
  EXPECT_FALSE(IsRunning(report->Pid)) << "saEnded came while the process ran";
}

}  // namespace
}  // namespace tessel::test
