#pragma once
// Real pkexec for tests: a system D-Bus (started here when none answers; it
// starts polkitd on demand) and polkit files (rules, actions) that last as
// long as the session. The bus, the rules and the actions are the machine's,
// so one session at a time runs, across every test program. Needs root,
// pkexec, dbus-daemon, setpriv and polkitd.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <string>
#include <vector>

namespace tessel::test {

class TPolkitSession {
 public:
  // Why polkit cannot run here (not root, a program missing), or empty.
  static std::string Unavailable();

  // Waits for every other session to end.
  TPolkitSession();
  // Removes its files, stops a bus it started, and lets the next session run.
  ~TPolkitSession();
  TPolkitSession(const TPolkitSession&) = delete;
  TPolkitSession& operator=(const TPolkitSession&) = delete;

  // Starts a system bus unless one answers; false with the reason.
  bool StartBus(std::string& why);
  // Writes a file that polkitd reads, readable by polkitd's own user.
  bool Install(const QString& path, const QByteArray& contents);
  // A rule that answers yes for the user and the action, without a password.
  bool AllowUser(const QString& userName, const QString& actionId);

  // Runs the command as the user until it succeeds, for up to 20 s: polkitd
  // reads new files when it gets to them.
  static bool SucceedsSoonAs(uid_t uid, gid_t gid, const QStringList& command);

 private:
  int Lock = -1;
  pid_t BusPid = 0;
  std::vector<QString> Files;
};

}  // namespace tessel::test
