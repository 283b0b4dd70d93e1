#pragma once
// The end of a program whose own work is done and saved.

namespace tessel {

// Ends the process with `code` at once. C and C++ output is flushed first, and
// a sanitizer build still checks for leaks, but no destructor of a static
// object and no atexit handler runs. That is the point: Qt Multimedia 6.4
// closes its PulseAudio connection from a static destructor without holding
// the PulseAudio main loop's lock, so the loop's own thread can run into the
// half-closed connection, and a program that has played sound aborts
// ("Assertion 'm->io_events_please_scan == 0' failed") or crashes on its way
// out. The sound server sees the socket close as it does for any client.
// Whatever a static object would save at its end must be saved before.
[[noreturn]] void EndProcess(int code);

}  // namespace tessel
