#include "update/e2e/program_sweep_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace tessel::test {

namespace {

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid > 0 && *end == '\0') pids.push_back(pid_t(pid));
  }
  closedir(proc);
  return pids;
}

// A file of /proc/PID, empty once the process is gone. Not through a
// stream: libstdc++'s throws when a read fails, and reading the files of a
// process that has just ended fails with ESRCH.
std::string ProcessFile(pid_t pid, const char* name) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(fd);
  return n < 0 ? std::string() : text;
}

// The state letter and parent of a process from /proc/PID/stat; the name in
// parentheses may hold blanks, so the fields are read after its last ")".
bool StateOf(pid_t pid, char& state, pid_t& parent) {
  const std::string text = ProcessFile(pid, "stat");
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  long ppid = 0;
  fields >> state >> ppid;
  parent = pid_t(ppid);
  return bool(fields);
}

void ReapEndedChildren(const std::vector<pid_t>& watched) {
  for (pid_t pid : AllProcesses()) {
    char state = 0;
    pid_t parent = 0;
    if (StateOf(pid, state, parent) && parent == getpid() && state == 'Z' &&
        std::find(watched.begin(), watched.end(), pid) == watched.end())
      waitpid(pid, nullptr, WNOHANG);
  }
}

}  // namespace

void AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::string ProgramOf(pid_t pid) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target.data(), target.size());
  if (n <= 0) return {};
  target.resize(size_t(n));
  const std::string deleted = " (deleted)";
  if (target.size() > deleted.size() && target.ends_with(deleted)) target.resize(target.size() - deleted.size());
  return target;
}

long UserOf(pid_t pid) {
  std::istringstream status(ProcessFile(pid, "status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Uid:")) return std::strtol(line.c_str() + 4, nullptr, 10);
  return -1;
}

std::vector<pid_t> ProgramsUnder(const std::vector<std::string>& folders) {
  std::vector<pid_t> found;
  for (pid_t pid : AllProcesses()) {
    const std::string program = ProgramOf(pid);
    for (const std::string& folder : folders)
      if (!folder.empty() && program.starts_with(folder + '/')) {
        found.push_back(pid);
        break;
      }
  }
  return found;
}

bool WaitUntilNoProgramUnder(const std::vector<std::string>& folders, std::chrono::milliseconds limit,
                             const std::vector<pid_t>& watched) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ProgramsUnder(folders).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ReapEndedChildren(watched);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ReapEndedChildren(watched);
  return true;
}

void EndProgramsUnder(const std::vector<std::string>& folders, const std::vector<pid_t>& watched) {
  // A program may start the next one while it is being killed: sweep until
  // none is left.
  for (int round = 0; round < 50; ++round) {
    const std::vector<pid_t> running = ProgramsUnder(folders);
    if (running.empty()) break;
    for (pid_t pid : running) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ReapEndedChildren(watched);
  }
  ReapEndedChildren(watched);
}

}  // namespace tessel::test
