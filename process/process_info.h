#pragma once
// Questions about this process that the self-update asks.

namespace tessel {

// Whether a debugger (any tracer: gdb, strace) is attached: the TracerPid
// line of /proc/self/status names a process.
bool IsDebuggerPresent();

}  // namespace tessel
