#include "process/process_wait.h"

#include <cerrno>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel {

int OpenPidFd(pid_t pid) {
  // A pid file descriptor is close-on-exec from the start.
  return int(syscall(SYS_pidfd_open, pid, 0));
}

int ExitCodeOf(int siCode, int siStatus) { return siCode == CLD_EXITED ? siStatus : 128 + siStatus; }

int WaitForExit(pid_t pid, int pidFd) {
  siginfo_t info{};
  if (pidFd >= 0) {
    pollfd watch{pidFd, POLLIN, 0};
    while (poll(&watch, 1, -1) < 0)
      if (errno != EINTR) return -1;
    // Not a child of ours (ECHILD): it has ended, but its code is not ours to read.
    while (waitid(P_PIDFD, id_t(pidFd), &info, WEXITED) != 0)
      if (errno != EINTR) return -1;
  } else {
    while (waitid(P_PID, id_t(pid), &info, WEXITED) != 0)
      if (errno != EINTR) return -1;
  }
  return ExitCodeOf(info.si_code, info.si_status);
}

}  // namespace tessel
