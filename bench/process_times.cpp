// Whole-process times of several commands, run interleaved so that a change
// in the machine's load falls on all of them alike: round after round, each
// command once, in an order that rotates. For every command it prints the
// median wall time (spawn to exit) and the median CPU time (user + system) of
// the child, in milliseconds.
//
//   tessel_process_times ROUNDS 'label=command arg...' ...
//
// Arguments of a command are split at spaces (no quoting). Output and errors
// of the commands go to /dev/null; a command that fails stops the run, unless
// its label ends in '!' ('label!=command'): its failure is what is timed.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TCommand {
  std::string Label;
  std::vector<std::string> Args;
  std::vector<double> Wall, Cpu;
  bool MayFail = false;
};

TCommand Parse(const std::string& text) {
  TCommand command;
  const std::size_t eq = text.find('=');
  command.Label = eq == std::string::npos ? text : text.substr(0, eq);
  if (!command.Label.empty() && command.Label.back() == '!') {
    command.MayFail = true;
    command.Label.pop_back();
  }
  std::istringstream words(eq == std::string::npos ? text : text.substr(eq + 1));
  for (std::string word; words >> word;) command.Args.push_back(word);
  return command;
}

double Ms(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool RunOnce(TCommand& command, bool keep) {
  std::vector<char*> argv;
  for (std::string& a : command.Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    std::fprintf(stderr, "%s: cannot start: %s\n", command.Label.c_str(), std::strerror(error));
    return false;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !command.MayFail)) {
    std::fprintf(stderr, "%s: failed (status %d)\n", command.Label.c_str(), status);
    return false;
  }
  if (keep) {
    command.Wall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    command.Cpu.push_back(Ms(usage.ru_utime) + Ms(usage.ru_stime));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROUNDS 'label=command arg...' ...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<TCommand> commands;
  for (int i = 2; i < argc; ++i) commands.push_back(Parse(argv[i]));
  const int warmup = 3;
  for (int round = 0; round < warmup + rounds; ++round) {
    for (std::size_t k = 0; k < commands.size(); ++k) {
      TCommand& command = commands[(k + std::size_t(round)) % commands.size()];
      if (!RunOnce(command, round >= warmup)) return 1;
    }
  }
  std::printf("%-24s %12s %12s %12s\n", "command", "wall ms", "cpu ms", "min wall ms");
  for (const TCommand& c : commands)
    std::printf("%-24s %12.3f %12.3f %12.3f\n", c.Label.c_str(), Median(c.Wall), Median(c.Cpu),
                *std::min_element(c.Wall.begin(), c.Wall.end()));
  return 0;
}
