#include "process/spawn_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessel::test {

namespace {

QString Unescaped(const QString& text) {
  QString result;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
      ++i;
      result += text[i] == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : text[i];
    } else {
      result += text[i];
    }
  }
  return result;
}

void AddLine(TProbeReport& report, const QString& key, const QString& value) {
  if (key == "pid") report.Pid = value.toInt();
  if (key == "ppid") report.PPid = value.toInt();
  if (key == "uid") report.Uid = value;
  if (key == "gid") report.Gid = value;
  if (key == "groups") report.Groups = value;
  if (key == "cwd") report.Cwd = Unescaped(value);
  if (key == "arg") report.Args.append(Unescaped(value));
  if (key == "fd") report.Fds[value.section(' ', 0, 0).toInt()] = Unescaped(value.section(' ', 1));
  if (key == "env") report.Env[value.section('=', 0, 0)] = Unescaped(value.section('=', 1));
}

std::optional<TTestUser> UserNamed(const char* name) {
  const passwd* entry = getpwnam(name);
  if (!entry) return std::nullopt;
  TTestUser user{entry->pw_name, entry->pw_uid, entry->pw_gid, entry->pw_dir, {}};
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) return std::nullopt;
  groups.resize(size_t(count));
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  QStringList texts;
  for (gid_t group : groups) texts.append(QString::number(group));
  user.Groups = texts.join(',');
  return user;
}

}  // namespace

std::optional<TProbeReport> ReadProbeReport(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  TProbeReport report;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
    AddLine(report, line.section('=', 0, 0), line.section('=', 1));
  return report;
}

std::optional<TProbeReport> WaitForProbeReport(const QString& path, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    if (QFile::exists(path)) return ReadProbeReport(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::optional<QStringList> WaitForLines(const QString& path, std::chrono::milliseconds limit, qsizetype count) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
      if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
      if (lines.size() >= count) return lines;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::optional<TTestUser> TestUserNamed(const char* name) {
  if (geteuid() != 0) return std::nullopt;
  // Tests run in parallel; one of them creates the account.
  const int lock = open("/tmp/tessel-spawn-user.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) flock(lock, LOCK_EX);
  if (!getpwnam(name))
    QProcess::execute(QStringLiteral("useradd"),
                      {"--system", "--no-create-home", "--home-dir", "/nonexistent", "--gid", "nogroup", "--groups",
                       "users", "--shell", "/usr/sbin/nologin", name});
  if (lock >= 0) close(lock);
  return UserNamed(name);
}

std::optional<TTestUser> TestUser() {
  if (geteuid() != 0) return std::nullopt;
  if (auto user = TestUserNamed("tessel-spawn")) return user;
  return UserNamed("nobody");
}

void TSpawnTest::SetUp() {
  ASSERT_TRUE(Temp.isValid());
  Dir = QDir(Temp.path()).canonicalPath();
}

void TSpawnTest::TearDown() {
  for (const auto& [name, value] : SavedEnv) {
    if (value)
      qputenv(name.c_str(), *value);
    else
      qunsetenv(name.c_str());
  }
}

void TSpawnTest::SetEnv(const char* name, const QString& value) {
  if (!SavedEnv.count(name))
    SavedEnv[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
  qputenv(name, value.toUtf8());
}

void TSpawnTest::UnsetEnv(const char* name) {
  SetEnv(name, QString());
  qunsetenv(name);
}

QString TSpawnTest::WriteScript(const QString& name, const QString& body) {
  const QString path = PathOf(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(("#!/bin/sh\n" + body + "\n").toUtf8());
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther);
  return path;
}

QString TSpawnTest::WriteRecorder(const QString& name) {
  // Builtins and absolute paths only: the tests change PATH.
  const QString out = PathOf(name);
  return WriteScript(name, QStringLiteral("pwd > '%1.cwd.part' && /bin/mv '%1.cwd.part' '%1.cwd'\n"
                                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.args.part'\n"
                                          "/bin/mv '%1.args.part' '%1.args'")
                               .arg(out));
}

QString TSpawnTest::CopyProgram(const QString& program, const QString& name) {
  const QString path = PathOf(name);
  EXPECT_TRUE(QFile::copy(program, path)) << path.toStdString();
  QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  return path;
}

void TSpawnTest::GiveFolderTo(const TTestUser& user) {
  ASSERT_EQ(chown(QFile::encodeName(Dir).constData(), user.Uid, user.Gid), 0);
}

}  // namespace tessel::test
