#include "formats/plus3dos.h"

#include <gtest/gtest.h>

#include "formats/screen_save.h"
#include "formats_builder_fixture.h"
#include "tape/tap_reader.h"

namespace tessel {
namespace {

using test::FBytes;

FBytes Screen(uint8_t seed) {
  FBytes screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i * 13 + seed);
  return screen;
}

TEST(Plus3Dos, ReadsAndChecksTheHeader) {
  const FBytes file = test::Plus3File(Screen(1));
  const TPlus3Header header = ReadPlus3Header(file);
  EXPECT_EQ(header.Issue, 1);
  EXPECT_EQ(header.FileLength, 7040u);
  EXPECT_EQ(header.Type, 3);
  EXPECT_EQ(header.DataLength, 6912);
  EXPECT_EQ(header.Param1, 16384);
  EXPECT_TRUE(header.IsScreen());
  EXPECT_EQ(header.NotAScreen(), "");
}

TEST(Plus3Dos, HeadersThatDescribeNoScreenSaySo) {
  EXPECT_EQ(ReadPlus3Header(test::Plus3File(FBytes(100), 0)).NotAScreen(),
            "the +3DOS header describes a program, not a screen");
  EXPECT_EQ(ReadPlus3Header(test::Plus3File(Screen(2), 3, 32768)).NotAScreen(),
            "the +3DOS header describes 6912 bytes of code at 32768, not 6912 at 16384");
  EXPECT_EQ(ReadPlus3Header(test::Plus3File(FBytes(6000))).NotAScreen(),
            "the +3DOS header describes 6000 bytes of code at 16384, not 6912 at 16384");
}

TEST(Plus3Dos, DamagedHeadersAreRejectedWithTheOffset) {
  FBytes badSum = test::Plus3File(Screen(3));
  badSum[40] ^= 1;
  FBytes noEof = test::Plus3File(Screen(3));
  noEof[8] = 0;
  const struct {
    const char* What;
    FBytes File;
    std::string Message;
  } cases[] = {
      {"checksum", badSum, "the +3DOS header checksum at offset 127 is"},
      {"end-of-file byte", noEof, "the +3DOS header has no end-of-file byte 1A at offset 8"},
      {"cut off", FBytes(badSum.begin(), badSum.begin() + 100), "the +3DOS header is cut off at offset 100"},
      {"no signature", Screen(3), "not a +3DOS file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      ReadPlus3Header(c.File);
      ADD_FAILURE() << "accepted";
    } catch (const EInOutError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
    }
  }
}

TEST(Plus3Dos, ASavedScreenKeepsTheHeaderAndItsChecksum) {
  FBytes file = test::Plus3File(Screen(4));
  file.push_back(0x1A);  // a record's padding after the data stays
  const FBytes saved = WithScreen(TFileKind::Plus3Dos, file, 128, Screen(5));
  ASSERT_EQ(saved.size(), file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 128, saved.begin()));
  EXPECT_NO_THROW(ReadPlus3Header(saved));
  EXPECT_EQ(FBytes(saved.begin() + 128, saved.begin() + 7040), Screen(5));
  EXPECT_EQ(saved.back(), 0x1A);
  EXPECT_THROW(WithScreen(TFileKind::Plus3Dos, test::Plus3File(FBytes(100), 0), 128, Screen(5)), EInOutError);
}

}  // namespace
}  // namespace tessel
