#include "foundation/end_process.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#define TESSEL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define TESSEL_LEAK_CHECK 1
#endif
#endif

#ifdef TESSEL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

// Built into every program that ends here, because some are started with a
// cleaned environment (pkexec) that drops LSAN_OPTIONS and with it the tests'
// own list. Both are memory that system libraries hold in ways LeakSanitizer
// cannot follow: fontconfig keeps its patterns and character sets through
// offsets rather than pointers (the static teardown skipped here would have
// handed them back), and libdbus keeps a buffer for the life of the process
// once Qt's X11 platform has talked to a session bus.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

namespace tessel {

void EndProcess(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
#ifdef TESSEL_LEAK_CHECK
  // The sanitizer's own check runs from an atexit handler, which _Exit skips.
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

}  // namespace tessel
