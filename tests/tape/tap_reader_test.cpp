#include "tape/tap_reader.h"

#include <sstream>

#include <gtest/gtest.h>

#include "tape_builder_fixture.h"

namespace tessel {
namespace {

using test::TTapeBuilder;

std::vector<uint8_t> HeaderAndScreen() { return TTapeBuilder().CodeHeader("pic").Data(test::FilledScreen(0x55)).Bytes; }

TEST(TapReader, HeaderThenScreenEndingAtEndOfFile) {
  const auto bytes = HeaderAndScreen();
  TAP tape(bytes);
  ASSERT_EQ(tape.Count(), 2u);
  EXPECT_EQ(tape.HIGH(), 2);
  EXPECT_EQ(tape.LENGTH(), 2);

  auto* header = dynamic_cast<const THeaderBlock*>(tape.GetBlock(1));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->Offset(), 3);
  EXPECT_EQ(header->BlockType(), 3);  // the header's type, not the flag
  EXPECT_EQ(header->TTAPBlock::BlockType(), 0);
  EXPECT_EQ(header->Length(), 6912);  // the header's length word, not its 17 bytes
  EXPECT_EQ(header->TTAPBlock::Length(), 17);

  const TTAPBlock* screen = tape.GetBlock(2);
  ASSERT_NE(dynamic_cast<const TDataBlock*>(screen), nullptr);
  EXPECT_EQ(screen->Length(), 6912);
  EXPECT_EQ(screen->Offset(), 24);  // 2 + 19 + 2 + 1
  EXPECT_EQ(screen->BlockType(), 255);
  EXPECT_EQ(screen->Data(), test::FilledScreen(0x55));
  EXPECT_EQ(screen->ParityByte, 255);  // 255 xor an even number of equal bytes
  EXPECT_EQ(screen->Tag, 0);
}

// Tapes that stop early or end in a fragment (a lone byte, a bare length
// word): what stands before it is read, the fragment is dropped, nothing is raised.
TEST(TapReader, TruncatedOrFragmentEndingsStopQuietly) {
  const auto whole = HeaderAndScreen();
  auto cut = [&](std::size_t n) { return std::vector<uint8_t>(whole.begin(), whole.end() - n); };
  auto plus = [&](std::initializer_list<uint8_t> tail) {
    auto b = whole;
    b.insert(b.end(), tail);
    return b;
  };
  // CutShortAt: the offset of the length word of a block whose bytes run past
  // the end; a bare length word or a lone byte is padding, not a cut.
  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t blocks;
    int64_t cutShortAt;
  } cases[] = {
      {"empty file", {}, 0, -1},
      {"a single byte", {0x13}, 0, -1},
      {"a length word alone", {0x13, 0x00}, 0, -1},
      {"last byte missing", cut(1), 1, 21},
      {"half a length word after the header", cut(6915), 1, -1},
      {"a length word after the header", cut(6914), 1, -1},
      {"trailing single byte", plus({0x42}), 2, -1},
      {"trailing zero length word", plus({0x00, 0x00}), 2, -1},
      {"trailing length word 1", plus({0x01, 0x00}), 2, -1},
      {"length word far past the end", plus({0xFF, 0xFF, 0xFF, 0x00, 0xFF}), 2, 6937},
      {"length word one past the end", plus({0x03, 0x00, 0xFF, 0x00}), 2, 6937},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<TAP> tape;
    ASSERT_NO_THROW(tape.emplace(std::span<const uint8_t>(c.bytes)));
    EXPECT_EQ(tape->Count(), c.blocks);
    EXPECT_EQ(tape->CutShortAt, c.cutShortAt);
  }
}

TEST(TapReader, BadBlocksRaiseCannotLoadBlock) {
  auto badChecksum = HeaderAndScreen();
  badChecksum.back() ^= 0x01;
  auto badHeaderChecksum = HeaderAndScreen();
  badHeaderChecksum[20] ^= 0x80;
  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"checksum off by one bit", badChecksum, "Cannot load block 2 at offset 24: checksum does not match"},
      {"header checksum off by one bit", badHeaderChecksum, "Cannot load block 1 at offset 3: checksum does not match"},
      {"length word 0 in the middle", TTapeBuilder().CodeHeader("a").Raw({0, 0, 0xFF}).Bytes,
       "Cannot load block 2 at offset 24: its length word 0 leaves no room for a flag and a checksum"},
      {"length word 1 in the middle", TTapeBuilder().Raw({1, 0, 0xFF}).CodeHeader("a").Bytes,
       "Cannot load block 1 at offset 3: its length word 1 leaves no room for a flag and a checksum"},
      {"length word 1 before a last byte", TTapeBuilder().Raw({1, 0, 0xFF}).Bytes,
       "Cannot load block 1 at offset 3: its length word 1 leaves no room for a flag and a checksum"},
      {"length 2 with checksum not the flag", TTapeBuilder().Raw({2, 0, 0x07, 0x06}).Bytes,
       "Cannot load block 1 at offset 3: checksum does not match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      TAP tape{std::span<const uint8_t>(c.bytes)};
      ADD_FAILURE() << "no error raised";
    } catch (const ETapeLoadingError& e) {
      // The reader's message names the block and the offset info lists for it.
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_NE(dynamic_cast<const EInOutError*>(&e), nullptr);
    }
  }
}

TEST(TapReader, OnlyLengthWord19WithFlag0MakesAHeader) {
  struct TCase {
    std::size_t dataSize;
    uint8_t flag;
    bool header;
  } cases[] = {{17, 0, true}, {17, 255, false}, {17, 1, false}, {15, 0, false}, {18, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length word " << c.dataSize + 2 << ", flag " << int(c.flag));
    auto data = test::HeaderData(3, "abc", 100, 200, 300);
    data.resize(c.dataSize);
    TAP tape(TTapeBuilder().Block(c.flag, data).Bytes);
    ASSERT_EQ(tape.Count(), 1u);
    EXPECT_EQ(dynamic_cast<const THeaderBlock*>(tape.GetBlock(1)) != nullptr, c.header);
    EXPECT_EQ(dynamic_cast<const TDataBlock*>(tape.GetBlock(1)) != nullptr, !c.header);
    EXPECT_EQ(tape.GetBlock(1)->Length(), c.dataSize);
  }
}

TEST(TapReader, EmptyBlockLoadsWhenChecksumEqualsFlag) {
  const auto bytes = TTapeBuilder().Raw({2, 0, 0x07, 0x07}).CodeHeader("x").Bytes;
  TAP tape(bytes);
  ASSERT_EQ(tape.Count(), 2u);
  EXPECT_TRUE(tape.GetBlock(1)->Data().empty());
  EXPECT_EQ(tape.GetBlock(1)->BlockType(), 7);
  EXPECT_EQ(tape.GetBlock(2)->Offset(), 7);
}

TEST(TapReader, GetBlockIsOneBased) {
  const auto bytes = TTapeBuilder().Data(std::vector<uint8_t>{1}).Data(std::vector<uint8_t>{2, 2}).Bytes;
  TAP tape(bytes);
  for (int index : {-1, 0, 3}) {
    EXPECT_FALSE(tape.ValidIndex(index)) << index;
    EXPECT_EQ(tape.GetBlock(index), nullptr) << index;
  }
  ASSERT_TRUE(tape.ValidIndex(1));
  EXPECT_EQ(tape.GetBlock(1)->Data(), std::vector<uint8_t>{1});
  EXPECT_EQ(tape.GetBlock(2)->Data(), (std::vector<uint8_t>{2, 2}));
}

// The blocks view the tape's one buffer; a block asked for by number is made
// then and kept, wherever it stands among the places the tape remembers
// (every 32nd block of a TAP), and a walk shows the same blocks.
TEST(TapReader, EveryBlockOfAManyBlockTapeViewsItsBytesInPlace) {
  TTapeBuilder builder;
  for (int i = 0; i < 100; ++i) builder.Data(test::RandomBytes(std::size_t(i % 7), uint32_t(i)));
  builder.CodeHeader("last");
  const TAP tape(builder.Bytes);
  ASSERT_EQ(tape.Count(), 101u);
  std::size_t offset = 0;
  for (int32_t i = 1; i <= 100; ++i) {
    SCOPED_TRACE(i);
    const TTAPBlock* block = tape.GetBlock(i);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Offset(), int64_t(offset + 3));
    EXPECT_EQ(block->Data(), test::RandomBytes(std::size_t((i - 1) % 7), uint32_t(i - 1)));
    EXPECT_EQ(block->Data().data(), tape.Blocks.Buffer().data() + offset + 3);
    EXPECT_EQ(tape.GetBlock(i), block);
    offset += 4 + std::size_t((i - 1) % 7);
  }
  EXPECT_NE(dynamic_cast<const THeaderBlock*>(tape.GetBlock(101)), nullptr);
  int32_t number = 0;
  for (const TTAPBlock& walked : tape.Blocks) {
    const TTAPBlock& kept = *tape.GetBlock(++number);
    EXPECT_EQ(walked.Offset(), kept.Offset());
    EXPECT_EQ(walked.Data().data(), kept.Data().data());
    EXPECT_EQ(walked.BlockType(), kept.BlockType());
    EXPECT_EQ(walked.ParityByte, kept.ParityByte);
  }
  EXPECT_EQ(number, 101);
}

// A block kept beyond its tape keeps the bytes it views alive.
TEST(TapReader, ABlockCopiedOutlivesItsTape) {
  TDataBlock kept;
  {
    const TAP tape(HeaderAndScreen());
    kept = static_cast<const TDataBlock&>(*tape.GetBlock(2));
  }
  EXPECT_EQ(kept.Data(), test::FilledScreen(0x55));
}

TEST(TapReader, HeaderAccessorsReadLittleEndianAndKeepSpaces) {
  auto data = test::HeaderData(3, "SPRING", 0, 0, 0);
  data[4] = 0xA9;                    // a Latin-1 byte in the middle of the name
  data[11] = 0x00, data[12] = 0x1B;  // length 6912
  data[13] = 0x00, data[14] = 0x40;  // start 16384
  data[15] = 0x34, data[16] = 0x12;
  TAP tape(TTapeBuilder().Block(0, data).Bytes);
  auto* h = dynamic_cast<const THeaderBlock*>(tape.GetBlock(1));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Name(), "SPR\u00A9NG    ");
  EXPECT_EQ(h->Length(), 6912);
  EXPECT_EQ(h->P1(), 16384);
  EXPECT_EQ(h->P2(), 0x1234);
}

TEST(TapReader, HeaderAccessorsOfAShortBlockReadNothingBeyondIt) {
  THeaderBlock h;
  h.Bytes = {3, 'A', 'B'};
  EXPECT_EQ(h.BlockType(), 3);
  EXPECT_EQ(h.Name(), "AB");
  EXPECT_EQ(h.Length(), 0);
  EXPECT_EQ(h.P2(), 0);
}

TEST(TapReader, LoadNeverReadsPastItsInput) {
  const std::vector<uint8_t> body = {0xFF, 1, 2, 3, 0xFF ^ 1 ^ 2 ^ 3};
  struct TCase {
    std::size_t pos;
    uint16_t blockLen;
    int blockType;
    bool ok;
  } cases[] = {
      {0, 5, -1, true},  {0, 5, 255, true}, {0, 5, 0, false},  {0, 6, -1, false}, {0, 65535, -1, false},
      {1, 4, -1, false}, {5, 2, -1, false}, {9, 2, -1, false}, {0, 1, -1, false}, {0, 0, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pos " << c.pos << " len " << c.blockLen << " type " << c.blockType);
    TDataBlock block;
    EXPECT_EQ(block.Load(body, c.pos, 1000, c.blockLen, c.blockType), c.ok);
    if (c.ok) {
      EXPECT_EQ(block.Offset(), 1001);
      EXPECT_EQ(block.Data(), (std::vector<uint8_t>{1, 2, 3}));
    } else {
      EXPECT_THROW(block.Create(body, c.pos, 1000, c.blockLen, c.blockType), ETapeLoadingError);
    }
  }
}

TEST(TapReader, StreamOffsetsAreAbsolutePositions) {
  std::string text(100, 'x');
  const auto tape = HeaderAndScreen();
  text.append(tape.begin(), tape.end());
  std::istringstream in(text);
  in.seekg(100);
  TAP parsed(in);
  ASSERT_EQ(parsed.Count(), 2u);
  EXPECT_EQ(parsed.GetBlock(1)->Offset(), 103);
  EXPECT_EQ(parsed.GetBlock(2)->Offset(), 124);
}

TEST(TapReader, StreamRejectsBadBlocksAndFailedStreams) {
  auto bytes = HeaderAndScreen();
  bytes[10] ^= 1;
  std::istringstream bad(std::string(bytes.begin(), bytes.end()));
  EXPECT_THROW(TAP{bad}, ETapeLoadingError);

  std::istringstream failed("abc");
  failed.setstate(std::ios::failbit);
  EXPECT_THROW(TAP{failed}, EInOutError);

  std::istringstream drained("");
  drained.get();
  EXPECT_EQ(TAP(drained).Count(), 0u);
}

TEST(TapReader, FileReadEqualsBytesRead) {
  test::TTempDir dir;
  const auto bytes = TTapeBuilder()
                         .Header(0, "loader", 100, 10, 100)
                         .Data(test::RandomBytes(100, 1))
                         .CodeHeader("pic")
                         .Data(test::RandomScreen(2))
                         .Bytes;
  test::WriteFile(dir / "game.tap", bytes);
  TAP fromFile(dir / "game.tap");
  TAP fromBytes(bytes);
  ASSERT_EQ(fromFile.Count(), 4u);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(fromFile.GetBlock(i)->Data(), fromBytes.GetBlock(i)->Data());
    EXPECT_EQ(fromFile.GetBlock(i)->Offset(), fromBytes.GetBlock(i)->Offset());
  }
}

TEST(TapReader, UnreadableFilesRaiseNamingTheFile) {
  test::TTempDir dir;
  std::filesystem::create_directory(dir / "folder.tap");
  for (const auto& path : {dir / "missing.tap", dir / "folder.tap"}) {
    SCOPED_TRACE(path.string());
    try {
      TAP tape(path);
      ADD_FAILURE() << "no error raised";
    } catch (const ETapeLoadingError&) {
      ADD_FAILURE() << "a file error reported as a bad block";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

TEST(TapReader, BadBlockInAFileRaises) {
  test::TTempDir dir;
  auto bytes = HeaderAndScreen();
  bytes[100] ^= 0x10;
  test::WriteFile(dir / "bad.tap", bytes);
  EXPECT_THROW(TAP(dir / "bad.tap"), ETapeLoadingError);
}

}  // namespace
}  // namespace tessel
