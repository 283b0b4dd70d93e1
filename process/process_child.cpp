#include "process/process_child.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessel {

namespace {

[[noreturn]] void Fail(const TChildPlan& plan) {
  const int error = errno;
  [[maybe_unused]] ssize_t written = write(plan.ErrorFd, &error, sizeof error);
  _exit(127);
}

// Handlers are reset by exec anyway, but an ignored SIGPIPE or SIGCHLD and a
// blocked mask would be passed on; and a holder that never execs must not run
// the caller's handlers.
void ResetSignals() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &fallback, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool Redirect(int from, int to) {
  if (from != to) return dup2(from, to) >= 0;
  // dup2 onto itself keeps the close-on-exec flag.
  return fcntl(to, F_SETFD, 0) == 0;
}

bool SetUpStdio(const TChildPlan& plan) {
  if (plan.OutputFd >= 0) return Redirect(plan.NullFd, 0) && Redirect(plan.OutputFd, 1) && Redirect(plan.OutputFd, 2);
  if (plan.QuietStdio) return Redirect(plan.NullFd, 0) && Redirect(plan.NullFd, 1) && Redirect(plan.NullFd, 2);
  return true;
}

// Every id, real, effective and saved, and the groups; then a check that the
// way back to root is closed.
bool BecomeUser(const TLaunchCredentials& user) {
  if (setgroups(user.Groups.size(), user.Groups.data()) != 0) return false;
  if (setresgid(user.Gid, user.Gid, user.Gid) != 0) return false;
  if (setresuid(user.Uid, user.Uid, user.Uid) != 0) return false;
  uid_t r, e, s;
  gid_t rg, eg, sg;
  getresuid(&r, &e, &s);
  getresgid(&rg, &eg, &sg);
  const bool exact =
      r == user.Uid && e == user.Uid && s == user.Uid && rg == user.Gid && eg == user.Gid && sg == user.Gid;
  if (!exact || (user.Uid != 0 && setresuid(0, 0, 0) == 0)) {
    errno = EPERM;
    return false;
  }
  return true;
}

void CloseAbove2(const TChildPlan& plan, unsigned flags) {
  if (close_range(3, ~0U, flags) == 0) return;
  for (int fd = 3; fd < plan.MaxFd; ++fd) {
    if (flags)
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    else
      close(fd);
  }
}

[[noreturn]] void ExecProgram(const TChildPlan& plan, bool newSession) {
  ResetSignals();
  if (newSession && setsid() < 0) Fail(plan);
  if (!SetUpStdio(plan)) Fail(plan);
  if (plan.User && !BecomeUser(*plan.User)) Fail(plan);
  // After the change of user, so that the folder is entered with the user's rights.
  if (plan.Directory && chdir(plan.Directory) != 0) Fail(plan);
  // Close-on-exec rather than close: the error pipe must stay until the exec.
  CloseAbove2(plan, CLOSE_RANGE_CLOEXEC);
  execve(plan.Program, plan.Argv.data(), plan.Envp.data());
  Fail(plan);
}

[[noreturn]] void Detach(const TChildPlan& plan) {
  ResetSignals();
  if (plan.NewSession && setsid() < 0) Fail(plan);
  const pid_t grandchild = fork();
  if (grandchild < 0) Fail(plan);
  if (grandchild == 0) ExecProgram(plan, false);
  _exit(0);
}

[[noreturn]] void Hold(const TChildPlan& plan) {
  const pid_t program = fork();
  if (program < 0) Fail(plan);
  if (program == 0) ExecProgram(plan, false);
  // The holder keeps nothing of the caller's open, the error pipe included.
  Redirect(plan.NullFd, 0);
  Redirect(plan.NullFd, 1);
  Redirect(plan.NullFd, 2);
  CloseAbove2(plan, 0);
  int status = 0;
  while (waitpid(program, &status, 0) < 0)
    if (errno != EINTR) _exit(127);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

[[noreturn]] void DetachHeld(const TChildPlan& plan) {
  ResetSignals();
  if (plan.NewSession && setsid() < 0) Fail(plan);
  const pid_t holder = fork();
  if (holder < 0) Fail(plan);
  if (holder == 0) Hold(plan);
  _exit(0);
}

}  // namespace

void RunChild(const TChildPlan& plan, TLaunchMode mode) {
  switch (mode) {
    case TLaunchMode::Child:
      ExecProgram(plan, plan.NewSession);
    case TLaunchMode::Detached:
      Detach(plan);
    case TLaunchMode::Held:
      DetachHeld(plan);
    case TLaunchMode::HeldChild:
      ResetSignals();
      Hold(plan);
  }
  _exit(127);
}

}  // namespace tessel
