#include "formats/z80_compression.h"

#include <gtest/gtest.h>

#include "formats_builder_fixture.h"
#include "tape/tap_reader.h"

namespace tessel {
namespace {

using test::FBytes;

TEST(Z80Compression, PacksAsTheFormatDescribes) {
  const struct {
    const char* What;
    FBytes Plain;
    FBytes Packed;
  } cases[] = {
      {"four equal bytes stay", {7, 7, 7, 7}, {7, 7, 7, 7}},
      {"five become a run", {7, 7, 7, 7, 7}, {0xED, 0xED, 5, 7}},
      {"two EDs become a run", {0xED, 0xED}, {0xED, 0xED, 2, 0xED}},
      {"a byte after a single ED is never a run's start", {0xED, 0, 0, 0, 0, 0, 0}, {0xED, 0, 0xED, 0xED, 5, 0}},
      {"a lone ED at the end", {1, 0xED}, {1, 0xED}},
      {"runs stop at 255", FBytes(256, 9), {0xED, 0xED, 255, 9, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(PackZ80(c.Plain), c.Packed);
    EXPECT_EQ(UnpackZ80(c.Packed, c.Plain.size(), false, 0).Bytes, c.Plain);
  }
}

TEST(Z80Compression, PackedBanksUnpackToThemselvesBothWays) {
  const test::TMemoryImage memory = test::PatternMemory(3);
  for (const FBytes& bank : memory.Banks) {
    EXPECT_EQ(UnpackZ80(PackZ80(bank), bank.size(), false, 0).Bytes, bank);
    const FBytes other = test::PackRuns(bank);
    EXPECT_EQ(UnpackZ80(other, bank.size(), false, 0).Bytes, bank);
  }
}

TEST(Z80Compression, VersionOneStopsAtTheEndMarkerOrWhenFull) {
  const FBytes marked = {1, 2, 0xED, 0xED, 3, 9, 0x00, 0xED, 0xED, 0x00, 0x77};
  const TZ80Unpacked a = UnpackZ80(marked, 5, true, 30);
  EXPECT_EQ(a.Bytes, (FBytes{1, 2, 9, 9, 9}));
  EXPECT_EQ(a.Used, 10u);
  EXPECT_TRUE(a.EndMarker);
  const TZ80Unpacked b = UnpackZ80(FBytes{1, 2, 3, 4}, 3, true, 30);
  EXPECT_EQ(b.Bytes, (FBytes{1, 2, 3}));
  EXPECT_EQ(b.Used, 3u);
  EXPECT_FALSE(b.EndMarker);
}

TEST(Z80Compression, BadDataNamesTheOffset) {
  const struct {
    FBytes Packed;
    std::size_t Size;
    bool Marker;
    std::string Message;
  } cases[] = {
      {{0xED, 0xED, 9, 1}, 5, false, "the compressed memory at offset 100 holds more than 5 bytes"},
      {{1, 2, 3, 4, 5, 6}, 5, false, "the compressed memory at offset 105 holds more than 5 bytes"},
      {{1, 0xED, 0xED, 2}, 5, false, "the compressed memory at offset 101 ends inside a run"},
      {{1, 2}, 5, false, "the compressed memory at offset 102 ends after 2 of 5 bytes"},
      {{1, 0x00, 0xED, 0xED, 0x00}, 5, true, "the compressed memory at offset 105 ends after 1 of 5 bytes"},
  };
  for (const auto& c : cases) {
    try {
      UnpackZ80(c.Packed, c.Size, c.Marker, 100);
      ADD_FAILURE() << c.Message;
    } catch (const EInOutError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

}  // namespace
}  // namespace tessel
