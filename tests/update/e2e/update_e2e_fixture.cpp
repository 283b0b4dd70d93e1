#include "update/e2e/update_e2e_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <random>

#include "foundation/file_copy.h"
#include "foundation/version_block.h"
#include "update/build_constants.h"
#include "update/e2e/program_sweep_fixture.h"
#include "update/test_servers_fixture.h"
#include "update/update_version.h"

namespace tessel::test {

namespace {

// A tool that must work; its error output when it does not.
testing::AssertionResult Runs(const QString& program, const QStringList& args, int limitMs = 120000) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(program, args);
  if (!tool.waitForFinished(limitMs)) {
    tool.kill();
    tool.waitForFinished();
    return testing::AssertionFailure() << program.toStdString() << " did not finish";
  }
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
    return testing::AssertionFailure() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                                       << tool.readAll().toStdString();
  return testing::AssertionSuccess();
}

// "1.0" gives "9.9": every digit a 9, so the text keeps its length and the
// version block its size.
QString HigherVersion(QString version) {
  for (QChar& c : version)
    if (c.isDigit()) c = '9';
  return version;
}

}  // namespace

void DateBack(const QString& file, std::chrono::seconds age) {
  const timespec then{std::time(nullptr) - age.count(), 0};
  const timespec times[2] = {then, then};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0) << file.toStdString();
}

void TUpdateEndToEnd::SetUp() {
  if (std::string(TESSEL_UPDATE_TEST_KEY).empty()) GTEST_SKIP() << "this build trusts no test key (scripts/test.sh)";
  ASSERT_TRUE(Temp.isValid());
  Dir = QDir(Temp.path()).canonicalPath();
  Swept = {Dir.toStdString()};
  AdoptOrphans();
  const QString version = QString::fromUtf8(build::ProjectVersion.data(), qsizetype(build::ProjectVersion.size()));
  OldVersion = QString::fromStdString(NormalizeProductVersion(version.toStdString()));
  NewVersion = QString::fromStdString(NormalizeProductVersion(HigherVersion(version).toStdString()));
  ASSERT_GT(VersionNumber(NewVersion.toStdString()), VersionNumber(OldVersion.toStdString()))
      << "no higher version of the length of " << version.toStdString();
}

void TUpdateEndToEnd::TearDown() { EndProgramsUnder(Swept); }

void TUpdateEndToEnd::InstallBuild(const QString& prefix) {
  ASSERT_TRUE(Runs(CMAKE_COMMAND_PATH, {"--install", TESSEL_BUILD_DIR, "--prefix", PathOf(prefix)}));
  Installed = PathOf(prefix + "/bin/tessel");
  for (const QString name : {"tessel", "tessel-cli"})
    ASSERT_NO_FATAL_FAILURE(DateBack(PathOf(prefix + "/bin/" + name), std::chrono::hours(24)));
}

void TUpdateEndToEnd::StampRelease() {
  ReleaseBuild = PathOf("release-build");
  for (const char* folder : {"app", "cli", "update"}) ASSERT_TRUE(QDir().mkpath(ReleaseBuild + '/' + folder));
  // The release script reads the build's settings and uses its signer.
  ASSERT_TRUE(QFile::link(QStringLiteral(TESSEL_BUILD_DIR "/CMakeCache.txt"), ReleaseBuild + "/CMakeCache.txt"));
  ASSERT_TRUE(QFile::link(TESSEL_RELEASE_SIGN_PATH, ReleaseBuild + "/update/tessel-release-sign"));
  const QByteArray version = QByteArray(build::ProjectVersion.data(), qsizetype(build::ProjectVersion.size()));
  const QByteArray from = "ProductVersion=" + version + '\0';
  const QByteArray to = "ProductVersion=" + HigherVersion(QString::fromLatin1(version)).toLatin1() + '\0';
  for (const QString name : {"tessel", "tessel-cli"}) {
    const QString section = PathOf("version-block");
    ASSERT_TRUE(Runs("objcopy", {"-O", "binary", "--only-section=.tessel_version", BuildProgram(name), section}));
    QFile block(section);
    ASSERT_TRUE(block.open(QIODevice::ReadWrite));
    QByteArray bytes = block.readAll();
    ASSERT_EQ(bytes.count(from), 1) << "the version block of " << name.toStdString() << " holds no single "
                                    << from.data();
    bytes.replace(from, to);
    block.seek(0);
    ASSERT_EQ(block.write(bytes), bytes.size());
    block.close();
    ASSERT_TRUE(
        Runs("objcopy", {"--update-section", ".tessel_version=" + section, BuildProgram(name), NewProgram(name)}));
    ASSERT_EQ(QString::fromStdString(GetFileInfo(NewProgram(name).toStdString()).ProductVersion), NewVersion);
    QFile::remove(section);
  }
}

void TUpdateEndToEnd::MakeRelease(const QString& out) {
  ASSERT_TRUE(Runs("bash", {TESSEL_SCRIPTS "/make-release.sh", "--test-build", ReleaseBuild, TESSEL_UPDATE_TEST_KEY,
                            NewVersion, out}));
}

QString TUpdateEndToEnd::NewProgram(const QString& name) const {
  return ReleaseBuild + (name == "tessel" ? "/app/" : "/cli/") + name;
}

QString TUpdateEndToEnd::BuildProgram(const QString& name) {
  return name == "tessel" ? QStringLiteral(TESSEL_PROGRAM) : QStringLiteral(TESSEL_CLI_PROGRAM);
}

QString TUpdateEndToEnd::WriteScreen(const QString& name) const {
  const QString path = PathOf(name);
  QDir().mkpath(QFileInfo(path).path());
  // Random pixels and every attribute: a screen that is surely shown.
  std::mt19937 random(6912);
  QByteArray screen(6912, '\0');
  for (char& byte : screen) byte = char(random());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(screen);
  return path;
}

QProcessEnvironment TUpdateEndToEnd::ProgramEnvironment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* folder : {"home", "run", "developer"}) QDir().mkpath(PathOf(folder));
  // The update's own folders must be private to the user.
  QFile::setPermissions(PathOf("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  env.insert("HOME", PathOf("home"));
  env.insert("XDG_CONFIG_HOME", PathOf("home/.config"));
  env.insert("XDG_CACHE_HOME", PathOf("home/.cache"));
  env.insert("XDG_RUNTIME_DIR", PathOf("run"));
  env.insert("TESSEL_DEVELOPER_FOLDER", PathOf("developer"));
  env.insert("no_proxy", "127.0.0.1,localhost");
  for (const char* name : {"TESSEL_UPDATE_SERVER", "TESSEL_UPDATE_CA_FILE", "TESSEL_START_MINIMIZED"}) env.remove(name);
  return env;
}

void TUpdateEndToEnd::StartAsUser(QProcess& process, const TTestUser& user, const QString& runtime,
                                  const QStringList& command) {
  QProcessEnvironment env;
  env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
  env.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("HOME", PathOf("user/home"));
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("TESSEL_DEVELOPER_FOLDER", PathOf("user/developer"));
  env.insert("no_proxy", "127.0.0.1,localhost");
  TNginxServer& nginx = NginxServer();
  // The server's CA lies in a folder of root's.
  QFile::remove(PathOf("user/ca.pem"));
  QFile::copy(QString::fromStdString(nginx.CAFile()), PathOf("user/ca.pem"));
  QFile::setPermissions(PathOf("user/ca.pem"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  env.insert("TESSEL_UPDATE_SERVER", QString::fromStdString(nginx.Url("")));
  env.insert("TESSEL_UPDATE_CA_FILE", PathOf("user/ca.pem"));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setWorkingDirectory(PathOf("user/home"));
  process.start("setpriv", QStringList{"--reuid", QString::number(user.Uid), "--regid", QString::number(user.Gid),
                                       "--init-groups"} +
                               command);
  ASSERT_TRUE(process.waitForStarted(10000));
}

testing::AssertionResult HasLinesInOrder(const QStringList& lines, const QStringList& expected) {
  qsizetype at = 0;
  for (const QString& text : expected) {
    while (at < lines.size() && !lines[at].startsWith(text)) ++at;
    if (at == lines.size())
      return testing::AssertionFailure() << "no line \"" << text.toStdString() << "\" in its place; the log:\n"
                                         << lines.join('\n').toStdString();
    ++at;
  }
  return testing::AssertionSuccess();
}

bool SameBytes(const QString& a, const QString& b) {
  try {
    return SameFileContent(a.toStdString(), b.toStdString());
  } catch (...) {
    return false;
  }
}

TFileOwner OwnerOf(const QString& file) {
  struct stat info {};
  if (::lstat(QFile::encodeName(file).constData(), &info) != 0) return {unsigned(-1), 0};
  return {info.st_uid, info.st_mode & 07777};
}

QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace tessel::test
