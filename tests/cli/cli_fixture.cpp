#include "cli/cli_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tape/tape_builder_fixture.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

// The built program as another user can start it. A checkout in a private
// (0700) folder, such as root's home, hides the build from every other user:
// for them a copy goes into a folder of its own that anyone can enter, made
// once per test process and removed when it ends.
class TReachableProgram {
 public:
  TReachableProgram() {
    std::string pattern = (fs::temp_directory_path() / "tessel-cli-program-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    vFolder = pattern;
    std::error_code error;
    fs::permissions(vFolder, fs::perms(0755), error);
    const fs::path copy = vFolder / "tessel-cli";
    if (!error && fs::copy_file(TESSEL_CLI_PATH, copy, error) && !error)
      fs::permissions(copy, fs::perms(0755), error);
    if (!error) vPath = copy.string();
  }
  ~TReachableProgram() {
    std::error_code ignored;
    if (!vFolder.empty() && ::getpid() == vOwner) fs::remove_all(vFolder, ignored);
  }
  const std::string& Path() const { return vPath; }

 private:
  fs::path vFolder;
  std::string vPath;
  pid_t vOwner = ::getpid();
};

// The program a child runs: the build's own, or for another user its copy.
const std::string& ProgramFor(const TRunEnvironment& environment) {
  static const std::string built = TESSEL_CLI_PATH;
  if (!environment.User || *environment.User == ::geteuid()) return built;
  static const TReachableProgram reachable;
  return reachable.Path().empty() ? built : reachable.Path();
}

[[noreturn]] void ExecChild(const std::filesystem::path& folder, const std::vector<std::string>& args,
                            const TRunEnvironment& environment, const std::string& program, int outFd,
                            int errFd) {
  dup2(outFd, 1);
  if (environment.StandardOutput) {
    int fd = open(environment.StandardOutput->c_str(), O_WRONLY | (environment.AppendToStandardOutput ? O_APPEND : 0));
    if (fd < 0) _exit(126);
    dup2(fd, 1);
  }
  dup2(errFd, 2);
  if (chdir(folder.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : environment.Variables) setenv(name.c_str(), value.c_str(), 1);
  if (environment.FileSizeLimit) {
    rlimit limit{rlim_t(*environment.FileSizeLimit), rlim_t(*environment.FileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);  // so a write past the limit fails with EFBIG instead of killing
  }
  if (environment.User && *environment.User != geteuid() &&
      (setgroups(0, nullptr) != 0 || setgid(*environment.User) != 0 || setuid(*environment.User) != 0))
    _exit(126);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Reads both pipes together, so a child that fills one of them never blocks.
void Drain(int outFd, int errFd, TRunResult& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.Out, &result.Err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, std::size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

TRunResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const TRunEnvironment& environment) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Made before the fork: the child only execs.
  const std::string& program = ProgramFor(environment);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ExecChild(folder, args, environment, program, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  TRunResult result;
  Drain(out[0], err[0], result);
  int status = 0;
  waitpid(pid, &status, 0);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Bytes TapBlock(uint8_t flag, const Bytes& data) { return TTapeBuilder().Block(flag, data).Bytes; }

Bytes Header(uint8_t type, std::string_view name, uint16_t length, uint16_t p1, uint16_t p2) {
  return HeaderData(type, name, length, p1, p2);
}

Bytes CodeHeader(std::string_view name) { return Header(3, name, 6912, 16384); }

Bytes PatternScreen(uint32_t seed, bool flash) {
  Bytes s(6912);
  uint32_t x = seed * 2654435761u + 12345;
  for (std::size_t i = 0; i < 6144; ++i) {
    x = x * 1103515245u + 12345;
    // Dense cells and sparse cells both, so the optimisers have something to flip.
    s[i] = uint8_t((x >> 16) & ((i / 32) % 3 == 0 ? 0xFF : 0x11));
  }
  for (std::size_t i = 6144; i < 6912; ++i) {
    x = x * 1103515245u + 12345;
    uint8_t attribute = uint8_t((x >> 16) & 0x7F);
    if (flash && i % 5 == 0) attribute = uint8_t(0x80 | 0x0A);  // FLASH, paper 1, ink 2
    s[i] = attribute;
  }
  return s;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void TCliTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessel-cli-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  Dir = pattern;
}

void TCliTest::TearDown() { std::filesystem::remove_all(Dir); }

void TCliTest::Write(const std::string& name, const Bytes& bytes) const {
  std::ofstream f(Path(name), std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(f.good());
}

Bytes TCliTest::Read(const std::string& name) const {
  std::ifstream f(Path(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

bool TCliTest::Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

std::vector<std::string> TCliTest::Listing() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tessel::test
