// The installed program run as root (as pkexec runs it) completes an update
// a user downloaded: only from root's own checked copy of the signed download,
// only over itself, and it starts the new program as that user again. These
// tests need root (CI runs as root) and skip elsewhere.

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "foundation/path_funcs.h"
#include "foundation/program_folder.h"
#include "update/release_signer.h"
#include "update/update_completion.h"
#include "update/update_fixture.h"
#include "update/update_log.h"
#include "update/zip_builder_fixture.h"

namespace tessel::test {
namespace {

class UpdateElevated : public TUpdateTest {
 protected:
  void SetUp() override {
    TUpdateTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    if (std::string(TESSEL_UPDATE_TEST_KEY).empty()) GTEST_SKIP() << "this build trusts no test key";
    auto user = TestUser();
    ASSERT_TRUE(user) << "no unprivileged user";
    User = *user;
    GiveFolderTo(User);
    UnsetEnv("SUDO_UID");
    SetEnv("PKEXEC_UID", QString::number(User.Uid));
    SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
    Program = QString::fromStdString(ExtractName(ProgramFile()));
    ASSERT_TRUE(QDir().mkpath(PathOf("app")));
    Installed = PathOf("app/" + Program);
    Write("app/" + Program, "#!/bin/sh\nexit 3\n", 0755);
    Write("app/tessel-cli", "old cli", 0755);
    // The user's staging folder, as the user's own program made it.
    UserStaging = PathOf("user/AutoUpdate/" + Program + "/");
    ASSERT_TRUE(QDir().mkpath(UserStaging));
    for (const QString& folder : {PathOf("user"), PathOf("user/AutoUpdate"), UserStaging}) {
      ::chown(QFile::encodeName(folder).constData(), User.Uid, User.Gid);
      ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
  }

  // The signed release the user downloaded, beside the user's staging folder.
  void PutRelease(std::string bytes) {
    const std::string release = SignedReleaseFile(UserStaging.toStdString());
    std::ofstream(release, std::ios::binary) << bytes;
    ::chown(release.c_str(), User.Uid, User.Gid);
  }
  std::string SignedZip() {
    const std::string zip = Std("release.zip");
    MakeZip(zip, {{Program.toStdString(), FileText(ProbePath.toStdString()), 0100755},
                  {"tessel-cli", "new and longer cli", 0100755}});
    const std::string content = FileText(zip);
    const auto trailer = SignRelease(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
                                     TESSEL_UPDATE_TEST_KEY);
    return content + std::string(trailer.begin(), trailer.end());
  }

  // The process's own checks of the signature and the archive, with the
  // command line of pkexec's run of the installed program.
  TStartFacts Facts(const QString& target) const {
    TStartFacts facts = ProgramStartFacts();
    facts.CommandLine = '"' + Installed + "\" \"" + PathOf("a b.scr") + "\" /AUTOUPDATE=\"" + target +
                        "\" /STAGING=\"" + UserStaging.chopped(1) + "\" /ELEVATED";
    facts.Source = Installed.toStdString();
    facts.Administrator = true;
    return facts;
  }

  void ExpectNothingChanged() {
    EXPECT_EQ(Read("app/" + Program), "#!/bin/sh\nexit 3\n");
    EXPECT_EQ(Read("app/tessel-cli"), "old cli");
    usleep(200000);
    EXPECT_FALSE(Exists("report"));
  }

  TTestUser User;
  QString Program, Installed, UserStaging;
};

TEST_F(UpdateElevated, RootInstallsItsOwnCheckedCopyAndStartsTheNewProgramAsTheUser) {
  PutRelease(SignedZip());
  EXPECT_EQ(CompleteUpdate(Facts(Installed)), TCompletion::Ended);
  EXPECT_EQ(Read("app/tessel-cli"), "new and longer cli");
  EXPECT_EQ(Read("app/" + Program), FileText(ProbePath.toStdString()));
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report) << "the new program was not started";
  EXPECT_EQ(report->Uid, QStringLiteral("%1 %1").arg(User.Uid));
  EXPECT_EQ(report->Args, QStringList{PathOf("a b.scr")}) << "the update's switches stay out";
  EXPECT_TRUE(LogLines().contains("Terminating 2"));
}

// The user can change the staging folder at any moment: root takes nothing
// from it but the signed download, and checks that again.
TEST_F(UpdateElevated, ATamperedDownloadIsRefusedByRoot) {
  std::string release = SignedZip();
  release[200] = char(release[200] ^ 0x20);
  PutRelease(release);
  // A program the user put into the staging folder is never what root runs.
  Write("user/AutoUpdate/" + Program + "/" + Program, "#!/bin/sh\ntouch " + Std("pwned") + "\n", 0755);
  EXPECT_EQ(CompleteUpdate(Facts(Installed)), TCompletion::Failed);
  ExpectNothingChanged();
  EXPECT_FALSE(Exists("pwned"));
}

TEST_F(UpdateElevated, RootUpdatesOnlyItself) {
  PutRelease(SignedZip());
  Write("other", "other program", 0755);
  EXPECT_EQ(CompleteUpdate(Facts(PathOf("other"))), TCompletion::Failed);
  EXPECT_EQ(Read("other"), "other program");
  ExpectNothingChanged();
}

TEST_F(UpdateElevated, AStagingFolderOfSomeoneElseIsRefused) {
  PutRelease(SignedZip());
  ::chown(QFile::encodeName(UserStaging).constData(), 0, 0);
  EXPECT_EQ(CompleteUpdate(Facts(Installed)), TCompletion::Failed);
  ExpectNothingChanged();
}

TEST_F(UpdateElevated, ADownloadThatIsALinkIsRefused) {
  const std::string elsewhere = Std("elsewhere.release");
  std::ofstream(elsewhere, std::ios::binary) << SignedZip();
  ASSERT_EQ(::symlink(elsewhere.c_str(), SignedReleaseFile(UserStaging.toStdString()).c_str()), 0);
  EXPECT_EQ(CompleteUpdate(Facts(Installed)), TCompletion::Failed);
  ExpectNothingChanged();
}

}  // namespace
}  // namespace tessel::test
