#pragma once
// The forked side of Launch. Between fork and exec a threaded program may only
// make async-signal-safe calls (another thread may have held the allocator's
// or the locale's lock at the fork), so everything here is made ready first.

#include "process/process_launch.h"

#include <vector>

namespace tessel {

struct TChildPlan {
  const char* Program = nullptr;
  std::vector<char*> Argv;  // null-terminated
  std::vector<char*> Envp;  // null-terminated
  const char* Directory = nullptr;
  const TLaunchCredentials* User = nullptr;
  bool QuietStdio = false;
  int OutputFd = -1;
  int NullFd = -1;   // /dev/null, open read-write
  int ErrorFd = -1;  // the write end of the close-on-exec pipe an errno goes back through
  bool NewSession = true;
  int MaxFd = 1024;  // for closing descriptors where close_range is missing
};

// Runs in the forked child and never returns: execs the program (Child),
// holds it (HeldChild), or forks once more to detach it (Detached) or the
// holder (Held). Any failure writes errno to ErrorFd and exits with 127.
[[noreturn]] void RunChild(const TChildPlan& plan, TLaunchMode mode);

}  // namespace tessel
