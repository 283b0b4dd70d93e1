// Testing and unpacking release archives: what lands on disk, and that a
// refused archive leaves the target folder as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "update/zip_builder_fixture.h"
#include "update/zip_extract.h"

namespace tessel {
namespace {

using test::MakeZip;
using test::ReadFile;
using test::Tree;
using test::TTempDir;
using test::TZipEntrySpec;

// An archive and an extraction target, side by side in a fresh folder; the
// target already holds a file of its own.
struct TZipBench {
  TTempDir Dir;
  std::string Archive = Dir / "release.zip";
  std::string Target = Dir / "target";
  TZipBench() {
    std::filesystem::create_directory(Target);
    test::WriteFile(Target + "/marker.txt", std::string("mine"));
  }
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

// Refused with an error naming Entry, and nothing of the archive left. The
// test of the archive alone refuses it too, unless only the target is at fault.
void ExpectRefused(const TZipBench& bench, const std::string& entry, const TZipLimits& limits = {},
                   bool archiveAtFault = true) {
  try {
    ExtractZipFile(bench.Archive, bench.Target, limits);
    ADD_FAILURE() << "extracted";
  } catch (const EZipError& e) {
    EXPECT_EQ(e.EntryName, entry) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"" + entry + "\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(Tree(bench.Target), std::vector<std::string>{"marker.txt"});
  EXPECT_EQ(ReadFile(bench.Target + "/marker.txt"), "mine");
  if (archiveAtFault) {
    EXPECT_THROW(TestZipFile(bench.Archive, limits), EZipError);
  }
}

TEST(ZipExtract, UnpacksTheProgramKeepingOnlyItsExecutableBit) {
  TZipBench bench;
  const std::string program(200000, '\x7f');
  MakeZip(bench.Archive, {{"tessel", program, 0100755},
                          {"tessel-cli", "cli", 0106755},
                          {"docs/", "", 040755, true},
                          {"docs/readme.txt", "read me", 0100644},
                          {"deep/er/notes.txt", "dos", std::nullopt}});
  EXPECT_NO_THROW(TestZipFile(bench.Archive));
  ExtractZipFile(bench.Archive, bench.Target);

  EXPECT_EQ(Tree(bench.Target), (std::vector<std::string>{"deep/", "deep/er/", "deep/er/notes.txt", "docs/",
                                                          "docs/readme.txt", "marker.txt", "tessel", "tessel-cli"}));
  EXPECT_EQ(ReadFile(bench.Target + "/tessel"), program);
  EXPECT_EQ(ReadFile(bench.Target + "/docs/readme.txt"), "read me");
  EXPECT_EQ(ReadFile(bench.Target + "/deep/er/notes.txt"), "dos");
  for (const char* name : {"tessel", "tessel-cli"}) {
    EXPECT_TRUE(S_ISREG(ModeOf(bench.Target + "/" + name)));
    EXPECT_EQ(ModeOf(bench.Target + "/" + name) & 0100, 0100u) << name;
  }
  for (const char* name : {"docs/readme.txt", "deep/er/notes.txt"})
    EXPECT_EQ(ModeOf(bench.Target + "/" + name) & 0111, 0u) << name;
  for (const char* name : {"tessel", "tessel-cli", "docs", "docs/readme.txt"})
    EXPECT_EQ(ModeOf(bench.Target + "/" + name) & 07000, 0u) << name;
}

TEST(ZipExtract, RefusesEntriesThatLeaveTheTargetOrAreNoFiles) {
  const std::string absolute = "/tmp/tessel-zip-absolute-" + std::to_string(getpid());
  const std::vector<TZipEntrySpec> bad = {
      {"../x", "up"},
      {"a/../../x", "up twice"},
      {absolute, "absolute"},
      {"link", "/etc/passwd", 0120777},
      {"char-device", "", 020644},
      {"block-device", "", 060644},
      {"fifo", "", 010644},
      {"socket", "", 0140644},
  };
  for (const TZipEntrySpec& entry : bad) {
    SCOPED_TRACE(entry.Name);
    TZipBench bench;
    MakeZip(bench.Archive, {{"first.txt", "good"}, entry});
    ExpectRefused(bench, entry.Name);
    EXPECT_FALSE(std::filesystem::exists(bench.Dir / "x"));
    EXPECT_FALSE(std::filesystem::exists(absolute));
  }
}

TEST(ZipExtract, RefusesMoreThanTenThousandEntries) {
  EXPECT_EQ(TZipLimits{}.MaxEntries, 10000u);
  TZipBench bench;
  std::vector<TZipEntrySpec> entries;
  for (int i = 0; i < 10000; ++i) entries.push_back({"f" + std::to_string(i), ""});
  MakeZip(bench.Archive, entries);
  EXPECT_NO_THROW(TestZipFile(bench.Archive));

  entries.push_back({"one-too-many", ""});
  MakeZip(bench.Archive, entries);
  try {
    ExtractZipFile(bench.Archive, bench.Target);
    ADD_FAILURE() << "extracted";
  } catch (const EZipError& e) {
    EXPECT_NE(std::string(e.what()).find("10001 entries"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(bench.Archive), std::string::npos) << e.what();
  }
  EXPECT_EQ(Tree(bench.Target), std::vector<std::string>{"marker.txt"});
}

// Headers that claim more than a gigabyte are refused before anything is
// written, whatever the entries really hold.
TEST(ZipExtract, RefusesDeclaredSizesOverAGigabyte) {
  EXPECT_EQ(TZipLimits{}.MaxTotalSize, uint64_t(1) << 30);
  TZipBench bench;
  MakeZip(bench.Archive, {{"small.txt", "small"}, {"huge.bin", std::string(1000, 'h')}});
  test::SetDeclaredSize(bench.Archive, "huge.bin", (1u << 30) + 1);
  ExpectRefused(bench, "huge.bin");

  const TZipLimits small{100, 1000};
  MakeZip(bench.Archive, {{"a.bin", std::string(600, 'a')}, {"b.bin", std::string(600, 'b')}});
  ExpectRefused(bench, "b.bin", small);
  MakeZip(bench.Archive, {{"a.bin", std::string(500, 'a')}, {"b.bin", std::string(500, 'b')}});
  ExtractZipFile(bench.Archive, bench.Target, small);
  EXPECT_EQ(Tree(bench.Target), (std::vector<std::string>{"a.bin", "b.bin", "marker.txt"}));
}

// A header that claims less than the entry holds does not get to write more.
TEST(ZipExtract, CountsTheBytesActuallyUnpacked) {
  TZipBench bench;
  MakeZip(bench.Archive, {{"first.txt", "good"}, {"liar.bin", std::string(50000, 'l')}});
  test::SetDeclaredSize(bench.Archive, "liar.bin", 10);
  ExpectRefused(bench, "liar.bin");
}

TEST(ZipExtract, RefusesEntriesThatLandOnOnePath) {
  const std::vector<std::vector<TZipEntrySpec>> archives = {
      {{"dir/one.txt", "1"}, {"./dir/one.txt", "again"}},
      {{"dir", "a file"}, {"dir/one.txt", "below a file"}},
      {{"dir/one.txt", "1"}, {"dir", "a file where a folder is"}},
      {{"dir/", "", 040755, true}, {"dir", "a file named like the folder"}},
  };
  for (const auto& entries : archives) {
    SCOPED_TRACE(entries.back().Name);
    TZipBench bench;
    MakeZip(bench.Archive, entries);
    ExpectRefused(bench, entries.back().Name);
  }
}

TEST(ZipExtract, TakesBackWhatItMadeWhenALaterEntryFails) {
  TZipBench bench;
  MakeZip(bench.Archive, {{"dir/one.txt", "1"}, {"dir/sub/two.txt", "2"}, {"marker.txt", "not yours"}});
  ExpectRefused(bench, "marker.txt", {}, false);

  MakeZip(bench.Archive, {{"a.txt", std::string(3000, 'a'), 0100644, false, true},
                          {"b.txt", std::string(3000, 'b'), 0100644, false, true}});
  test::DamageData(bench.Archive, "b.txt");
  ExpectRefused(bench, "b.txt");
}

TEST(ZipExtract, NeverWritesThroughALinkInTheTarget) {
  TZipBench bench;
  const std::string outside = bench.Dir / "outside";
  std::filesystem::create_directory(outside);
  test::WriteFile(outside + "/victim", std::string("untouched"));
  std::filesystem::create_directory_symlink(outside, bench.Target + "/dir");
  std::filesystem::create_symlink(outside + "/victim", bench.Target + "/tessel");
  const std::vector<std::string> before = Tree(bench.Target);

  for (const std::string name : {"dir/file", "tessel"}) {
    SCOPED_TRACE(name);
    MakeZip(bench.Archive, {{name, "payload"}});
    EXPECT_THROW(ExtractZipFile(bench.Archive, bench.Target), EZipError);
    EXPECT_EQ(Tree(bench.Target), before);
    EXPECT_EQ(Tree(outside), std::vector<std::string>{"victim"});
    EXPECT_EQ(ReadFile(outside + "/victim"), "untouched");
  }
}

TEST(ZipExtract, RefusesWhatIsNoArchive) {
  TZipBench bench;
  test::WriteFile(bench.Archive, std::string("PK\x03\x04 but nothing after"));
  EXPECT_THROW(TestZipFile(bench.Archive), EZipError);
  EXPECT_THROW(ExtractZipFile(bench.Archive, bench.Target), EZipError);
  EXPECT_THROW(ExtractZipFile(bench.Dir / "missing.zip", bench.Target), EZipError);

  MakeZip(bench.Archive, {{"tessel", std::string(1000, 't')}});
  const std::string whole = ReadFile(bench.Archive);
  test::WriteFile(bench.Archive, whole.substr(0, whole.size() - 30));
  EXPECT_THROW(TestZipFile(bench.Archive), EZipError);
  EXPECT_THROW(ExtractZipFile(bench.Archive, bench.Target), EZipError);
  EXPECT_EQ(Tree(bench.Target), std::vector<std::string>{"marker.txt"});
}

}  // namespace
}  // namespace tessel
