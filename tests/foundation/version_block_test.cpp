/*
 * Tests for reading the version block of program files. GetFileInfo is used on the probe program,
 * on small ELF files built here, and on damaged copies of both. BuildElf lays out a little-endian
 * ELF file with arbitrary sections, so the version section can be placed in 32- and 64-bit files.
 * Single header and section-table fields of that file, or of the probe, can then be overwritten
 * with Put. Every damaged file must give an EOSError with ENOEXEC that names the file. Files
 * without a block must give ENODATA, and missing files ENOENT.
 */
#include "foundation/version_block.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "foundation/file_errors.h"
#include "foundation/program_folder.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

using test::TTempDir;
using Bytes = std::vector<uint8_t>;

// Writes the lowest width bytes of value at offset at, least significant byte first, and grows the
// buffer when the field runs past its end.
void Put(Bytes& b, size_t at, uint64_t value, int width) {
  if (b.size() < at + size_t(width)) b.resize(at + size_t(width));
  for (int i = 0; i < width; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A minimal little-endian ELF file: header, the sections' bytes, the section
// name table, then the section table (a null entry, the sections, the names).
struct TElfSection {
  std::string Name;
  std::string Data;
  uint32_t Type = 1;  // PROGBITS
};

Bytes BuildElf(bool wide, const std::vector<TElfSection>& sections) {
  // ELF header and section-entry sizes: 64 bytes each for 64-bit files, and 52 and 40 for 32-bit
  // ones.
  const size_t headerSize = wide ? 64 : 52, entrySize = wide ? 64 : 40;
  const int word = wide ? 8 : 4;
  Bytes b(headerSize);
  std::memcpy(b.data(),
              "\x7F"
              "ELF",
              4);
  // ELF identification: class (1 for 32-bit, 2 for 64-bit), data encoding 1 (little-endian) and
  // version 1.
  b[4] = wide ? 2 : 1;
  b[5] = 1;
  b[6] = 1;
  // The name table starts with a NUL, so name offset 0 is the empty name of the null entry.
  std::string names(1, '\0');
  std::vector<std::pair<size_t, size_t>> placed;  // file offset and name offset
  for (const auto& s : sections) {
    placed.emplace_back(b.size(), names.size());
    b.insert(b.end(), s.Data.begin(), s.Data.end());
    names += s.Name + '\0';
  }
  const size_t namesAt = b.size(), namesName = names.size();
  names += std::string(".shstrtab") + '\0';
  b.insert(b.end(), names.begin(), names.end());
  const size_t tableAt = b.size();
  // The null entry at index 0 and the name table at the end come on top of the given sections. The
  // null entry is left as zeros by the resize.
  const size_t count = sections.size() + 2;
  b.resize(tableAt + count * entrySize);
  auto entry = [&](size_t i, size_t name, uint32_t type, size_t offset, size_t size) {
    const size_t e = tableAt + i * entrySize;
    Put(b, e, name, 4);
    Put(b, e + 4, type, 4);
    // Only the name, type, offset and size fields are filled in; sh_offset and sh_size sit at
    // these offsets in each class.
    Put(b, e + (wide ? 24 : 16), offset, word);
    Put(b, e + (wide ? 32 : 20), size, word);
  };
  for (size_t i = 0; i < sections.size(); ++i)
    entry(i + 1, placed[i].second, sections[i].Type, placed[i].first, sections[i].Data.size());
  // The name table is the last entry and has type 3, a string table. Its size includes its own
  // name.
  entry(count - 1, namesName, 3, namesAt, names.size());
  // Header fields: e_shoff, the section table's offset, then e_shentsize, e_shnum and e_shstrndx,
  // at their offsets for each class.
  Put(b, wide ? 0x28 : 0x20, tableAt, word);
  Put(b, wide ? 0x3A : 0x2E, entrySize, 2);
  Put(b, wide ? 0x3C : 0x30, count, 2);
  Put(b, wide ? 0x3E : 0x32, count - 1, 2);
  return b;
}

// The reader must ignore the unknown key, split "Comments=a=b" at the first '=' only, and
// normalise the version 1.1.
const std::string Block = std::string("ProductVersion=1.1") + '\0' + "CompanyName=Tidewell" + '\0' + "Unknown=ignored" +
                          '\0' + "Comments=a=b" + '\0';

TEST(GetFileInfo, ReadsTheBlockOfARealProgram) {
  const TFileInfo info = GetFileInfo(VERSION_PROBE_PATH);
  EXPECT_EQ(info.CompanyName, "Tidewell");
  EXPECT_EQ(info.ProductName, "Tessel");
  EXPECT_EQ(info.FileDescription, "Version \"probe\" of the tests");
  EXPECT_EQ(info.FileVersion, TESSEL_PROJECT_VERSION);
  EXPECT_EQ(info.ProductVersion, NormalizeProductVersion(TESSEL_PROJECT_VERSION));
  EXPECT_EQ(info.InternalName, "version_block_probe");
  EXPECT_EQ(info.OriginalFileName, "version_block_probe");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(info.LegalCopyright, "Copyright © " + std::to_string(local.tm_year + 1900) + " Tidewell");
  for (const std::string* empty : {&info.LegalTrademarks, &info.Comments, &info.PrivateBuild, &info.SpecialBuild})
    EXPECT_EQ(*empty, "");
}

TEST(GetFileInfo, ReadsThirtyTwoAndSixtyFourBitFiles) {
  TTempDir dir;
  for (bool wide : {false, true}) {
    const std::string name = dir / (wide ? "prog64" : "prog32");
    test::WriteFile(name, BuildElf(wide, {{".text", "code"}, {".tessel_version", Block}, {".data", "d"}}));
    const TFileInfo info = GetFileInfo(name);
    EXPECT_EQ(info.ProductVersion, "1.01") << name;
    EXPECT_EQ(info.CompanyName, "Tidewell") << name;
    EXPECT_EQ(info.Comments, "a=b") << name;
    // The block has no FileVersion key, so the field stays empty.
    EXPECT_EQ(info.FileVersion, "") << name;
  }
}

TEST(GetFileInfo, ProductVersionNormalisation) {
  const std::pair<std::string, std::string> cases[] = {
      {"1.1", "1.01"}, {"1.10", "1.10"}, {"2.0.3", "2.0.3"}, {"1.0", "1.00"}, {"7", "7"}, {"", ""}, {"1.", "1."}};
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeProductVersion(in), out) << in;
}

// The error of GetFileInfo: its code and message, or code 0 when none came.
std::pair<int, std::string> ErrorOf(const std::string& name) {
  try {
    GetFileInfo(name);
  } catch (const EOSError& e) {
    return {e.ErrorCode, e.what()};
  }
  // GetFileInfo did not throw.
  return {0, ""};
}

TEST(GetFileInfo, FilesWithoutABlockGiveAClearError) {
  TTempDir dir;
  test::WriteFile(dir / "plain", BuildElf(true, {{".text", "code"}}));
  auto [code, message] = ErrorOf(dir / "plain");
  EXPECT_EQ(code, ENODATA);
  EXPECT_EQ(message, "Cannot read the version information of \"" + (dir / "plain") +
                         "\": the file carries no version information");
  EXPECT_EQ(ErrorOf(dir / "missing").first, ENOENT);
  // A valid ELF file without the version section gives ENODATA, not ENOEXEC.
  EXPECT_EQ(ErrorOf(ProgramFile()).first, ENODATA);  // the test program has no block
}

TEST(GetFileInfo, DamagedOrForeignFilesNeverReadOutside) {
  const std::string probePath = VERSION_PROBE_PATH;
  const Bytes probe = [&] {
    const std::string text = test::ReadFile(probePath);
    return Bytes(text.begin(), text.end());
  }();
  const Bytes built = BuildElf(true, {{".tessel_version", Block}});
  // The built file is small, so the low two bytes of e_shoff give the section table's offset.
  const size_t builtTable = size_t(built[0x28]) | size_t(built[0x29]) << 8;
  struct TCase {
    std::string Why;
    Bytes Data;
  };
  auto changed = [](Bytes b, size_t at, uint64_t value, int width) {
    Put(b, at, value, width);
    return b;
  };
  // Entries follow at builtTable plus 64 per index, so +64 is the version section and +128 the
  // name table. Inside an entry, +24 is the offset, +32 the size and +0 the name.
  const std::vector<TCase> cases = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"header only", Bytes(probe.begin(), probe.begin() + 40)},
      {"cut before the section table", Bytes(probe.begin(), probe.end() - 100)},
      {"big-endian", changed(probe, 5, 2, 1)},
      {"unknown class", changed(probe, 4, 9, 1)},
      {"section table far away", changed(probe, 0x28, 0x7FFFFFFFFFFFFFF0ull, 8)},
      {"section table offset wraps", changed(probe, 0x28, ~0ull - 10, 8)},
      {"no section table", changed(probe, 0x28, 0, 8)},
      {"too many sections", changed(probe, 0x3C, 0xFFFE, 2)},
      {"entry size too small", changed(probe, 0x3A, 8, 2)},
      {"name table index out of range", changed(probe, 0x3E, 0xFFF0, 2)},
      {"section beyond the end", changed(built, builtTable + 64 + 24, 1u << 30, 8)},
      {"section size wraps", changed(built, builtTable + 64 + 32, ~0ull, 8)},
      {"name outside the name table", changed(built, builtTable + 64, 100000, 4)},
      {"name table beyond the end", changed(built, builtTable + 128 + 32, 1u << 20, 8)},
      {"unterminated name table",
       changed(built, builtTable + 128 + 32, 1, 8)},  // one byte: the leading NUL; entry names point past it
  };
  TTempDir dir;
  for (const auto& c : cases) {
    const std::string name = dir / "damaged";
    test::WriteFile(name, c.Data);
    const auto [code, message] = ErrorOf(name);
    EXPECT_EQ(code, ENOEXEC) << c.Why << ": " << message;
    EXPECT_NE(message.find(name), std::string::npos) << c.Why;
  }
}

TEST(ParseVersionBlock, ToleratesAMissingFinalNul) {
  // The last entry has no terminating NUL and is still read.
  const TFileInfo info = ParseVersionBlock(std::string("ProductName=Tessel") + '\0' + "FileVersion=2.5");
  EXPECT_EQ(info.ProductName, "Tessel");
  EXPECT_EQ(info.FileVersion, "2.5");
}

}  // namespace
}  // namespace tessel
