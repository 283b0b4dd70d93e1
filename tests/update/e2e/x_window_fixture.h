#pragma once
// The windows of the real program on the test's X server, found and driven
// with xdotool. Without a window manager the keyboard focus follows the
// pointer, so a window is focused before it gets a key.

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace tessel::test {

// A tool's standard output, trimmed; nothing when it fails or takes too long.
std::optional<QString> ToolOutput(const QString& program, const QStringList& args,
                                  std::chrono::milliseconds limit = std::chrono::seconds(20));

// The first visible window whose name matches the regular expression
// (xdotool's), awaited up to the limit.
std::optional<QString> WaitForWindow(const QString& namePattern, std::chrono::milliseconds limit);
// Waits until no visible window's name matches; false at the limit.
bool WaitForNoWindow(const QString& namePattern, std::chrono::milliseconds limit);
QString WindowName(const QString& window);
// The process that owns the window (_NET_WM_PID), or 0.
pid_t WindowProcess(const QString& window);
bool FocusWindow(const QString& window);
// Focuses the window and sends it the key (xdotool's name, e.g. "Return").
bool PressKey(const QString& window, const QString& key);

}  // namespace tessel::test
