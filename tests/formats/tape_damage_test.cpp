// The lenient reading of a .tap the window shows: blocks whose checksums fail
// are taken as they are, and a sound tape is read where its bytes lie.
#include "formats/tape_damage.h"

#include <gtest/gtest.h>

#include "tape/tape_builder_fixture.h"

namespace tessel {
namespace {

TEST(TapeDamage, ASoundTapeIsViewedInPlaceAndADamagedOneMendedInACopy) {
  const std::vector<uint8_t> screen = test::RandomScreen(5);
  const std::vector<uint8_t> sound = test::TTapeBuilder().CodeHeader("PIC").Data(screen).Bytes;
  std::vector<uint8_t> damaged = sound;
  damaged.back() ^= 0x5A;  // the screen block's checksum
  const struct {
    const char* What;
    std::vector<uint8_t> Bytes;
    std::vector<int32_t> Bad;
    bool InPlace;
  } cases[] = {{"sound", sound, {}, true}, {"damaged", damaged, {2}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TSharedBytes bytes(c.Bytes);
    const TLenientTape read = ReadTapeLeniently(bytes);
    std::vector<int32_t> bad;
    for (const TBadChecksum& block : read.BadChecksums) bad.push_back(block.Number);
    EXPECT_EQ(bad, c.Bad);
    ASSERT_EQ(read.Tape.Count(), 2u);
    const TTAPBlock* block = read.Tape.GetBlock(2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Data(), screen);
    const bool inPlace = block->Bytes.data() >= bytes.data() && block->Bytes.data() < bytes.data() + bytes.size();
    EXPECT_EQ(inPlace, c.InPlace);
    EXPECT_EQ(bytes, c.Bytes) << "the bytes read stay as they were";
  }
  EXPECT_EQ(ReadTapeLeniently(TSharedBytes(damaged)).BadChecksums.front().Offset, 24);
}

}  // namespace
}  // namespace tessel
