#pragma once
// Waiting for a process to end, without polling, and reading its exit code.

#include <sys/types.h>

namespace tessel {

// A pid file descriptor for the process, close-on-exec; -1 with errno set
// when there is none. (Debian 12's glibc declares pidfd_open without C
// linkage, so the system call is made directly.)
int OpenPidFd(pid_t pid);

// The exit code of a process that ended on its own; 128 + the signal number
// for one that a signal ended, as shells report it (such a process has no
// exit code of its own).
int ExitCodeOf(int siCode, int siStatus);

// Blocks until the process ends and returns its exit code, reaping it when it
// is a child of this process. PidFd (when valid) is watched with poll, so a
// process that is not a child is waited for too; its exit code cannot be read
// and is -1. Without a PidFd only a child can be waited for. -1 also when the
// wait fails.
int WaitForExit(pid_t pid, int pidFd);

}  // namespace tessel
