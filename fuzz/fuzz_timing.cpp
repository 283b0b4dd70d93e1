// Times every input of a fuzz target. The link wraps the target's
// LLVMFuzzerTestOneInput (-Wl,--wrap), so libFuzzer calls this first. The
// time is the thread's processor time: on a busy machine wall time would
// count every wait for a core against the input. A real hang is libFuzzer's
// own -timeout, which goes by the clock.

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Printed when the run ends, for the run's report (scripts/fuzz.sh). The
// fastest run is what a replay of one input many times over goes by.
struct TTimes {
  double Slowest = 0, Fastest = -1;
  size_t SlowestSize = 0;
  ~TTimes() {
    std::fprintf(stderr, "==tessel-fuzz== slowest input: %.3f ms processor time (%zu bytes); fastest: %.3f ms\n",
                 Slowest, SlowestSize, Fastest < 0 ? 0 : Fastest);
  }
};

TTimes Times;

double LimitFromEnvironment() {
  const char* text = std::getenv("TESSEL_FUZZ_SLOW_MS");
  return text ? std::atof(text) : 0.0;
}

// Over the limit with TESSEL_FUZZ_SLOW_DIR set, the input is kept there and
// the run goes on: a core taken away by another process can make any input
// slow once, so scripts/fuzz.sh replays each one alone before it counts.
// Without the folder a slow input stops the run as a finding.
void KeepSlowInput(const uint8_t* data, size_t size, double millis) {
  static int kept = 0;
  const char* folder = std::getenv("TESSEL_FUZZ_SLOW_DIR");
  if (!folder || ++kept > 100) return;
  uint64_t hash = 1469598103934665603u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211u;
  char name[4096];
  std::snprintf(name, sizeof name, "%s/slow-%016llx-%.0fms", folder, static_cast<unsigned long long>(hash), millis);
  if (FILE* file = std::fopen(name, "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
}

double ThreadMillis() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const double start = ThreadMillis();
  const int result = __real_LLVMFuzzerTestOneInput(data, size);
  const double millis = ThreadMillis() - start;
  if (millis > Times.Slowest) {
    Times.Slowest = millis;
    Times.SlowestSize = size;
  }
  if (Times.Fastest < 0 || millis < Times.Fastest) Times.Fastest = millis;
  static const double limit = LimitFromEnvironment();
  if (limit > 0 && millis > limit) {
    if (std::getenv("TESSEL_FUZZ_SLOW_DIR")) {
      KeepSlowInput(data, size, millis);
    } else {
      std::fprintf(stderr, "==tessel-fuzz== input of %zu bytes took %.3f ms, over the %.0f ms allowed\n", size, millis,
                   limit);
      std::abort();  // libFuzzer keeps the input as a crash
    }
  }
  return result;
}
