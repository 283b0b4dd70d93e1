#pragma once
// Starting a program with fork and execve: never through a shell, with no
// descriptor of the caller's above 2 left open in it, and with a failed exec
// reported back to the caller although the start is detached.

#include "foundation/file_handle.h"
#include "process/process_environment.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tessel {

// How a started program is tied to the caller.
enum class TLaunchMode {
  // A grandchild adopted by init (or a subreaper): it outlives the caller and
  // is never the caller's zombie, and it cannot be waited for.
  Detached,
  // Detached, but under a holder process that waits for it. pkexec needs
  // this: it takes its parent for the one asking, refuses a parent that has
  // gone (init), and asks for SIGTERM when its parent dies, which would end a
  // password dialog as soon as the caller ends.
  Held,
  // The caller's own child, which the caller must wait for (TWaitThread).
  Child,
  // A child of the caller's that holds the program and ends with its exit
  // code: pkexec's parent is then not the caller's thread, whose end (not
  // only the process's) would send it SIGTERM.
  HeldChild,
};

struct TLaunchCredentials {
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::vector<gid_t> Groups;  // the complete supplementary list
};

struct TLaunchRequest {
  std::string Program;                 // the file given to execve
  std::vector<std::string> Arguments;  // argv, its element 0 included
  TEnvironment Environment;
  std::string Directory;                   // empty: the caller's current directory
  bool QuietStdio = false;                 // standard input, output and error on /dev/null
  int OutputFd = -1;                       // when set: standard output and error go here, input is /dev/null
  bool NewSession = true;                  // setsid: no controlling terminal, no hangup from the caller's
  std::optional<TLaunchCredentials> User;  // become this user before the exec
};

struct TLaunched {
  int Error = 0;      // the errno of the step that failed; 0 when the program runs
  pid_t Pid = 0;      // the child, in the Child modes only
  TFileHandle PidFd;  // its pid file descriptor, where the kernel has pidfd_open
};

TLaunched Launch(const TLaunchRequest& request, TLaunchMode mode);

}  // namespace tessel
