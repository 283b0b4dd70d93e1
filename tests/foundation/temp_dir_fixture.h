#pragma once
// A fresh folder per test, removed afterwards, and helpers for real files in it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel::test {

class TTempDir {
 public:
  explicit TTempDir(const std::string& parent = "/tmp") {
    std::string pattern = parent + "/tessel-foundation-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + parent);
    vPath = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(vPath, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const { return vPath; }
  std::string operator/(const std::string& name) const { return vPath + "/" + name; }

 private:
  std::string vPath;
};

inline void WriteFile(const std::string& name, const std::string& contents) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + name);
}

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& contents) {
  WriteFile(name, std::string(contents.begin(), contents.end()));
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, sorted.
inline std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Sets an environment variable for the life of the guard (unset when Value is nullopt).
class TEnvGuard {
 public:
  TEnvGuard(std::string name, const std::optional<std::string>& value) : vName(std::move(name)) {
    if (const char* old = std::getenv(vName.c_str())) vOld = old;
    if (value)
      setenv(vName.c_str(), value->c_str(), 1);
    else
      unsetenv(vName.c_str());
  }
  ~TEnvGuard() {
    if (vOld)
      setenv(vName.c_str(), vOld->c_str(), 1);
    else
      unsetenv(vName.c_str());
  }
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

 private:
  std::string vName;
  std::optional<std::string> vOld;
};

// A time zone for the life of the guard; localtime_r reads TZ only after tzset.
class TTimeZoneGuard {
 public:
  explicit TTimeZoneGuard(const std::string& zone) : vEnv(std::make_unique<TEnvGuard>("TZ", zone)) { tzset(); }
  ~TTimeZoneGuard() {
    vEnv.reset();
    tzset();
  }
  TTimeZoneGuard(const TTimeZoneGuard&) = delete;
  TTimeZoneGuard& operator=(const TTimeZoneGuard&) = delete;

 private:
  std::unique_ptr<TEnvGuard> vEnv;
};

// Runs Body in a forked child and returns its exit code (128 + signal when it
// was killed). For process-wide state (caches, resource limits) that a test
// must not leave behind.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// RunInChild with the child's files unable to grow past Limit bytes: a write
// beyond fails with EFBIG (SIGXFSZ, which would kill the child, is ignored),
// which is what a full disk looks like to the writer.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  return RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    return body();
  });
}

// Runs Body in a forked child and returns the text it produced, or "exception: "
// and the message of what escaped it.
inline std::string TextFromChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    const ssize_t ignored = write(fds[1], text.data(), text.size());
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return text;
}

}  // namespace tessel::test
