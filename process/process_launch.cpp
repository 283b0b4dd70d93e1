#include "process/process_launch.h"

#include "process/process_child.h"
#include "process/process_wait.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel {

namespace {

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool HoldsNul(const TLaunchRequest& request) {
  return HoldsNul(request.Program) || HoldsNul(request.Directory) ||
         std::ranges::any_of(request.Arguments, [](const std::string& a) { return HoldsNul(a); }) ||
         std::ranges::any_of(request.Environment.Entries(), [](const std::string& e) { return HoldsNul(e); });
}

std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (const std::string& text : texts) result.push_back(const_cast<char*>(text.c_str()));
  result.push_back(nullptr);
  return result;
}

// The child puts /dev/null or a pipe on 0, 1 and 2; a descriptor it still
// needs must not sit there (it does when the caller had closed its stdio).
TFileHandle AboveStdio(TFileHandle handle) {
  if (!handle || handle.Fd() > 2) return handle;
  return TFileHandle(fcntl(handle.Fd(), F_DUPFD_CLOEXEC, 3));
}

int OpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// 0 when the write end closed without a word: the exec went through.
int ReadChildError(int fd) {
  int error = 0;
  for (;;) {
    const ssize_t n = read(fd, &error, sizeof error);
    if (n == ssize_t(sizeof error)) return error;
    if (n >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

struct TPipe {
  TFileHandle Read;
  TFileHandle Write;
};

int OpenPipe(TPipe& pipe) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  pipe.Read = AboveStdio(TFileHandle(fds[0]));
  pipe.Write = AboveStdio(TFileHandle(fds[1]));
  return pipe.Read && pipe.Write ? 0 : errno;
}

TChildPlan PlanFor(const TLaunchRequest& request, int nullFd, int errorFd) {
  TChildPlan plan;
  plan.Program = request.Program.c_str();
  plan.Argv = PointersTo(request.Arguments);
  plan.Envp = PointersTo(request.Environment.Entries());
  plan.Directory = request.Directory.empty() ? nullptr : request.Directory.c_str();
  plan.User = request.User ? &*request.User : nullptr;
  plan.QuietStdio = request.QuietStdio;
  plan.OutputFd = request.OutputFd;
  plan.NullFd = nullFd;
  plan.ErrorFd = errorFd;
  plan.NewSession = request.NewSession;
  plan.MaxFd = OpenFileLimit();
  return plan;
}

}  // namespace

TLaunched Launch(const TLaunchRequest& request, TLaunchMode mode) {
  TLaunched result;
  if (HoldsNul(request) || request.Arguments.empty()) {
    result.Error = EINVAL;
    return result;
  }
  TPipe errors;
  if ((result.Error = OpenPipe(errors)) != 0) return result;
  TFileHandle null = AboveStdio(TFileHandle(open("/dev/null", O_RDWR | O_CLOEXEC)));
  if (!null) {
    result.Error = errno;
    return result;
  }
  const TChildPlan plan = PlanFor(request, null.Fd(), errors.Write.Fd());
  const pid_t pid = fork();
  if (pid < 0) {
    result.Error = errno;
    return result;
  }
  if (pid == 0) RunChild(plan, mode);
  errors.Write.Close();
  result.Error = ReadChildError(errors.Read.Fd());
  const bool child = mode == TLaunchMode::Child || mode == TLaunchMode::HeldChild;
  if (!child || result.Error != 0) {
    Reap(pid);
    return result;
  }
  result.Pid = pid;
  // The child cannot be reaped by anyone else before we wait, so the pid
  // still names it here.
  result.PidFd = TFileHandle(OpenPidFd(pid));
  return result;
}

}  // namespace tessel
