// The download of a release from a real HTTPS server (nginx), signed with the
// key this test build trusts, with the probe program standing in for the new
// Tessel: what is started, and what is left on disk, for good releases and for
// every kind of bad one.

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "update/release_keys_fixture.h"
#include "update/http_errors.h"
#include "update/release_signature_file.h"
#include "update/release_signer.h"
#include "update/update_config.h"
#include "update/test_servers_fixture.h"
#include "update/update_download.h"
#include "update/update_fixture.h"
#include "update/update_log.h"
#include "update/zip_builder_fixture.h"

namespace tessel::test {
namespace {

const TGUID Product{0x05D7ED89, 0xC2C2, 0x4255, {0x9A, 0x90, 0x2A, 0x2A, 0x2C, 0x0F, 0x48, 0x52}};

class UpdateDownload : public TUpdateTest {
 protected:
  void SetUp() override {
    TUpdateTest::SetUp();
    if (std::string(TESSEL_UPDATE_TEST_KEY).empty()) GTEST_SKIP() << "this build trusts no test key";
    static int count = 0;
    Folder = "download-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    std::filesystem::create_directories(NginxServer().Root.Path() + "/" + Folder);
    SetEnv("TESSEL_UPDATE_SERVER", QString::fromStdString(NginxServer().Url(Folder + "/")));
    SetEnv("TESSEL_UPDATE_CA_FILE", QString::fromStdString(NginxServer().CAFile()));
    SetEnv("SPAWN_PROBE_OUT", PathOf("report"));
    ASSERT_TRUE(QDir().mkpath(PathOf("app")));
    ProgramPath = Std("app/tessel");
    Staging = StagingFolder();
    Hooks.ShowProgress = [this](uint64_t, const auto& download) { download([this] { return Cancel; }); };
    Hooks.EndProcess = [this](int code) { Ended = code; };
    Cwd = std::filesystem::current_path();
  }
  void TearDown() override {
    // A test skipped in SetUp never recorded the folder to go back to.
    if (!Cwd.empty()) std::filesystem::current_path(Cwd);
    TUpdateTest::TearDown();
  }

  void Serve(const std::string& bytes) {
    std::ofstream(NginxServer().Root.Path() + "/" + Folder + "/Download.asp", std::ios::binary) << bytes;
  }
  void ServeSigned(const std::string& content, const std::string& key = TESSEL_UPDATE_TEST_KEY,
                   const std::string& version = "9.09") {
    const auto trailer =
        SignRelease(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()), version, key);
    Serve(content + std::string(trailer.begin(), trailer.end()));
  }
  std::string Zip(const std::vector<TZipEntrySpec>& entries) {
    const std::string file = Std("release.zip");
    MakeZip(file, entries);
    return FileText(file);
  }
  TUpdateResult Run() {
    THTTPClient http;
    http.CAFile = NginxServer().CAFile();
    return Update(Product, ProgramPath, http, Hooks);
  }
  // Nothing was started and the staging folder holds nothing.
  void ExpectNothingStarted() {
    EXPECT_EQ(Ended, -1);
    usleep(200000);
    EXPECT_FALSE(Exists("report"));
    const QDir staging(QString::fromStdString(Staging));
    EXPECT_TRUE(!staging.exists() || staging.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << staging.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ").toStdString();
  }

  std::string Folder, ProgramPath, Staging;
  TUpdateDownloadHooks Hooks;
  bool Cancel = false;
  int Ended = -1;
  std::filesystem::path Cwd;
};

std::string Probe() { return FileText(ProbePath.toStdString()); }

TEST_F(UpdateDownload, ASignedZipIsUnpackedAndItsProgramStartedToInstallItself) {
  // The per-user install script and the desktop files travel in the release
  // too; only the programs are staged to be installed.
  ServeSigned(Zip({{"tessel", Probe(), 0100755},
                   {"tessel-cli", "new cli", 0100755},
                   {"install.sh", "#!/bin/sh\n", 0100755},
                   {"tessel.desktop", "[Desktop Entry]\n"},
                   {"share/", "", 040755, true},
                   {"share/tessel.svg", "<svg/>"}}));
  EXPECT_EQ(Run(), TUpdateResult::Started);
  EXPECT_EQ(Ended, 0);
  const auto report = WaitForProbeReport(PathOf("report"));
  ASSERT_TRUE(report) << "the staged program was not started";
  ASSERT_FALSE(report->Args.isEmpty());
  EXPECT_EQ(report->Args.last(), "/AUTOUPDATE=" + QString::fromStdString(ProgramPath));
  EXPECT_EQ(report->Cwd, PathOf("app"));
  EXPECT_EQ(FileText(Staging + "tessel-cli"), "new cli");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Staging + "tessel.ZIP")));
  EXPECT_EQ(QDir(QString::fromStdString(Staging)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"tessel", "tessel-cli"}));
  // The signed download stays for the installation, beside the staging folder.
  EXPECT_TRUE(VerifyReleaseFile(SignedReleaseFile(Staging), TrustedUpdateKey()));
  const QStringList log = LogLines();
  EXPECT_TRUE(log.contains("Update(\"{05D7ED89-C2C2-4255-9A90-2A2A2C0F4852}\",\"" +
                           QString::fromStdString(ProgramPath) + "\")"));
  EXPECT_TRUE(log.contains("UnZipping"));
  EXPECT_TRUE(log.contains("Terminating 1"));
}

TEST_F(UpdateDownload, ASignedBareProgramIsStartedAsItCame) {
  ServeSigned(Probe());
  EXPECT_EQ(Run(), TUpdateResult::Started);
  ASSERT_TRUE(WaitForProbeReport(PathOf("report")));
  EXPECT_EQ(FileText(Staging + "tessel"), Probe()) << "the signature is cut off";
}

// Nothing of a release that fails its signature is unpacked or started.
TEST_F(UpdateDownload, AReleaseWithoutTheTrustedSignatureIsRefusedBeforeAnythingElse) {
  const std::string zip = Zip({{"tessel", Probe(), 0100755}});
  const TTestKey foreign = MakeTestKey(Dir.toStdString(), "foreign");
  std::string flipped;
  {
    const auto trailer = SignRelease(std::span(reinterpret_cast<const uint8_t*>(zip.data()), zip.size()), "9.09",
                                     TESSEL_UPDATE_TEST_KEY);
    flipped = zip + std::string(trailer.begin(), trailer.end());
    flipped[100] = char(flipped[100] ^ 1);
  }
  struct {
    const char* What;
    std::function<void()> Serve;
  } cases[] = {
      {"unsigned", [&] { Serve(zip); }},
      {"a flipped byte", [&] { Serve(flipped); }},
      {"another signer", [&] { ServeSigned(zip, foreign.PemFile); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    c.Serve();
    EXPECT_EQ(Run(), TUpdateResult::Failed);
    ExpectNothingStarted();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SignedReleaseFile(Staging))));
    const QStringList log = LogLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) {
      return l.startsWith("\"" + QString::fromStdString(Staging) + "tessel\" failed the signature check: ");
    })) << log.join("\n").toStdString();
  }
}

// The server's answer names the version, but only the signature vouches for
// it: a genuine older release is never installed over a newer program.
TEST_F(UpdateDownload, AReleaseSignedAsAnOlderVersionIsRefused) {
  ASSERT_TRUE(QFile::copy(VERSION_PROBE_PATH, QString::fromStdString(ProgramPath)));  // version 1.00
  ServeSigned(Zip({{"tessel", Probe(), 0100755}}), TESSEL_UPDATE_TEST_KEY, "0.99");
  EXPECT_EQ(Run(), TUpdateResult::Failed);
  ExpectNothingStarted();
  const QStringList log = LogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
    return l.endsWith(" is version 0.99, older than the running 1.00");
  })) << log.join("\n").toStdString();

  // The same version again is a developer's forced update, and goes ahead.
  ServeSigned(Zip({{"tessel", Probe(), 0100755}}), TESSEL_UPDATE_TEST_KEY, "1.00");
  EXPECT_EQ(Run(), TUpdateResult::Started);
  EXPECT_TRUE(WaitForProbeReport(PathOf("report")));
}

TEST_F(UpdateDownload, SignedArchivesThatDoNotHoldTheProgramSafelyAreRefused) {
  struct {
    const char* What;
    std::vector<TZipEntrySpec> Entries;
    const char* Logged;  // a log line holds this
  } cases[] = {
      {"no program", {{"tessel-cli", "cli", 0100755}}, nullptr},
      {"program in a sub-folder", {{"bin/", "", 040755, true}, {"bin/tessel", Probe(), 0100755}}, nullptr},
      {"a name climbing out", {{"tessel", Probe(), 0100755}, {"../escaped", "x"}}, "../escaped"},
      {"an absolute name", {{"tessel", Probe(), 0100755}, {"/tmp/absolute-tessel", "x"}}, "/tmp/absolute-tessel"},
      {"a link", {{"tessel", Probe(), 0100755}, {"link", "/etc/passwd", 0120777}}, "link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ServeSigned(Zip(c.Entries));
    EXPECT_EQ(Run(), TUpdateResult::Failed);
    ExpectNothingStarted();
    if (c.Logged) {
      const QStringList log = LogLines();
      EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(c.Logged); }))
          << log.join("\n").toStdString();
    }
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(LogFolder()) + "escaped"));
  EXPECT_FALSE(QFile::exists("/tmp/absolute-tessel"));
}

TEST_F(UpdateDownload, ACancelledDownloadStartsNothingAndLeavesTheStagingFolderEmpty) {
  ServeSigned(Zip({{"tessel", Probe(), 0100755}}));
  Cancel = true;
  EXPECT_EQ(Run(), TUpdateResult::Cancelled);
  ExpectNothingStarted();
}

TEST_F(UpdateDownload, AServerErrorReachesTheCaller) {
  SetEnv("TESSEL_UPDATE_SERVER", QString::fromStdString(FaultServer().Url("status/404/")));
  THTTPClient http;
  http.CAFile = FaultServer().CAFile();
  EXPECT_THROW(Update(Product, ProgramPath, http, Hooks), EHTTPStatusError);
  EXPECT_EQ(Ended, -1);
}

}  // namespace
}  // namespace tessel::test
