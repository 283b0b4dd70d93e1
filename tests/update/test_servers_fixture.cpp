#include "update/test_servers_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tessel::test {

namespace {

// Helpers make a CA and start up; a loaded machine may take a while.
constexpr int ReadyTimeoutMs = 60000;

std::string ReadReadyLine(int fd) {
  std::string line;
  char c = 0;
  while (true) {
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, ReadyTimeoutMs) <= 0) throw std::runtime_error("a test server did not get ready");
    const ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) throw std::runtime_error("a test server ended before it was ready");
    if (c == '\n') return line;
    line += c;
  }
}

std::map<std::string, std::string> ParseValues(const std::string& line) {
  std::map<std::string, std::string> values;
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    if (equals != std::string::npos) values[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return values;
}

// A proxy named in the environment must not stand between the tests and
// their servers.
void BypassProxies() { setenv("no_proxy", "127.0.0.1,localhost", 1); }

}  // namespace

TServerProcess::TServerProcess(const std::vector<std::string>& command) {
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const int error = posix_spawnp(&vPid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);
  ::close(output[1]);
  vInput = input[1];
  if (error != 0) {
    ::close(output[0]);
    throw std::runtime_error("cannot start " + command[0]);
  }
  try {
    vValues = ParseValues(ReadReadyLine(output[0]));
  } catch (...) {
    ::close(output[0]);
    Stop();
    throw;
  }
  ::close(output[0]);
}

TServerProcess::~TServerProcess() { Stop(); }

void TServerProcess::Stop() {
  if (vInput >= 0) ::close(vInput);
  vInput = -1;
  if (vPid <= 0) return;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(vPid, nullptr, WNOHANG) == vPid) {
      vPid = -1;
      return;
    }
    usleep(50000);
  }
  kill(-vPid, SIGKILL);
  waitpid(vPid, nullptr, 0);
  vPid = -1;
}

const std::string& TServerProcess::Value(const std::string& key) const {
  const auto found = vValues.find(key);
  if (found == vValues.end()) throw std::runtime_error("a test server did not report " + key);
  return found->second;
}

TNginxServer::TNginxServer()
    : Process(std::make_unique<TServerProcess>(std::vector<std::string>{
          "bash", TESSEL_TEST_TOOLS "/with-nginx.sh", Root.Path(), "sh", "-c",
          "echo port=$TESSEL_TEST_HTTPS_PORT ca_file=$TESSEL_TEST_CA_FILE; exec cat >/dev/null"})) {}

std::string TNginxServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + Process->Value("port") + "/" + path;
}

TFaultServer::TFaultServer()
    : Process(std::make_unique<TServerProcess>(
          std::vector<std::string>{"python3", TESSEL_TEST_TOOLS "/fault-server.py", Work.Path()})) {}

std::string TFaultServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + Process->Value("port") + "/" + path;
}

std::string TFaultServer::OtherNameUrl(const std::string& path) const {
  return "https://127.0.0.1:" + Process->Value("other_name_port") + "/" + path;
}

std::string TFaultServer::SilentUrl(const std::string& path) const {
  return "https://127.0.0.1:" + Process->Value("silent_port") + "/" + path;
}

TNginxServer& NginxServer() {
  BypassProxies();
  static TNginxServer server;
  return server;
}

TFaultServer& FaultServer() {
  BypassProxies();
  static TFaultServer server;
  return server;
}

}  // namespace tessel::test
