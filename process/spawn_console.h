#pragma once
// Running a console program, optionally with a time-out and its output
// captured.

#include <QByteArray>
#include <QString>

namespace tessel {

// The result for a program that was terminated after its time-out.
inline constexpr int ConsoleTerminated = -9999999;

// Starts FileName with Params, split into arguments as ShellExec splits them,
// in a session of its own. There is no new console to open here: a program
// that is shown writes to this process's standard output and error; a hidden
// one reads /dev/null and writes into a pipe that is read into Output. It is
// shown when there is no time-out (TimeoutMs 0 or less) or Capture is false.
//
// The result: the process id when Wait is false (the process is reaped when
// it ends); otherwise its exit code (see WaitForExit). A program still running
// after TimeoutMs is killed and traced as "Terminating stalled process " +
// file + " " + parameters; the result is then ConsoleTerminated. SIGKILL
// cannot hand a process an exit code, so the 255 of the original has no
// counterpart. Minus errno when the start fails.
int RunConsole(const QString& fileName, const QString& params, bool wait = true, int timeoutMs = 0, bool capture = true,
               QByteArray* output = nullptr);

}  // namespace tessel
