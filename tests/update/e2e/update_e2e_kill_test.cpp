// The completion of an update killed at random moments: whenever the staged
// program dies, each installed file is the old one or the new one, whole,
// and the installed program starts. The staged program is started as the
// download starts it (with /AUTOUPDATE=), on the offscreen platform.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <iostream>
#include <random>
#include <thread>

#include "foundation/file_copy.h"
#include "update/e2e/program_sweep_fixture.h"
#include "update/e2e/update_e2e_fixture.h"

namespace tessel::test {
namespace {

using namespace std::chrono_literals;

const QString Programs[] = {"tessel", "tessel-cli"};

class InterruptedCompletion : public TUpdateEndToEnd {
 protected:
  void SetUp() override {
    TUpdateEndToEnd::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(StampRelease());
    App = PathOf("app");
    Staging = PathOf("run/AutoUpdate/tessel");
    Picture = WriteScreen("pictures/my screen.scr");
    Env = ProgramEnvironment();
    Env.insert("QT_QPA_PLATFORM", "offscreen");
    // Nothing answers there: the installed program's own check ends at once.
    Env.insert("TESSEL_UPDATE_SERVER", "https://127.0.0.1:1/");
    ASSERT_TRUE(QDir().mkpath(App));
    ASSERT_TRUE(QDir().mkpath(Staging));
    QFile::setPermissions(PathOf("run/AutoUpdate"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(Staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The old installation, made a day ago, and the release unpacked in the
  // staging folder as the download leaves it.
  void Prepare() {
    for (const QString& leftover : QDir(App).entryList(QDir::Hidden | QDir::Files))
      if (leftover.startsWith('.')) QFile::remove(App + '/' + leftover);
    for (const QString& name : Programs) {
      ASSERT_TRUE(CopyFileTo(BuildProgram(name).toStdString(), (App + '/' + name).toStdString()));
      ASSERT_NO_FATAL_FAILURE(DateBack(App + '/' + name, 24h));
      ASSERT_TRUE(CopyFileTo(NewProgram(name).toStdString(), (Staging + '/' + name).toStdString()));
    }
  }

  // Starts the staged program and kills it after Delay, or lets it end when
  // there is none; how long it ran.
  std::chrono::microseconds RunStaged(std::optional<std::chrono::microseconds> delay) {
    QProcess staged;
    staged.setProcessEnvironment(Env);
    staged.setStandardOutputFile(QProcess::nullDevice());
    staged.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    staged.start(Staging + "/tessel", {Picture, "/AUTOUPDATE=" + App + "/tessel"});
    EXPECT_TRUE(staged.waitForStarted(10000));
    if (delay) {
      std::this_thread::sleep_for(*delay);
      staged.kill();
    }
    EXPECT_TRUE(staged.waitForFinished(60000));
    const auto ran = std::chrono::microseconds(clock.nsecsElapsed() / 1000);
    if (!delay) {
      EXPECT_EQ(staged.exitCode(), 0);
    }
    // The installed program it may have started again.
    EndProgramsUnder({App.toStdString(), Staging.toStdString()});
    return ran;
  }

  // Which of the two the installed file is: "old", "new", or "damaged".
  std::string Version(const QString& name) const {
    if (SameBytes(App + '/' + name, BuildProgram(name))) return "old";
    if (SameBytes(App + '/' + name, NewProgram(name))) return "new";
    return "damaged";
  }

  // A normal start of the installed program comes up with its window: on the
  // offscreen platform it reports the zoom of the picture it shows.
  testing::AssertionResult InstalledStarts() {
    QProcess installed;
    QProcessEnvironment env = Env;
    env.insert("TESSEL_DEBUG_GEOMETRY", "1");
    installed.setProcessEnvironment(env);
    installed.start(App + "/tessel", {Picture});
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains("zoom=") && clock.elapsed() < 30000 && installed.state() != QProcess::NotRunning) {
      installed.waitForReadyRead(100);
      output += installed.readAllStandardOutput();
    }
    installed.kill();
    installed.waitForFinished();
    if (output.contains("zoom=")) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the installed program did not show its window: "
                                       << installed.readAllStandardError().toStdString();
  }

  QString App, Staging, Picture;
  QProcessEnvironment Env;
};

TEST_F(InterruptedCompletion, TheInstalledProgramStartsAfterAKillAtAnyMoment) {
  // A run to its end measures how long the completion takes.
  ASSERT_NO_FATAL_FAILURE(Prepare());
  const auto whole = RunStaged(std::nullopt);
  for (const QString& name : Programs) ASSERT_EQ(Version(name), "new") << name.toStdString();

  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, long(whole.count()));
  std::map<std::string, int> outcomes;
  for (int run = 0; run < 20; ++run) {
    const std::chrono::microseconds delay(moment(random));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(delay.count()) + " us of " +
                 std::to_string(whole.count()));
    ASSERT_NO_FATAL_FAILURE(Prepare());
    RunStaged(delay);
    for (const QString& name : Programs) {
      const std::string version = Version(name);
      EXPECT_NE(version, "damaged") << name.toStdString();
      ++outcomes[name.toStdString() + " " + version];
    }
    // A copy cut short stays beside the program under a temporary name.
    for (const QString& leftover : QDir(App).entryList(QDir::Hidden | QDir::Files))
      if (leftover.startsWith('.')) ++outcomes["temporary copy left"];
    ASSERT_TRUE(InstalledStarts());
  }
  std::cout << "completion of " << whole.count() / 1000 << " ms, killed 20 times (seed " << seed << "):";
  for (const auto& [outcome, count] : outcomes) std::cout << " " << outcome << " " << count << ";";
  std::cout << "\n";
}

}  // namespace
}  // namespace tessel::test
