// Archives written by other programs (Info-ZIP's zip and libzip) in every
// shape those write on demand, read by Tessel from memory and from the file
// and by libzip itself: the names, sizes and bytes must agree.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/zip_directory.h"
#include "zip_listing_fixture.h"

namespace tessel {
namespace {

using Entries = std::vector<TZipDirectoryEntry>;

bool Holds(const std::vector<uint8_t>& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

std::size_t Count(const std::vector<uint8_t>& bytes, std::string_view text) {
  std::size_t n = 0;
  for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), text.begin(), text.end())) != bytes.end(); ++at) ++n;
  return n;
}

bool AnyEntry(const Entries& entries, bool (*holds)(const TZipDirectoryEntry&)) {
  return std::any_of(entries.begin(), entries.end(), holds);
}

// The members the commands pack: text that deflates well, a screen, an empty
// file, folders (one empty) and a name in UTF-8.
void WriteInputs(const std::filesystem::path& folder) {
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += std::to_string(i) + "\n";
  std::vector<uint8_t> screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i % 7 == 0 ? i >> 5 : 0x55);
  test::WriteFile(folder / "big.txt", std::vector<uint8_t>(text.begin(), text.end()));
  test::WriteFile(folder / "pic.scr", screen);
  test::WriteFile(folder / "empty.bin", {});
  std::filesystem::create_directories(folder / "dir/sub");
  std::filesystem::create_directories(folder / "dir/nothing");
  std::filesystem::copy_file(folder / "pic.scr", folder / "dir/sub/inner.scr");
  test::WriteFile(folder / "größe.scr", screen);
}

struct TToolCase {
  const char* What;
  const char* Command;  // run in the inputs' folder; writes out.zip
  // That the tool wrote the shape the case is about.
  bool (*Shaped)(const std::vector<uint8_t>& bytes, const Entries& entries);
};

const TToolCase ToolCases[] = {
    {"deflated", "zip -q out.zip big.txt pic.scr",
     [](const auto&, const Entries& e) { return e.size() == 2 && e[0].Method == ZipDeflated; }},
    {"stored", "zip -q -0 out.zip big.txt pic.scr",
     [](const auto&, const Entries& e) { return e.size() == 2 && e[0].Method == ZipStored; }},
    {"forced ZIP64", "zip -q -fz out.zip big.txt pic.scr",
     [](const auto& b, const Entries&) { return Holds(b, "PK\x06\x06") && Holds(b, "PK\x06\x07"); }},
    {"from a pipe, with a data descriptor", "zip -q - - <big.txt | cat >out.zip",
     [](const auto&, const Entries& e) { return e.size() == 1 && (e[0].Flags & 0x0008) && e[0].Name == "-"; }},
    {"comment holding an end signature",
     "printf 'PK\\005\\006 in a comment, followed by more than an end record of text\\n' | zip -q -z out.zip big.txt",
     [](const auto& b, const Entries&) { return Count(b, "PK\x05\x06") == 2; }},
    {"bzip2 member", "zip -q -Z bzip2 out.zip big.txt pic.scr",
     [](const auto&, const Entries& e) { return e.size() == 2 && e[0].Method == 12; }},
    {"one member encrypted", "zip -q -P pw out.zip big.txt && zip -q out.zip pic.scr",
     [](const auto&, const Entries& e) { return e.size() == 2 && (e[0].Flags & ZipFlagEncrypted); }},
    // zip writes no archive for nothing; deleting its only member leaves the bare end record.
    {"empty", "zip -q out.zip pic.scr && zip -q -d out.zip pic.scr",
     [](const auto& b, const Entries& e) { return e.empty() && b.size() == 22; }},
    {"folders", "zip -q -r out.zip dir",
     [](const auto&, const Entries& e) {
       return AnyEntry(e, [](const auto& x) { return x.Name == "dir/nothing/"; }) &&
              AnyEntry(e, [](const auto& x) { return x.Name == "dir/sub/inner.scr"; });
     }},
    {"member of 0 bytes", "zip -q out.zip empty.bin pic.scr",
     [](const auto&, const Entries& e) { return e.size() == 2 && e[0].Size == 0; }},
    // Info-ZIP on Linux stores the name's UTF-8 bytes as they are, with
    // neither bit 11 nor a 0x7075 field: the name is read as UTF-8 because it is valid.
    {"UTF-8 name, unflagged", "zip -q out.zip größe.scr",
     [](const auto&, const Entries& e) {
       return e.size() == 1 && e[0].Name == "größe.scr" && !(e[0].Flags & ZipFlagUtf8);
     }},
};

class ZipWrittenByInfoZip : public testing::TestWithParam<TToolCase> {};

TEST_P(ZipWrittenByInfoZip, ReadsAsLibzipReadsIt) {
  const TToolCase& c = GetParam();
  ASSERT_EQ(std::system("command -v zip >/dev/null"), 0) << "Info-ZIP's zip is missing: run scripts/install-deps.sh";
  const test::TTempDir folder;
  WriteInputs(folder.Path);
  const std::string command = "cd '" + folder.Path.string() + "' && (" + c.Command + ")";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::filesystem::path path = folder / "out.zip";
  const std::vector<uint8_t> bytes = test::ReadFile(path);
  ASSERT_TRUE(c.Shaped(bytes, ReadZipDirectory(TZipSource(bytes)))) << "zip did not write the shape wanted";
  const std::string expected = test::LibzipListing(path);
  EXPECT_EQ(test::TesselListing(std::span<const uint8_t>(bytes)), expected);
  EXPECT_EQ(test::TesselFileListing(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ZipWrittenByInfoZip, testing::ValuesIn(ToolCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct TLibzipMember {
  std::string Name;
  std::vector<uint8_t> Bytes;
  int32_t Method;
};

void WriteWithLibzip(const std::filesystem::path& path, const std::vector<TLibzipMember>& members) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const TLibzipMember& member : members) {
    zip_source_t* source = zip_source_buffer(archive, member.Bytes.data(), member.Bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, member.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << zip_strerror(archive);
    ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), member.Method, 0), 0) << zip_strerror(archive);
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

std::vector<uint8_t> Text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += "line " + std::to_string(i) + "\n";
  return {text.begin(), text.end()};
}

// libzip flags a UTF-8 name with bit 11, and its members of every method
// Tessel leaves to it come back through it by the same index.
TEST(ZipWrittenByLibzip, FlaggedNamesAndEveryMethodReadAsLibzipReadsThem) {
  std::vector<TLibzipMember> members = {
      {"größe.scr", Text(500), ZIP_CM_DEFLATE}, {"stored.txt", Text(300), ZIP_CM_STORE}, {"empty", {}, ZIP_CM_DEFLATE}};
  for (int32_t method : {ZIP_CM_BZIP2, ZIP_CM_XZ})
    if (zip_compression_method_supported(method, 1))
      members.push_back({"method" + std::to_string(method), Text(400), method});
  const test::TTempDir folder;
  const std::filesystem::path path = folder / "out.zip";
  WriteWithLibzip(path, members);
  const std::vector<uint8_t> bytes = test::ReadFile(path);
  const Entries entries = ReadZipDirectory(TZipSource(bytes));
  ASSERT_EQ(entries.size(), members.size());
  EXPECT_TRUE(entries[0].Flags & ZipFlagUtf8);
  EXPECT_EQ(entries[0].Name, "größe.scr");
  const std::string expected = test::LibzipListing(path);
  EXPECT_EQ(test::TesselListing(std::span<const uint8_t>(bytes)), expected);
  EXPECT_EQ(test::TesselFileListing(path), expected);
}

// A comment may hold a whole end record, here one of an empty archive whose
// directory is "whole" at offset 0: the archive's real end record still wins.
// libzip refuses to write a comment with zero bytes, so it is added to its
// archive here, the end record's comment length set to match.
TEST(ZipWrittenByLibzip, AnEndRecordInTheCommentDoesNotHideTheArchive) {
  const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  for (const std::string& comment : {fake, "note: " + fake, fake + "and text after it"}) {
    SCOPED_TRACE(comment.size());
    const test::TTempDir folder;
    const std::filesystem::path path = folder / "out.zip";
    WriteWithLibzip(path, {{"a.txt", Text(100), ZIP_CM_DEFLATE}, {"b.txt", Text(50), ZIP_CM_STORE}});
    std::vector<uint8_t> bytes = test::ReadFile(path);
    bytes[bytes.size() - 2] = uint8_t(comment.size());
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    test::WriteFile(path, bytes);
    const std::string expected = test::LibzipListing(path);
    EXPECT_NE(expected.find("b.txt"), std::string::npos) << expected;
    EXPECT_EQ(test::TesselListing(std::span<const uint8_t>(bytes)), expected);
    EXPECT_EQ(test::TesselFileListing(path), expected);
  }
}

}  // namespace
}  // namespace tessel
