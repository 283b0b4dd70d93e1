// The cores' first call in a fresh process beside their warm figure. A
// one-shot run of tessel-cli pays the cold one: code and tables not yet in
// the caches, fresh pages touched for the first time, lazy symbols bound.
//
//   tessel_cold_bench [processes]
//
// Each cold figure is the median over `processes` fresh processes (default 21)
// of this program, each timing the one call it makes after its setup; each
// warm figure is the median of 101 calls in this process after one unmeasured.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "art_screen.h"
#include "screen/display_modes.h"
#include "screen/screen_data.h"
#include "tape/screen_signal.h"
#include "tape/screen_tape.h"
#include "tape/tap_reader.h"

extern char** environ;

namespace {

using namespace tessel;

struct TCase {
  const char* Name;
  // Makes what the call needs (untimed) and gives the call.
  std::function<std::function<void()>()> Prepare;
};

volatile std::size_t Sink = 0;  // keeps the calls' results alive

// The frames a call draws into are made in the setup and kept, as the
// window's slots keep theirs: a cold call still touches their pages first.
std::vector<TCase> Cases() {
  return {
      {"render a screen",
       [] {
         return [data = bench::ArtScreen(), b1 = std::optional<Frame>(), b2 = std::optional<Frame>()]() mutable {
           Sink = Sink + ScreenToBitmaps(data, b1, b2);
         };
       }},
      {"eight modes derived, drawn, counted",
       [] {
         return [data = bench::ArtScreen(), b1 = std::array<std::optional<Frame>, ModeCount>(),
                 b2 = std::array<std::optional<Frame>, ModeCount>()]() mutable {
           for (int mode = 1; mode <= ModeCount; ++mode) {
             const ScreenData derived = DeriveMode(data, mode);
             const auto slot = std::size_t(mode - 1);
             Sink = Sink + ScreenToBitmaps(derived, b1[slot], b2[slot]) + CountOneBits(derived);
           }
         };
       }},
      {"signal of a screen, 16 bits, whole",
       [] {
         return [data = bench::ArtScreen()] { Sink = Sink + ScreenSignal(data, DefaultSpeccyName()).Bytes().size(); };
       }},
      {"signal of a screen, 16 bits, streamed",
       [] {
         return [data = bench::ArtScreen()] {
           StreamScreenSignal(data, DefaultSpeccyName(), 16, 22050,
                              [](std::span<const uint8_t> piece) { Sink = Sink + piece.size(); });
         };
       }},
      {"read a one-screen tape",
       [] {
         return [tape = ScreenTape(bench::ArtScreen(), DefaultSpeccyName())] { Sink = Sink + TAP(tape).Count(); };
       }},
  };
}

double Microseconds(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One fresh process of this program that times case `index` once.
std::optional<double> ColdRun(std::size_t index) {
  std::string self = "/proc/self/exe", flag = "--cold", number = std::to_string(index);
  char* argv[] = {self.data(), flag.data(), number.data(), nullptr};
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  close(pipeFds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<TCase> cases = Cases();
  if (argc == 3 && std::string(argv[1]) == "--cold") {
    const auto call = cases.at(std::stoul(argv[2])).Prepare();
    std::printf("%.3f\n", Microseconds(call));
    return 0;
  }
  const int processes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  std::printf("== first call in a fresh process (cold, median of %d) beside warm calls (median of 101)\n", processes);
  std::printf("%-40s %12s %12s %8s\n", "call", "cold us", "warm us", "ratio");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<double> cold;
    for (int p = 0; p < processes; ++p)
      if (const std::optional<double> us = ColdRun(i)) cold.push_back(*us);
    if (cold.empty()) {
      std::printf("%-40s failed to run\n", cases[i].Name);
      return 1;
    }
    const auto call = cases[i].Prepare();
    call();
    std::vector<double> warm;
    for (int r = 0; r < 101; ++r) warm.push_back(Microseconds(call));
    const double c = Median(cold), w = Median(warm);
    std::printf("%-40s %12.1f %12.1f %7.1fx\n", cases[i].Name, c, w, c / w);
  }
  return 0;
}
