#include "tape/tzx_reader.h"

#include <gtest/gtest.h>

#include "tape/tape_screens.h"
#include "tape/tzx_blocks.h"
#include "tape/tzx_writer.h"
#include "tape_builder_fixture.h"

namespace tessel {
namespace {

using test::TTapeBuilder;
using test::TTzxBuilder;
using Bytes = std::vector<uint8_t>;

Bytes Le(uint32_t value, int width) {
  Bytes bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
  return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct TBlockCase {
  uint8_t Id;
  Bytes Body;
};

// One block of every ID the format defines, with a body of the right shape,
// and an ID it does not define, skipped by its four-byte length.
std::vector<TBlockCase> EveryBlockType() {
  return {
      {0x12, {0x78, 0x08, 0x97, 0x0C}},
      {0x13, Cat({{2}, Le(667, 2), Le(735, 2)})},
      {0x15, Cat({Le(79, 2), Le(0, 2), {8}, Le(3, 3), {1, 2, 3}})},
      {0x16, Cat({Le(2, 4), {9, 9}})},
      {0x17, Cat({Le(2, 4), {9, 9}})},
      {0x18, Cat({Le(5, 4), {1, 2, 3, 4, 5}})},
      {0x19, Cat({Le(3, 4), {1, 2, 3}})},
      {0x20, Le(500, 2)},
      {0x21, {3, 'a', 'b', 'c'}},
      {0x22, {}},
      {0x23, Le(2, 2)},
      {0x24, Le(3, 2)},
      {0x25, {}},
      {0x26, Cat({Le(2, 2), Le(1, 2), Le(2, 2)})},
      {0x27, {}},
      {0x28, Cat({Le(5, 2), {1}, Le(1, 2), {1, 'x'}})},
      {0x2A, Le(0, 4)},
      {0x2B, Cat({Le(1, 4), {1}})},
      {0x30, {2, 'h', 'i'}},
      {0x31, {5, 2, 'o', 'k'}},
      {0x32, Cat({Le(5, 2), {1, 0x00, 2, 'T', 'T'}})},
      {0x33, {1, 0, 1, 3}},
      {0x34, Bytes(8, 1)},
      {0x35, Cat({Bytes(16, 'c'), Le(2, 4), {7, 7}})},
      {0x40, Cat({{0}, Le(4, 3), {1, 2, 3, 4}})},
      {0x5A, {'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}},
      {0x7F, Cat({Le(3, 4), {0x10, 0x11, 0x14}})},  // not defined: looks like data blocks inside
  };
}

TEST(TzxReader, WalksEveryBlockTypeAndFindsTheDataBlockAfterThem) {
  TTzxBuilder builder;
  for (const TBlockCase& c : EveryBlockType()) builder.Block(c.Id, c.Body);
  const Bytes screen = test::RandomScreen(1);
  builder.Standard(0xFF, screen);
  const TZX tape(builder.Bytes);

  EXPECT_FALSE(tape.Damaged()) << tape.Damage;
  const auto cases = EveryBlockType();
  ASSERT_EQ(tape.Blocks.size(), cases.size() + 1);
  std::size_t offset = 10;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "ID " << std::hex << int(cases[i].Id));
    EXPECT_EQ(tape.Blocks[i].Id, cases[i].Id);
    EXPECT_EQ(tape.Blocks[i].Offset, int64_t(offset));
    EXPECT_EQ(tape.Blocks[i].Length, cases[i].Body.size());
    EXPECT_EQ(tape.Blocks[i].DataBlock, 0);
    offset += 1 + cases[i].Body.size();
  }
  ASSERT_EQ(tape.Tape.Count(), 1u);
  EXPECT_EQ(tape.Tape.GetBlock(1)->Data(), screen);
  // ID, pause word, length word, flag.
  EXPECT_EQ(tape.Tape.GetBlock(1)->Offset(), int64_t(offset + 6));
  EXPECT_EQ(tape.BlockNumberOf(*tape.Tape.GetBlock(1)), int32_t(cases.size() + 1));
  // Another tape's block at the same offset with the same bytes is not this tape's.
  const TZX copy(builder.Bytes);
  EXPECT_EQ(tape.BlockNumberOf(*copy.Tape.GetBlock(1)), 0);
  EXPECT_EQ(tape.BlockNumberOfData(1), int32_t(cases.size() + 1));
  EXPECT_EQ(tape.BlockNumberOfData(2), 0);
  EXPECT_EQ(tape.MajorVersion, 1);
  EXPECT_EQ(tape.MinorVersion, 20);
}

// The same blocks as a TAP and as a TZX of IDs 10: the data blocks, their
// kinds, the screens and the names the screens go by are the same.
TEST(TzxReader, TapeAsStandardBlocksYieldsWhatTheTapReaderYields) {
  const Bytes title = test::RandomScreen(2), main = test::RandomScreen(3);
  TTapeBuilder tap;
  TTzxBuilder tzx;
  const auto both = [&](uint8_t flag, const Bytes& data) {
    tap.Block(flag, data);
    tzx.Standard(flag, data);
  };
  both(0, test::HeaderData(0, "loader", 20, 10, 20));
  both(0xFF, Bytes(20, 0x11));
  both(0, test::HeaderData(3, "TITLE"));
  both(0xFF, title);
  both(0, test::HeaderData(3, "MAIN"));
  both(0xFF, main);
  const TAP fromTap(tap.Bytes);
  const TZX fromTzx(tzx.Bytes);
  ASSERT_EQ(fromTzx.Tape.Count(), fromTap.Count());
  for (int32_t i = 1; i <= fromTap.HIGH(); ++i) {
    SCOPED_TRACE(i);
    const TTAPBlock& a = *fromTap.GetBlock(i);
    const TTAPBlock& b = *fromTzx.Tape.GetBlock(i);
    EXPECT_EQ(a.vBlockType, b.vBlockType);
    EXPECT_EQ(a.Bytes, b.Bytes);
    EXPECT_EQ(a.ParityByte, b.ParityByte);
    EXPECT_EQ(dynamic_cast<const THeaderBlock*>(&a) != nullptr, dynamic_cast<const THeaderBlock*>(&b) != nullptr);
  }
  const auto screens = ScreenBlocks(fromTzx.Tape);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0]->Data(), title);
  EXPECT_EQ(screens[1]->Data(), main);
  EXPECT_EQ(SpeccyNameText(TapeNameFor(fromTzx.Tape, *screens[0])), "TITLE     ");
  EXPECT_EQ(SpeccyNameText(TapeNameFor(fromTzx.Tape, *screens[1])), "MAIN      ");
}

TEST(TzxReader, TurboAndPureDataBlocksYieldFlagDataAndChecksum) {
  const Bytes screen = test::RandomScreen(4);
  const TZX tape(TTzxBuilder().Turbo(0xFF, screen).PureData(0x42, Bytes{1, 2, 3}).Bytes);
  ASSERT_EQ(tape.Tape.Count(), 2u);
  const TTAPBlock& turbo = *tape.Tape.GetBlock(1);
  EXPECT_EQ(turbo.Data(), screen);
  EXPECT_EQ(turbo.vBlockType, 0xFF);
  EXPECT_EQ(turbo.Offset(), 10 + 1 + 18 + 1);
  const TTAPBlock& pure = *tape.Tape.GetBlock(2);
  EXPECT_EQ(pure.Data(), (Bytes{1, 2, 3}));
  EXPECT_EQ(pure.vBlockType, 0x42);
  EXPECT_EQ(pure.ParityByte, 0x42 ^ 1 ^ 2 ^ 3);
}

// A custom loader may check something other than the XOR: only the ROM's
// standard block is held to it.
TEST(TzxReader, OnlyAStandardBlockWithAWrongChecksumIsDamage) {
  const Bytes screen = test::RandomScreen(5);
  Bytes turbo = TTzxBuilder().Turbo(0xFF, screen).Bytes;
  turbo.back() ^= 1;
  const TZX fine(turbo);
  EXPECT_FALSE(fine.Damaged());
  ASSERT_EQ(fine.Tape.Count(), 1u);

  Bytes standard = TTzxBuilder().Standard(0xFF, screen).CodeHeader("AFTER").Bytes;
  const std::size_t checksumAt = 10 + 1 + 4 + 1 + 6912;
  standard[checksumAt] ^= 1;
  const TZX damaged(standard);
  EXPECT_TRUE(damaged.Damaged());
  EXPECT_EQ(damaged.DamageOffset, 10);
  EXPECT_EQ(damaged.Damage, "block 1 (ID 10 standard speed data) at offset 10 has a wrong checksum");
  EXPECT_EQ(damaged.Tape.Count(), 0u);
}

TEST(TzxReader, ADamagedBlockKeepsTheBlocksBeforeIt) {
  const Bytes screen = test::RandomScreen(6);
  const Bytes good = TTzxBuilder().CodeHeader("PIC").Standard(0xFF, screen).Bytes;
  const std::size_t end = good.size();
  struct TCase {
    const char* What;
    Bytes Tail;
    std::string Damage;
  } cases[] = {
      {"an ID alone", {0x10}, "block 3 (ID 10 standard speed data) at offset " + std::to_string(end)},
      {"a data block cut short", {0x10, 0, 0, 10, 0, 0xFF, 1, 2}, "block 3 (ID 10"},
      {"a length far past the end", Cat({{0x19}, Le(0xFFFFFFFF, 4)}), "block 3 (ID 19 generalized data)"},
      {"an unknown ID's length past the end", Cat({{0x99}, Le(100, 4), {1}}), "block 3 (ID 99 unknown)"},
      {"an unknown ID without its length", {0x99, 1, 2}, "block 3 (ID 99 unknown)"},
      {"a 24-bit length past the end", Cat({{0x14}, Bytes(7, 0), Le(0xFFFFFF, 3)}), "block 3 (ID 14 pure data)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TZX tape(Cat({good, c.Tail}));
    EXPECT_EQ(tape.DamageOffset, int64_t(end));
    EXPECT_EQ(tape.Damage.rfind(c.Damage, 0), 0u) << tape.Damage;
    EXPECT_NE(tape.Damage.find("runs past the end of the file"), std::string::npos) << tape.Damage;
    ASSERT_EQ(tape.Tape.Count(), 2u);
    EXPECT_EQ(tape.Tape.GetBlock(2)->Data(), screen);
  }
}

TEST(TzxReader, RejectsWhatIsNoVersionOneTzx) {
  const struct {
    const char* What;
    Bytes Input;
    std::string Message;
  } cases[] = {
      {"empty", {}, "not a TZX tape: it does not start with \"ZXTape!\""},
      {"a TAP", TTapeBuilder().CodeHeader("x").Bytes, "not a TZX tape: it does not start with \"ZXTape!\""},
      {"signature without the end-of-file byte", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x00, 1, 20}, "not a TZX"},
      {"header cut off", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1}, "the TZX header is cut off at offset 9"},
      {"version 2",
       {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 2, 0},
       "TZX version 2.0 at offset 8 is not supported (version 1 is)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      TZX tape(c.Input);
      ADD_FAILURE() << "accepted";
    } catch (const EInOutError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
    }
  }
  EXPECT_NO_THROW(TZX(TTzxBuilder().Bytes));
}

TEST(TzxReader, DataBlocksTooShortForFlagAndChecksumAreNoBlocks) {
  const TZX tape(TTzxBuilder().Block(0x10, Cat({Le(0, 2), Le(1, 2), {0xFF}})).CodeHeader("x").Bytes);
  EXPECT_FALSE(tape.Damaged());
  EXPECT_EQ(tape.Blocks.size(), 2u);
  EXPECT_EQ(tape.Tape.Count(), 1u);
  EXPECT_EQ(tape.Blocks[1].DataBlock, 1);
}

TEST(TzxBlocks, DescribeTextsPausesAndArchiveInfo) {
  const Bytes archive = TTzxBuilder().ArchiveInfo({{0, "Manic Miner"}, {1, "Bug-Byte"}, {0xFF, "two\rlines"}}).Bytes;
  const std::span<const uint8_t> body = std::span(archive).subspan(11);
  const auto texts = TzxArchiveInfo(body);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Field, "title");
  EXPECT_EQ(texts[0].Text, "Manic Miner");
  EXPECT_EQ(texts[2].Field, "comment");
  EXPECT_EQ(DescribeTzxBody(0x32, body), "title \"Manic Miner\", publisher \"Bug-Byte\", comment \"two / lines\"");

  const struct {
    uint8_t Id;
    Bytes Body;
    std::string Text;
  } cases[] = {
      {0x20, Le(0, 2), "stop the tape"},
      {0x20, Le(1500, 2), "1500 ms"},
      {0x30, {3, 'a', 0xE9, 'b'}, "\"a\u00E9b\""},
      {0x30, {200, 'a'}, "\"a\""},  // a length past the body reads what is there
      {0x21, {}, "\"\""},
      {0x10, Cat({Le(1000, 2), Le(2, 2), {0xFF, 0xFF}}), "pause 1000 ms"},
      {0x12, Cat({Le(2168, 2), Le(3223, 2)}), "3223 pulses of 2168 T-states"},
      {0x99, Cat({Le(2, 4), {1, 2}}), "6 bytes skipped"},
      {0x22, {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeTzxBody(c.Id, c.Body), c.Text) << std::hex << int(c.Id);
  // An archive info whose count and lengths promise more than it holds.
  EXPECT_EQ(TzxArchiveInfo(Bytes{9, 0, 50, 0, 40, 'x'}).size(), 1u);
}

TEST(TzxWriter, ChangesOnlyTheDataAndChecksumOfTheChosenBlock) {
  const Bytes before = test::RandomScreen(7), after = test::RandomScreen(8);
  struct TCase {
    const char* What;
    Bytes File;
  } cases[] = {
      {"ID 10", TTzxBuilder().Text("t").CodeHeader("PIC").Standard(0xFF, before).Pause(0).Bytes},
      {"ID 11", TTzxBuilder().CodeHeader("PIC").Turbo(0xFF, before).Standard(0xFF, Bytes{1}).Bytes},
      {"ID 14", TTzxBuilder().PureData(0xFF, before).Bytes},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TZX original(c.File);
    const TTAPBlock& block = *ScreenBlocks(original.Tape).front();
    const Bytes written = WithTzxBlockData(c.File, block.Offset(), after);
    ASSERT_EQ(written.size(), c.File.size());
    const auto at = std::size_t(block.Offset());
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (i < at || i > at + 6912) {
        ASSERT_EQ(written[i], c.File[i]) << "offset " << i;
      }
    }
    const TZX reread(written);
    EXPECT_FALSE(reread.Damaged());
    const TTAPBlock& saved = *ScreenBlocks(reread.Tape).front();
    EXPECT_EQ(saved.Data(), after);
    uint8_t check = saved.vBlockType;
    for (uint8_t b : after) check ^= b;
    EXPECT_EQ(saved.ParityByte, check);
  }
}

TEST(TzxWriter, RefusesATapeThatNoLongerHoldsTheBlock) {
  const Bytes file = TTzxBuilder().Standard(0xFF, test::RandomScreen(9)).Bytes;
  const int64_t offset = TZX(file).Tape.GetBlock(1)->Offset();
  EXPECT_THROW(WithTzxBlockData(file, offset + 1, test::RandomScreen(1)), EInOutError);
  EXPECT_THROW(WithTzxBlockData(file, offset, Bytes(100)), EInOutError);
  try {
    WithTzxBlockData(Bytes(file.begin(), file.end() - 1), offset, test::RandomScreen(1));
    ADD_FAILURE() << "a cut-off block was written";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()), "the tape no longer holds a block of 6912 bytes at offset " +
                                         std::to_string(offset) + "; it has changed since it was loaded");
  }
}

}  // namespace
}  // namespace tessel
