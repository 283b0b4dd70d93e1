#include "update/e2e/x_window_fixture.h"

#include <QProcess>

#include <thread>

namespace tessel::test {

std::optional<QString> ToolOutput(const QString& program, const QStringList& args, std::chrono::milliseconds limit) {
  QProcess tool;
  tool.start(program, args);
  if (!tool.waitForFinished(int(limit.count()))) {
    tool.kill();
    tool.waitForFinished();
    return std::nullopt;
  }
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
  return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

std::optional<QString> WaitForWindow(const QString& namePattern, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    // Without --sync: a search that finds nothing fails at once.
    if (auto found = ToolOutput("xdotool", {"search", "--onlyvisible", "--name", namePattern});
        found && !found->isEmpty())
      return found->section('\n', 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

bool WaitForNoWindow(const QString& namePattern, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // xdotool fails when it finds none.
  while (ToolOutput("xdotool", {"search", "--onlyvisible", "--name", namePattern})) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

QString WindowName(const QString& window) { return ToolOutput("xdotool", {"getwindowname", window}).value_or(""); }

pid_t WindowProcess(const QString& window) {
  return pid_t(ToolOutput("xdotool", {"getwindowpid", window}).value_or("0").toInt());
}

bool FocusWindow(const QString& window) { return ToolOutput("xdotool", {"windowfocus", "--sync", window}).has_value(); }

bool PressKey(const QString& window, const QString& key) {
  return FocusWindow(window) && ToolOutput("xdotool", {"key", key}).has_value();
}

}  // namespace tessel::test
