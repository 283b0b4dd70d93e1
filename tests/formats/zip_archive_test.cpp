#include "formats/zip_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "formats_builder_fixture.h"
#include "tape/tap_reader.h"

namespace tessel {
namespace {

using test::FBytes;

TEST(ZipArchive, ListsAndReadsEntriesInMemory) {
  const FBytes big(100000, 0x33);
  const FBytes zip = test::ZipBytes({{"a.scr", FBytes(6912, 1)}, {"dir/b.tap", big}, {"empty.txt", {}}});
  const TZipArchive archive(zip);
  ASSERT_EQ(archive.Entries().size(), 3u);
  EXPECT_EQ(archive.Entries()[1].Name, "dir/b.tap");
  EXPECT_EQ(archive.Entries()[1].Size, big.size());
  EXPECT_FALSE(archive.Entries()[1].Encrypted);
  EXPECT_EQ(archive.Read(1), big);
  EXPECT_TRUE(archive.Read(2).empty());
}

TEST(ZipArchive, AnEntryOverTheLimitIsRefusedUnread) {
  const FBytes zip = test::ZipBytes({{"a.tap", FBytes(5000, 7)}});
  const TZipArchive archive(zip);
  EXPECT_EQ(archive.Read(0, 5000).size(), 5000u);
  try {
    archive.Read(0, 4999);
    ADD_FAILURE() << "read past the limit";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "it is larger than 4999 bytes");
  }
  EXPECT_EQ(ArchiveEntryLimit, 64u << 20);
}

TEST(ZipArchive, DamagedArchivesAndDataAreRejected) {
  EXPECT_THROW(TZipArchive(FBytes{'P', 'K', 3, 4, 0, 0}), EInOutError);
  FBytes zip = test::ZipBytes({{"a.tap", FBytes(20000, 7)}});
  // The deflated data starts after the 30-byte local header and the name;
  // changing it breaks the data or its CRC, which libzip checks at the end.
  zip[40] ^= 0xFF;
  zip[41] ^= 0xFF;
  const TZipArchive archive(zip);
  EXPECT_THROW(archive.Read(0), EInOutError);
}

// Random bytes do not shrink, so they stand as they are in the archive: one
// changed byte leaves the data readable and only its CRC wrong.
TEST(ZipArchive, LibraryMessagesReadAsPartOfTheSentence) {
  FBytes zip = test::ZipBytes({{"a.tap", test::PatternRegisters(4000, 3)}});
  zip[30 + 5 + 2000] ^= 0x01;
  const TZipArchive archive(zip);
  try {
    archive.Read(0);
    ADD_FAILURE() << "a wrong CRC was read";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "it cannot be read: CRC error");
  }
  try {
    TZipArchive(FBytes{'P', 'K', 3, 4, 0, 0});
    ADD_FAILURE() << "no archive was read";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "the archive cannot be read: not a zip archive");
  }
}

// One stored entry a.scr of 6912 bytes, its central directory entry with a
// ZIP64 extra field: the compressed size, or the local header's offset, as
// given (0xFFFFFFFF in the 32-bit field sends the reader to the extra field).
FBytes ArchiveClaiming(uint64_t compressedSize, uint64_t localOffset) {
  uint32_t crc = 0xFFFFFFFF;  // CRC-32 of the zero bytes, as the headers carry it
  for (int i = 0; i < 6912; ++i)
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
  crc = ~crc;
  const auto put = [](FBytes& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
  };
  const FBytes data(6912, 0), name = {'a', '.', 's', 'c', 'r'};
  FBytes zip;
  put(zip, 0x04034b50, 4), put(zip, 45, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 4);
  put(zip, crc, 4), put(zip, 6912, 4), put(zip, 6912, 4), put(zip, name.size(), 2), put(zip, 0, 2);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());
  const std::size_t central = zip.size();
  put(zip, 0x02014b50, 4), put(zip, 45, 2), put(zip, 45, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 4);
  put(zip, crc, 4), put(zip, 0xFFFFFFFF, 4), put(zip, 6912, 4), put(zip, name.size(), 2), put(zip, 20, 2);
  put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 2), put(zip, 0, 4), put(zip, 0xFFFFFFFF, 4);
  zip.insert(zip.end(), name.begin(), name.end());
  put(zip, 1, 2), put(zip, 16, 2), put(zip, compressedSize, 8), put(zip, localOffset, 8);
  const std::size_t centralSize = zip.size() - central;
  put(zip, 0x06054b50, 4), put(zip, 0, 2), put(zip, 0, 2), put(zip, 1, 2), put(zip, 1, 2);
  put(zip, centralSize, 4), put(zip, central, 4), put(zip, 0, 2);
  return zip;
}

// Headers that claim 4 GB the archive does not hold: the message says so,
// not what libzip's file layer says about it ("no such file").
TEST(ZipArchive, HeadersClaimingMoreThanTheFileHoldsAreNamedAsSuch) {
  EXPECT_EQ(TZipArchive(ArchiveClaiming(6912, 0)).Read(0), FBytes(6912, 0)) << "the builder makes a sound archive";
  const std::pair<const char*, FBytes> cases[] = {{"compressed size 4 GB", ArchiveClaiming(1ull << 32, 0)},
                                                  {"local header at 4 GB", ArchiveClaiming(6912, 1ull << 32)}};
  for (const auto& [what, zip] : cases) {
    std::string message = "no error";
    try {
      TZipArchive(zip).Read(0);
    } catch (const EInOutError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("point past the end of the file"), std::string::npos) << what << ": " << message;
  }
}

// What an archive gives read through to its entries: their names and sizes,
// or the first refusal, word for word.
template <class TSource>
std::string Outcome(const TSource& source) {
  try {
    const TZipArchive archive(source);
    std::string text;
    for (std::size_t i = 0; i < archive.Entries().size(); ++i)
      text += archive.Entries()[i].Name + " " + std::to_string(archive.Read(i).size()) + "; ";
    return text;
  } catch (const EInOutError& e) {
    return e.what();
  }
}

// A large archive is read where it lies in its file: every refusal is the
// one the same bytes in memory get.
TEST(ZipArchive, AnArchiveReadFromItsFileIsReadAsFromMemory) {
  FBytes crc = test::ZipBytes({{"a.tap", test::PatternRegisters(4000, 3)}});
  crc[30 + 5 + 2000] ^= 0x01;
  FBytes cut = test::ZipBytes({{"a.scr", FBytes(6912, 1)}, {"b.scr", FBytes(6912, 2)}});
  cut.resize(cut.size() - 30);
  const std::pair<const char*, FBytes> cases[] = {
      {"sound", test::ZipBytes({{"a.scr", FBytes(6912, 1)}, {"dir/b.tap", FBytes(100000, 0x33)}})},
      {"CRC error", crc},
      {"cut short", cut},
      {"no archive", FBytes{'P', 'K', 3, 4, 0, 0}},
      {"compressed size 4 GB", ArchiveClaiming(1ull << 32, 0)},
      {"local header at 4 GB", ArchiveClaiming(6912, 1ull << 32)},
  };
  const auto path = std::filesystem::temp_directory_path() / ("tessel-zipfile-" + std::to_string(::getpid()));
  for (const auto& [what, zip] : cases) {
    SCOPED_TRACE(what);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Outcome(fd), Outcome(std::span<const uint8_t>(zip)));
    ::close(fd);
  }
  std::filesystem::remove(path);
  EXPECT_EQ(Outcome(std::span<const uint8_t>(cases[0].second)), "a.scr 6912; dir/b.tap 100000; ");
}

TEST(ZipArchive, SignaturesOfAnArchiveAndAnEmptyOne) {
  EXPECT_TRUE(StartsWithZipSignature(test::ZipBytes({{"a", {1}}})));
  EXPECT_TRUE(StartsWithZipSignature(FBytes{'P', 'K', 5, 6}));
  EXPECT_FALSE(StartsWithZipSignature(FBytes{'P', 'K', 1, 2}));
}

}  // namespace
}  // namespace tessel
