// scripts/make-release.sh end to end: a release made of a build, served by
// nginx with the documented locations, fetched, verified and unpacked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <ctime>
#include <regex>

#include "foundation/version_block.h"
#include "update/build_constants.h"
#include "update/hex_text.h"
#include "update/http_client.h"
#include "update/release_keys_fixture.h"
#include "update/release_signature_file.h"
#include "update/test_servers_fixture.h"
#include "update/zip_builder_fixture.h"
#include "update/zip_extract.h"

namespace tessel {
namespace {

using test::MakeTestKey;
using test::ReadFile;
using test::TTempDir;
using test::TTestKey;

std::string BuildVersion() { return NormalizeProductVersion(std::string(build::ProjectVersion)); }

// A build folder as make-release.sh reads it: the two programs (a small
// program with a real version block stands in for both), the signer and a
// CMakeCache.txt with the self-update's settings.
struct TReleaseBench {
  TTempDir Dir;
  TTestKey Key = MakeTestKey(Dir.Path(), "release-key");
  std::string Build = Dir / "build";
  std::string Out = Dir / "out";
  std::string Errors = Dir / "errors.txt";

  TReleaseBench() {
    namespace fs = std::filesystem;
    for (const char* folder : {"app", "cli", "update"}) fs::create_directories(Build + "/" + folder);
    fs::copy_file(VERSION_PROBE_PATH, Build + "/app/tessel");
    fs::copy_file(VERSION_PROBE_PATH, Build + "/cli/tessel-cli");
    fs::create_symlink(TESSEL_RELEASE_SIGN_PATH, Build + "/update/tessel-release-sign");
    WriteCache("ON", "OFF", HexFromBytes(Key.PublicKey));
  }

  void WriteCache(const std::string& selfUpdate, const std::string& testing, const std::string& publicKey) const {
    test::WriteFile(Build + "/CMakeCache.txt", "TESSEL_SELF_UPDATE:BOOL=" + selfUpdate +
                                                   "\nTESSEL_UPDATE_TESTING:BOOL=" + testing +
                                                   "\nTESSEL_UPDATE_PUBLIC_KEY:STRING=" + publicKey +
                                                   "\nTESSEL_UPDATE_SERVER:STRING=https://updates.example.com/\n");
  }

  // The script's exit status.
  int Run(const std::string& arguments) const {
    const int status = std::system(("bash " TESSEL_SCRIPTS "/make-release.sh " + arguments + " 2>" + Errors).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Arguments(const std::string& key, const std::string& version) const {
    return Build + " " + key + " " + version + " " + Out;
  }
};

time_t UtcSeconds(const std::string& iso) {
  std::tm parts{};
  strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return timegm(&parts);
}

TEST(ReleaseTooling, MakesASignedReleaseThatNginxServes) {
  const TReleaseBench bench;
  ASSERT_EQ(bench.Run(bench.Arguments(bench.Key.PemFile, BuildVersion())), 0) << ReadFile(bench.Errors);

  const std::string query = ReadFile(bench.Out + "/Query.asp");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(query, match,
                               std::regex(R"re(\{"LastUpdate":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)",)re"
                                          R"re("FileInfo":\{"ProductVersion":"([^"]*)"\},"DownloadSize":(\d+)\}\n)re")))
      << query;
  EXPECT_LT(std::abs(std::difftime(UtcSeconds(match[1]), std::time(nullptr))), 600.0) << match[1];
  EXPECT_EQ(match[2], BuildVersion());
  EXPECT_EQ(std::stoull(match[3]), std::filesystem::file_size(bench.Out + "/Download.asp"));

  // The files as an update server hands them out, the query string ignored.
  test::TNginxServer& nginx = test::NginxServer();
  for (const char* name : {"Query.asp", "Download.asp"})
    std::filesystem::copy_file(bench.Out + "/" + name, nginx.Root / name,
                               std::filesystem::copy_options::overwrite_existing);
  THTTPClient client;
  client.CAFile = nginx.CAFile();
  std::ostringstream answer;
  client.Get(nginx.Url("Query.asp?ID=" + std::string(build::ProductGUID)), answer);
  EXPECT_EQ(answer.str(), query);

  const std::string download = bench.Dir / "tessel";
  std::ofstream file(download, std::ios::binary);
  client.Limits = DownloadLimits();
  client.Get(nginx.Url("Download.asp?ID=" + std::string(build::ProductGUID)), file);
  file.close();
  const TSignatureCheck check = StripReleaseFile(download, bench.Key.PublicKey);
  ASSERT_TRUE(check) << check.Reason;
  EXPECT_EQ(check.Version, BuildVersion()) << "the signature covers the release's version";
  EXPECT_NO_THROW(TestZipFile(download));
  const std::string unpacked = bench.Dir / "unpacked";
  std::filesystem::create_directory(unpacked);
  ExtractZipFile(download, unpacked);
  // The programs, and beside them what the per-user install.sh puts in place.
  EXPECT_EQ(test::Tree(unpacked), (std::vector<std::string>{"install.sh", "tessel", "tessel-cli", "tessel-mime.xml",
                                                             "tessel.desktop", "tessel.svg"}));
  for (const char* name : {"tessel", "tessel-cli"})
    EXPECT_EQ(ReadFile(unpacked + "/" + name), ReadFile(VERSION_PROBE_PATH)) << name;
  for (const char* name : {"tessel", "tessel-cli", "install.sh"}) {
    struct stat info {};
    ASSERT_EQ(stat((unpacked + "/" + name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0111u) << name;
  }
}

// Each refusal leaves no release behind.
TEST(ReleaseTooling, RefusesAReleaseThatCouldNotTakeTheNextUpdate) {
  const TReleaseBench bench;
  const TTestKey foreign = MakeTestKey(bench.Dir.Path(), "foreign");
  const std::string keyHex = HexFromBytes(bench.Key.PublicKey);
  struct TCase {
    const char* Name;
    std::string SelfUpdate, Testing, PublicKey, KeyFile, Version;
    const char* Reason;
  };
  const TCase cases[] = {
      {"another version than the programs carry", "ON", "OFF", keyHex, bench.Key.PemFile, "9.99", "carries"},
      {"a version of another form", "ON", "OFF", keyHex, bench.Key.PemFile, "1.5", "1.05"},
      {"a foreign key", "ON", "OFF", keyHex, foreign.PemFile, BuildVersion(), "TESSEL_UPDATE_PUBLIC_KEY"},
      {"a build that trusts no key", "ON", "OFF", "", bench.Key.PemFile, BuildVersion(), "trusts no signer"},
      {"a test build", "ON", "ON", keyHex, bench.Key.PemFile, BuildVersion(), "TESSEL_UPDATE_TESTING"},
      {"a build without the self-update", "OFF", "OFF", keyHex, bench.Key.PemFile, BuildVersion(), "OFF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bench.WriteCache(c.SelfUpdate, c.Testing, c.PublicKey);
    EXPECT_EQ(bench.Run(bench.Arguments(c.KeyFile, c.Version)), 1);
    EXPECT_NE(ReadFile(bench.Errors).find(c.Reason), std::string::npos) << ReadFile(bench.Errors);
    EXPECT_FALSE(std::filesystem::exists(bench.Out));
  }
  bench.WriteCache("ON", "ON", keyHex);
  EXPECT_EQ(bench.Run("--test-build " + bench.Arguments(bench.Key.PemFile, BuildVersion())), 0)
      << ReadFile(bench.Errors);
  EXPECT_EQ(bench.Run(""), 2);
}

}  // namespace
}  // namespace tessel
