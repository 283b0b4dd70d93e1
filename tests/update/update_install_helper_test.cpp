// The install helper, root's one job for the self-update: it installs only a
// download signed by the trusted signer as a newer version, taken from the
// invoking user's own folder without following a link or opening anything
// but a regular file, and it leaves each program file old or new, whole.
// These tests need root (CI runs as root) and skip elsewhere.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "update/release_signature.h"
#include "update/release_signer.h"
#include "update/update_config.h"
#include "update/update_fixture.h"
#include "update/update_handover.h"
#include "update/update_install_helper.h"
#include "update/zip_builder_fixture.h"

namespace tessel::test {
namespace {

using namespace std::chrono_literals;

const std::string OldCli = "old cli";

// A release signed as Version: the new program (the probe) and a new cli.
std::string SignedRelease(const std::string& version, const std::string& cli, const std::string& folder) {
  const std::string zip = folder + "/release.zip";
  MakeZip(zip, {{"tessel", FileText(ProbePath.toStdString()), 0100755}, {"tessel-cli", cli, 0100755}});
  const std::string content = FileText(zip);
  const auto trailer = SignRelease(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
                                   version, TESSEL_UPDATE_TEST_KEY);
  return content + std::string(trailer.begin(), trailer.end());
}

void Own(const QString& path, const TTestUser& user, mode_t mode) {
  ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user.Uid, user.Gid), 0) << path.toStdString();
  if (mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
  }
}

class InstallHelper : public TUpdateTest {
 protected:
  void SetUp() override {
    TUpdateTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    if (std::string(TESSEL_UPDATE_TEST_KEY).empty()) GTEST_SKIP() << "this build trusts no test key";
    auto user = TestUser();
    ASSERT_TRUE(user) << "no unprivileged user";
    User = *user;
    // The installation: root's, with a program of version 1.00.
    ASSERT_TRUE(QDir().mkpath(PathOf("app")));
    ASSERT_TRUE(QFile::copy(VERSION_PROBE_PATH, PathOf("app/tessel")));
    Write("app/tessel-cli", OldCli, 0755);
    OldProgram = Read("app/tessel");
    // The user's hand-over folder, as the user's program makes it.
    ASSERT_TRUE(QDir().mkpath(PathOf("user/AutoUpdate")));
    Own(PathOf("user"), User, 0700);
    Own(PathOf("user/AutoUpdate"), User, 0700);
  }

  QString Release() const { return QString::fromStdString(HandOverReleaseFile(Std("user"))); }
  void PutRelease(const std::string& bytes) {
    QFile::remove(Release());
    std::ofstream(Release().toStdString(), std::ios::binary) << bytes;
    Own(Release(), User, 0600);
  }

  TInstallRequest Request() const {
    TInstallRequest request;
    request.User = User.Uid;
    request.HandOverBase = Std("user");
    request.InstallFolder = Std("app") + "/";
    request.TrustedKey = TrustedUpdateKey();
    return request;
  }

  void ExpectNothingInstalled(const TInstallOutcome& outcome) {
    EXPECT_FALSE(outcome.Installed);
    EXPECT_NE(outcome.Why, "");
    EXPECT_EQ(Read("app/tessel"), OldProgram);
    EXPECT_EQ(Read("app/tessel-cli"), OldCli);
    EXPECT_EQ(QDir(PathOf("app")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"tessel", "tessel-cli"}))
        << "a working folder was left behind";
  }

  TTestUser User;
  std::string OldProgram;
};

TEST_F(InstallHelper, InstallsANewerSignedReleaseAsRootsOwnFiles) {
  PutRelease(SignedRelease("1.01", "new and longer cli", Std("")));
  TInstallRequest request = Request();
  request.ExpectedVersion = "1.01";
  const TInstallOutcome outcome = InstallRelease(request);
  ASSERT_TRUE(outcome.Installed) << outcome.Why;
  EXPECT_EQ(outcome.Version, "1.01");
  EXPECT_EQ(Read("app/tessel"), FileText(ProbePath.toStdString()));
  EXPECT_EQ(Read("app/tessel-cli"), "new and longer cli");
  for (const char* name : {"app/tessel", "app/tessel-cli"}) {
    struct stat info {};
    ASSERT_EQ(::stat(Std(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << name;
    EXPECT_EQ(info.st_mode & 07777, 0755u) << name;
  }
  EXPECT_EQ(QDir(PathOf("app")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"tessel", "tessel-cli"}));
}

// The signature covers the version: no genuine release of an older or the
// same version, and none other than the one the user was asked about, goes in.
TEST_F(InstallHelper, RefusesReleasesThatAreNotNewerOrNotTheOneAskedAbout) {
  struct TCase {
    const char* Version;
    const char* Expected;
    const char* Why;
  };
  const TCase cases[] = {
      {"0.99", "", "not newer than the installed 1.00"},
      {"1.00", "", "not newer than the installed 1.00"},
      {"1.0", "", "not newer than the installed 1.00"},
      {"1.02", "1.03", "not 1.03"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    PutRelease(SignedRelease(c.Version, "new cli", Std("")));
    TInstallRequest request = Request();
    request.ExpectedVersion = c.Expected;
    const TInstallOutcome outcome = InstallRelease(request);
    ExpectNothingInstalled(outcome);
    EXPECT_NE(outcome.Why.find(c.Why), std::string::npos) << outcome.Why;
  }
}

TEST_F(InstallHelper, RefusesTamperedForeignAndOldFormatReleases) {
  const std::string good = SignedRelease("1.01", "new cli", Std(""));
  std::string flipped = good;
  flipped[200] = char(flipped[200] ^ 0x20);
  // Format 1 signed the bytes alone; its trailer is the magic, 1 and a signature.
  std::string oldFormat = good.substr(0, good.size() - ReleaseTrailerSize) + "TESSIG\r\n\x01" + good.substr(good.size() - 64);
  for (const std::string& release : {flipped, oldFormat, good.substr(0, good.size() - ReleaseTrailerSize)}) {
    PutRelease(release);
    const TInstallOutcome outcome = InstallRelease(Request());
    ExpectNothingInstalled(outcome);
    EXPECT_NE(outcome.Why.find("signature"), std::string::npos) << outcome.Why;
  }
}

// What the user can put where the download should be: nothing of it is
// opened in a way that blocks or acts, and nothing is installed.
TEST_F(InstallHelper, RefusesWhatIsNoRegularFileOfTheUsersAtOnce) {
  const std::string good = SignedRelease("1.01", "new cli", Std(""));
  std::ofstream(Std("elsewhere.release"), std::ios::binary) << good;
  Own(PathOf("elsewhere.release"), User, 0600);
  const std::string release = Release().toStdString();
  struct TCase {
    const char* What;
    std::function<void()> Make;
  };
  const TCase cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0); }},
      {"a link", [&] { ASSERT_EQ(::symlink(Std("elsewhere.release").c_str(), release.c_str()), 0); }},
      {"a folder", [&] { ASSERT_EQ(::mkdir(release.c_str(), 0700), 0); }},
      {"a device", [&] { ASSERT_EQ(::mknod(release.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); }},
      {"an oversized file",
       [&] {
         std::ofstream(release, std::ios::binary) << good;
         ASSERT_EQ(::truncate(release.c_str(), off_t(ReleaseSizeLimit) + 1), 0);
       }},
      {"a file of root's", [&] { std::ofstream(release, std::ios::binary) << good; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    QFile::remove(Release());
    QDir(Release()).removeRecursively();
    ASSERT_NO_FATAL_FAILURE(c.Make());
    if (std::string(c.What) != "a file of root's") ::lchown(release.c_str(), User.Uid, User.Gid);
    auto outcome = std::async(std::launch::async, [&] { return InstallRelease(Request()); });
    // A FIFO opened for reading would wait for a writer for ever.
    ASSERT_EQ(outcome.wait_for(30s), std::future_status::ready) << "the helper hangs";
    ExpectNothingInstalled(outcome.get());
  }
}

TEST_F(InstallHelper, RefusesAFolderThatIsNotTheUsersOwnOrIsReachedThroughALink) {
  PutRelease(SignedRelease("1.01", "new cli", Std("")));
  struct TCase {
    const char* What;
    std::function<void()> Break, Mend;
  };
  const TCase cases[] = {
      {"the hand-over folder is root's", [&] { Own(PathOf("user/AutoUpdate"), {"root", 0, 0, "", ""}, 0); },
       [&] { Own(PathOf("user/AutoUpdate"), User, 0); }},
      {"the hand-over folder is open to others", [&] { Own(PathOf("user/AutoUpdate"), User, 0755); },
       [&] { Own(PathOf("user/AutoUpdate"), User, 0700); }},
      {"the base may be written by others", [&] { Own(PathOf("user"), User, 0777); },
       [&] { Own(PathOf("user"), User, 0700); }},
      {"the hand-over folder is a link to the user's folder",
       [&] {
         ASSERT_TRUE(QDir().rename(PathOf("user/AutoUpdate"), PathOf("user/real")));
         ASSERT_EQ(::symlink("real", Std("user/AutoUpdate").c_str()), 0);
         Own(PathOf("user/AutoUpdate"), User, 0);
       },
       [&] {
         QFile::remove(PathOf("user/AutoUpdate"));
         ASSERT_TRUE(QDir().rename(PathOf("user/real"), PathOf("user/AutoUpdate")));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_NO_FATAL_FAILURE(c.Break());
    ExpectNothingInstalled(InstallRelease(Request()));
    ASSERT_NO_FATAL_FAILURE(c.Mend());
  }
  EXPECT_TRUE(InstallRelease(Request()).Installed) << "the mended folders are taken";
}

TEST_F(InstallHelper, RefusesAnInstallationThatOthersMayWrite) {
  PutRelease(SignedRelease("1.01", "new cli", Std("")));
  ASSERT_EQ(::chmod(Std("app").c_str(), 0777), 0);
  ExpectNothingInstalled(InstallRelease(Request()));
}

// The helper itself, run as pkexec runs it (root, PKEXEC_UID, no other
// environment), killed at random moments: each program file is the old one
// or the new one, whole, and the next run installs the update and clears
// what the killed one left.
TEST_F(InstallHelper, AKillAtAnyMomentLeavesTheOldOrTheNewProgramWhole) {
  auto helperUser = TestUserNamed("tessel-helper");
  ASSERT_TRUE(helperUser) << "cannot create the account tessel-helper";
  const QString runtime = QStringLiteral("/run/user/%1").arg(helperUser->Uid);
  const bool madeRuntime = !QFileInfo::exists(runtime);
  ASSERT_TRUE(QDir().mkpath(runtime + "/AutoUpdate"));
  Own(runtime, *helperUser, 0700);
  Own(runtime + "/AutoUpdate", *helperUser, 0700);
  const QString release = QString::fromStdString(HandOverReleaseFile(runtime.toStdString() + "/"));
  // A large cli makes the copy, the check and the unpacking take a while.
  std::string newCli(8 << 20, '\0');
  std::mt19937 random(20261217);
  for (char& c : newCli) c = char(random());
  const std::string signedRelease = SignedRelease("1.01", newCli, Std(""));
  const QString helper = PathOf("prefix/libexec/tessel/tessel-update-helper");
  ASSERT_TRUE(QDir().mkpath(PathOf("prefix/libexec/tessel")));
  ASSERT_TRUE(QDir().mkpath(PathOf("prefix/bin")));
  ASSERT_TRUE(QFile::copy(TESSEL_UPDATE_HELPER_PATH, helper));
  const auto runHelper = [&](std::chrono::microseconds killAfter) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string uid = "PKEXEC_UID=" + std::to_string(helperUser->Uid);
      char* const env[] = {const_cast<char*>(uid.c_str()), nullptr};
      char* const argv[] = {const_cast<char*>("tessel-update-helper"), nullptr};
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execve(QFile::encodeName(helper).constData(), argv, env);
      _exit(127);
    }
    if (killAfter.count() > 0) {
      std::this_thread::sleep_for(killAfter);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  };
  const std::string newProgram = FileText(ProbePath.toStdString());
  std::uniform_int_distribution<int> moment(1, 1);
  for (int round = 0; round < 21; ++round) {
    SCOPED_TRACE(round);
    // A fresh old installation and the user's download.
    for (const char* name : {"tessel", "tessel-cli"}) QFile::remove(PathOf("prefix/bin/") + name);
    ASSERT_TRUE(QFile::copy(VERSION_PROBE_PATH, PathOf("prefix/bin/tessel")));
    Write("prefix/bin/tessel-cli", OldCli, 0755);
    QFile::remove(release);
    std::ofstream(release.toStdString(), std::ios::binary) << signedRelease;
    Own(release, *helperUser, 0600);
    if (round == 0) {
      // A whole run first, to learn how long one takes.
      const auto start = std::chrono::steady_clock::now();
      const int status = runHelper(0us);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
      moment = std::uniform_int_distribution<int>(1, int(took.count()));
      continue;
    }
    runHelper(std::chrono::microseconds(moment(random)));
    const std::string program = Read("prefix/bin/tessel"), cli = Read("prefix/bin/tessel-cli");
    EXPECT_TRUE(program == OldProgram || program == newProgram) << "the program is torn";
    EXPECT_TRUE(cli == OldCli || cli == newCli) << "the cli is torn";
    // The program goes last: once it is new, the installation is complete.
    if (program == newProgram) {
      EXPECT_EQ(cli, newCli) << "the program was replaced before the cli";
      continue;
    }
    const int status = runHelper(0us);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Read("prefix/bin/tessel"), newProgram);
    EXPECT_EQ(Read("prefix/bin/tessel-cli"), newCli);
    EXPECT_EQ(QDir(PathOf("prefix/bin")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"tessel", "tessel-cli"}));
  }
  if (madeRuntime) QDir(runtime).removeRecursively();
}

}  // namespace
}  // namespace tessel::test
