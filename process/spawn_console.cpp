#include "process/spawn_console.h"

#include "foundation/qt/debug_out.h"
#include "process/process_wait.h"
#include "process/spawn_lookup.h"
#include "process/spawn_plan.h"
#include "process/wait_thread.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tessel {

namespace {

using TClock = std::chrono::steady_clock;

// False at the end of the output (or on a read error).
bool ReadSome(int fd, QByteArray* output) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (output) output->append(buffer, n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

// What is in the pipe now; a process the program left behind may hold it open.
void Drain(int fd, QByteArray* output) {
  if (fd < 0) return;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0 && output) output->append(buffer, n);
}

// True when the process ended before the deadline; the output is read all
// the while, so that a full pipe does not stall the program.
bool WaitReading(int pidFd, int outputFd, int timeoutMs, QByteArray* output) {
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return false;
    pollfd watch[2] = {{pidFd, POLLIN, 0}, {outputFd, POLLIN, 0}};
    const int ready = poll(watch, outputFd >= 0 ? 2 : 1, int(left));
    if (ready < 0 && errno != EINTR) return true;  // cannot watch: wait without limit
    if (ready <= 0) continue;
    if (watch[0].revents != 0) return true;
    if (watch[1].revents != 0 && !ReadSome(outputFd, output)) outputFd = -1;
  }
}

int OpenOutputPipe(TFileHandle& readEnd, TFileHandle& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  readEnd = TFileHandle(fds[0]);
  writeEnd = TFileHandle(fds[1]);
  // The child puts the write end on 1 and 2; it must not already sit on 0.
  if (writeEnd.Fd() < 3) writeEnd = TFileHandle(fcntl(writeEnd.Fd(), F_DUPFD_CLOEXEC, 3));
  return writeEnd ? 0 : errno;
}

}  // namespace

int RunConsole(const QString& fileName, const QString& params, bool wait, int timeoutMs, bool capture,
               QByteArray* output) {
  const TTarget target = ClassifyTarget(fileName);
  if (target.Kind != TTargetKind::Program) return -(target.Error != 0 ? target.Error : EACCES);
  TLaunchRequest request = ProgramRequest(target.Path, SplitParams(params));
  const bool hidden = wait && timeoutMs > 0 && capture;
  TFileHandle readEnd, writeEnd;
  if (hidden) {
    if (const int error = OpenOutputPipe(readEnd, writeEnd); error != 0) return -error;
    request.OutputFd = writeEnd.Fd();
  }
  TLaunched child = Launch(request, TLaunchMode::Child);
  writeEnd.Close();
  if (child.Error != 0) return -child.Error;
  if (!wait) {
    TWaitThread::Start(fileName, TProcessHandle(child.Pid), std::move(child.PidFd), {}, nullptr, nullptr);
    return child.Pid;
  }
  // Without a pid file descriptor (a kernel before 5.3) there is nothing to
  // poll, and the wait has no limit.
  if (timeoutMs > 0 && child.PidFd && !WaitReading(child.PidFd.Fd(), readEnd.Fd(), timeoutMs, output)) {
    DebugOut(QStringLiteral("Terminating stalled process ") + fileName + QLatin1Char(' ') + params);
    kill(child.Pid, SIGKILL);
    WaitForExit(child.Pid, child.PidFd.Fd());
    Drain(readEnd.Fd(), output);
    return ConsoleTerminated;
  }
  const int exitCode = WaitForExit(child.Pid, child.PidFd.Fd());
  Drain(readEnd.Fd(), output);
  return exitCode;
}

}  // namespace tessel
