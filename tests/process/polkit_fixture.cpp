#include "process/polkit_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tessel::test {

namespace {

const char* const BusSocket = "/run/dbus/system_bus_socket";
const char* const BusPidFile = "/run/dbus/pid";

bool BusAnswers() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, BusSocket, sizeof address.sun_path - 1);
  const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

}  // namespace

std::string TPolkitSession::Unavailable() {
  if (geteuid() != 0) return "needs root to start a system bus and write polkit files";
  for (const char* program : {"pkexec", "dbus-daemon", "setpriv"})
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::string(program) + " is not installed";
  if (!QFileInfo::exists("/usr/lib/polkit-1/polkitd")) return "polkitd is not installed";
  return {};
}

TPolkitSession::TPolkitSession() {
  Lock = open("/tmp/tessel-spawn-polkit.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (Lock >= 0) flock(Lock, LOCK_EX);
  // Holding the lock, no other session is alive: rules left here belong to a
  // test that was killed, and would let its account through for good.
  for (const QString& name : QDir("/etc/polkit-1/rules.d").entryList({"49-tessel-test-*.rules"}, QDir::Files))
    QFile::remove("/etc/polkit-1/rules.d/" + name);
}

TPolkitSession::~TPolkitSession() {
  for (const QString& file : Files) QFile::remove(file);
  if (BusPid > 0) {
    kill(BusPid, SIGTERM);
    // The bus leaves its pid file behind, which would stop the next one.
    QFile pidFile(BusPidFile);
    if (pidFile.open(QIODevice::ReadOnly) && pidFile.readAll().trimmed().toInt() == BusPid) pidFile.remove();
  }
  if (Lock >= 0) close(Lock);
}

bool TPolkitSession::StartBus(std::string& why) {
  if (BusAnswers()) return true;
  QDir().mkpath("/run/dbus");
  QFile::remove(BusPidFile);  // left by a bus that is gone: it would stop a new one
  QProcess bus;
  bus.start("dbus-daemon", {"--system", "--fork", "--print-pid"});
  if (!bus.waitForFinished(20000) || bus.exitCode() != 0) {
    why = "no system bus here: " + bus.readAllStandardError().toStdString();
    return false;
  }
  BusPid = bus.readAllStandardOutput().trimmed().toInt();
  if (!BusAnswers()) {
    why = "the system bus does not answer on " + std::string(BusSocket);
    return false;
  }
  return true;
}

bool TPolkitSession::Install(const QString& path, const QByteArray& contents) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  Files.push_back(path);
  const bool written = file.write(contents) == contents.size();
  file.close();
  return written && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool TPolkitSession::AllowUser(const QString& userName, const QString& actionId) {
  const QString name = QStringLiteral("/etc/polkit-1/rules.d/49-tessel-test-%1.rules").arg(actionId);
  return Install(name, QStringLiteral("polkit.addRule(function(action, subject) {\n"
                                      "  if (action.id == \"%1\" && subject.user == \"%2\")\n"
                                      "    return polkit.Result.YES;\n"
                                      "});\n")
                           .arg(actionId, userName)
                           .toUtf8());
}

bool TPolkitSession::SucceedsSoonAs(uid_t uid, gid_t gid, const QStringList& command) {
  const QStringList asUser =
      QStringList{"--reuid", QString::number(uid), "--regid", QString::number(gid), "--init-groups"} + command;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (QProcess::execute("setpriv", asUser) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

}  // namespace tessel::test
