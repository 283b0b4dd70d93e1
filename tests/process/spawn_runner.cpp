// Calls the launcher from a process of its own, for the tests that need
// another user, pkexec, a tracer, or a caller that ends at once:
//   spawn_runner shellexec FILE ARGS...   ShellExec(FILE, ARGS joined)
//   spawn_runner runas FILE ARGS...       ShellExec("runas", FILE, ARGS joined)
//   spawn_runner unelevated FILE DIR ARGS...   RunUnelevated(FILE, ARGS joined, DIR)
//   spawn_runner xopen PATH ADDRESS...    ShellExec("XOPEN", ADDRESS) with PATH set,
//                                         for each pair, in one process
//   spawn_runner cmdline ARGS...          prints CommandLineText()
//   spawn_runner debugger                 exit code 1 when IsDebuggerPresent()
// ARGS are joined by JoinCommandLine, so that the launcher splits them back.
// A start ends the runner at once with 0, or with errno when it failed; the
// outcome is also written to the file SPAWN_RUNNER_OUT names, when set.

#include "foundation/qt/command_line.h"
#include "process/error_code_text.h"
#include "process/process_info.h"
#include "process/spawn.h"
#include "process/spawn_unelevated.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>

namespace {

using namespace tessel;

int Outcome(bool started) {
  const int error = started ? 0 : errno;
  const QString path = qEnvironmentVariable("SPAWN_RUNNER_OUT");
  QFile file(path);
  if (!path.isEmpty() && file.open(QIODevice::WriteOnly))
    file.write((started ? QStringLiteral("started") : ErrorCodeText(error)).toUtf8());
  return error == 0 && !started ? 255 : error;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  const QString mode = args.value(0);
  if (mode == "cmdline") {
    std::puts(CommandLineText().toUtf8().constData());
    return 0;
  }
  if (mode == "debugger") return IsDebuggerPresent() ? 1 : 0;
  if (mode == "xopen") {
    bool started = true;
    for (qsizetype i = 1; i + 1 < args.size() && started; i += 2) {
      qputenv("PATH", args[i].toLocal8Bit());
      started = ShellExec(QStringLiteral("XOPEN"), args[i + 1], QString());
    }
    return Outcome(started);
  }
  if (mode == "shellexec" && args.size() >= 2) return Outcome(ShellExec(args[1], JoinCommandLine(args.mid(2))));
  if (mode == "runas" && args.size() >= 2)
    return Outcome(ShellExec(QStringLiteral("runas"), args[1], JoinCommandLine(args.mid(2))));
  if (mode == "unelevated" && args.size() >= 3)
    return Outcome(RunUnelevated(args[1], JoinCommandLine(args.mid(3)), args[2]));
  std::fputs("usage: spawn_runner shellexec|runas|unelevated|cmdline|debugger ...\n", stderr);
  return 254;
}
