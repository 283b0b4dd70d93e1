// A program for the launcher's tests to start: it reports how it was started
// (arguments, ids, groups, folder, open descriptors, environment), one item a
// line, into the file named by SPAWN_PROBE_OUT or else by its first argument.
// The report appears whole, by a rename. With SPAWN_PROBE_AWAIT the probe
// reports only once that file exists (30 s at most), so a test decides when;
// SPAWN_PROBE_LINGER_MS waits that long after the report.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string Escaped(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\\')
      result += "\\\\";
    else if (c == '\n')
      result += "\\n";
    else
      result += c;
  }
  return result;
}

std::string LinkOf(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string("?") : std::string(target, size_t(n));
}

void AddDescriptors(std::vector<std::string>& lines) {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::stoi(name) == dirfd(folder)) continue;
    lines.push_back("fd=" + name + " " + Escaped(LinkOf("/proc/self/fd/" + name)));
  }
  closedir(folder);
}

void AddIds(std::vector<std::string>& lines) {
  lines.push_back("pid=" + std::to_string(getpid()));
  lines.push_back("ppid=" + std::to_string(getppid()));
  lines.push_back("uid=" + std::to_string(getuid()) + " " + std::to_string(geteuid()));
  lines.push_back("gid=" + std::to_string(getgid()) + " " + std::to_string(getegid()));
  std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
  groups.resize(size_t(std::max(getgroups(int(groups.size()), groups.data()), 0)));
  std::sort(groups.begin(), groups.end());
  std::string text;
  for (gid_t group : groups) text += (text.empty() ? "" : ",") + std::to_string(group);
  lines.push_back("groups=" + text);
  char cwd[4096];
  lines.push_back("cwd=" + Escaped(getcwd(cwd, sizeof cwd) ? cwd : "?"));
}

void Sleep(const char* variable) {
  if (const char* ms = std::getenv(variable)) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
}

void Await(const char* variable) {
  const char* file = std::getenv(variable);
  for (int i = 0; file && i < 3000 && access(file, F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int main(int argc, char** argv) {
  Await("SPAWN_PROBE_AWAIT");
  const char* out = std::getenv("SPAWN_PROBE_OUT");
  if (!out && argc > 1) out = argv[1];
  if (!out) return 2;
  std::vector<std::string> lines;
  AddIds(lines);
  AddDescriptors(lines);
  for (int i = 1; i < argc; ++i) lines.push_back("arg=" + Escaped(argv[i]));
  for (char** entry = environ; *entry; ++entry) lines.push_back("env=" + Escaped(*entry));

  const std::string temporary = std::string(out) + ".part";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) return 3;
  for (const std::string& line : lines) std::fprintf(file, "%s\n", line.c_str());
  if (std::fclose(file) != 0 || std::rename(temporary.c_str(), out) != 0) return 4;
  Sleep("SPAWN_PROBE_LINGER_MS");
  return 0;
}
