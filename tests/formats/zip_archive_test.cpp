#include "formats/zip_archive.h"

#include <gtest/gtest.h>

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

TEST(ZipArchive, SignaturesOfAnArchiveAndAnEmptyOne) {
  EXPECT_TRUE(StartsWithZipSignature(test::ZipBytes({{"a", {1}}})));
  EXPECT_TRUE(StartsWithZipSignature(FBytes{'P', 'K', 5, 6}));
  EXPECT_FALSE(StartsWithZipSignature(FBytes{'P', 'K', 1, 2}));
}

}  // namespace
}  // namespace tessel
