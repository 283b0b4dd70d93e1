/*
 * Tests the stream and byte-array helpers of stream_funcs on string streams. Reading past the end
 * raises EReadError, and writing to a failed stream raises EWriteError. Rewind and StreamIsEmpty
 * accept nullptr.
 */
#include "foundation/stream_funcs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "foundation/file_errors.h"
#include "temp_dir_fixture.h"

namespace tessel {
namespace {

TEST(Streams, ReadAndWriteBytesAndWords) {
  std::stringstream s;
  const std::vector<uint8_t> bytes = {0x13, 0x00, 0x00, 0x03};
  EXPECT_EQ(WriteBytes(s, bytes), 4);
  WriteByte(s, 0xFF);
  Rewind(static_cast<std::iostream*>(&s));
  // ReadWord takes the low byte first, so 0x13 then 0x00 give 0x0013.
  EXPECT_EQ(ReadWord(s), 0x0013);
  EXPECT_EQ(ReadByte(s), 0x00);
  std::vector<uint8_t> buffer(10, 0xAA);
  EXPECT_EQ(ReadBytes(s, buffer), 2);  // only two bytes left
  EXPECT_EQ(buffer[0], 0x03);
  EXPECT_EQ(buffer[1], 0xFF);
  EXPECT_EQ(buffer[2], 0xAA);
  // An empty buffer reads nothing without failing, while a single byte read at the end throws.
  EXPECT_EQ(ReadBytes(s, {}), 0);
  EXPECT_THROW(ReadByte(s), EReadError);
  // After a short read the stream still rewinds and reads.
  Rewind(static_cast<std::istream*>(&s));
  EXPECT_EQ(ReadByte(s), 0x13);
}

TEST(Streams, AWordNeedsTwoBytes) {
  std::stringstream s;
  WriteByte(s, 1);
  // A single byte cannot make a word, so the read throws instead of returning half a value.
  EXPECT_THROW(ReadWord(s), EReadError);
}

TEST(Streams, WritingToAFailedStreamRaises) {
  test::TTempDir dir;
  std::ofstream closed;  // never opened
  const uint8_t one[] = {1};
  EXPECT_THROW(WriteBytes(closed, one), EWriteError);
}

TEST(Streams, EmptinessAndClearing) {
  EXPECT_TRUE(StreamIsEmpty(nullptr));
  std::stringstream s;
  EXPECT_TRUE(StreamIsEmpty(&s));
  s << "data";
  EXPECT_EQ(ReadByte(s), 'd');
  // StreamIsEmpty looks at the whole content, not at what is left after the read position.
  EXPECT_FALSE(StreamIsEmpty(&s));
  EXPECT_EQ(ReadByte(s), 'a');  // the position stays where it was
  // ClearStream empties the content, so the next write starts a new string.
  ClearStream(s);
  EXPECT_TRUE(StreamIsEmpty(&s));
  s << "x";
  EXPECT_EQ(s.str(), "x");
  EXPECT_EQ(Rewind(static_cast<std::istream*>(nullptr)), nullptr);
}

TEST(ByteArrays, Helpers) {
  std::vector<uint8_t> b = {1, 2, 3};
  EXPECT_EQ(ByteCount(b), 3);
  SetByteCount(b, 5);
  EXPECT_EQ(b, (std::vector<uint8_t>{1, 2, 3, 0, 0}));
  SetByteCount(b, 0);
  EXPECT_TRUE(BytesEmpty(b));

  const std::vector<uint8_t> data = {0x50, 0x4B, 0x03, 0x04};
  const std::vector<uint8_t> zip = {0x50, 0x4B}, other = {0x4D, 0x5A}, longer = {0x50, 0x4B, 0x03, 0x04, 0x05};
  EXPECT_TRUE(BytesStartWith(data, zip));
  EXPECT_TRUE(BytesStartWith(data, {}));
  EXPECT_FALSE(BytesStartWith(data, other));
  EXPECT_FALSE(BytesStartWith(data, longer));

  // SameBytes compares the first Count bytes and is false when either array is shorter than Count;
  // a count of 0 compares equal.
  EXPECT_TRUE(SameBytes(data, longer, 4));
  EXPECT_FALSE(SameBytes(data, longer, 5));  // data is shorter than the count
  EXPECT_FALSE(SameBytes(data, other, 1));
  EXPECT_TRUE(SameBytes(data, other, 0));
}

}  // namespace
}  // namespace tessel
