#include "tape/wave_file.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tape/tap_reader.h"
#include "tape_builder_fixture.h"

namespace tessel {
namespace {

uint32_t Le(const std::vector<uint8_t>& b, std::size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

std::string Tag(const std::vector<uint8_t>& b, std::size_t at) {
  return std::string(b.begin() + at, b.begin() + at + 4);
}

TEST(WaveFile, ClosedAtOnceIsABareHeader) {
  TWaveFile wav(16, 22050, 1);
  EXPECT_EQ(wav.Position(), 44u);
  wav.Close();
  const auto& b = wav.Bytes();
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Tag(b, 0), "RIFF");
  EXPECT_EQ(Le(b, 4, 4), 36u);
  EXPECT_EQ(Tag(b, 8), "WAVE");
  EXPECT_EQ(Tag(b, 12), "fmt ");
  EXPECT_EQ(Le(b, 16, 4), 16u);
  EXPECT_EQ(Le(b, 20, 2), 1u);
  EXPECT_EQ(Tag(b, 36), "data");
  EXPECT_EQ(Le(b, 40, 4), 0u);
}

TEST(WaveFile, FormatFields) {
  struct TCase {
    uint8_t bits;
    uint16_t hz;
    uint8_t channels;
    uint32_t byteRate;
    uint16_t frame;
  } cases[] = {
      {16, 22050, 1, 44100, 2},  {8, 11025, 2, 22050, 2},  {8, 44100, 1, 44100, 1},
      {16, 65535, 2, 262140, 4}, {12, 11025, 1, 16538, 2},  // 1.5 bytes a frame rounds half up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.bits) << " bits, " << c.hz << " Hz, " << int(c.channels) << " channels");
    TWaveFile wav(c.bits, c.hz, c.channels);
    const auto& b = wav.Bytes();
    EXPECT_EQ(Le(b, 22, 2), c.channels);
    EXPECT_EQ(Le(b, 24, 4), c.hz);
    EXPECT_EQ(Le(b, 28, 4), c.byteRate);
    EXPECT_EQ(Le(b, 32, 2), c.frame);
    EXPECT_EQ(Le(b, 34, 2), c.bits);
    EXPECT_EQ(wav.Header.BytesPerSample, c.byteRate);
  }
}

TEST(WaveFile, CloseWritesSizesForTheCurrentEnd) {
  TWaveFile wav(16, 22050, 1);
  wav.WriteFill(0x11, 1000);
  wav.Close();
  EXPECT_EQ(wav.Position(), 1044u);
  EXPECT_EQ(Le(wav.Bytes(), 4, 4), 1036u);
  EXPECT_EQ(Le(wav.Bytes(), 40, 4), 1000u);
  EXPECT_EQ(wav.Bytes()[44], 0x11);

  const std::vector<uint8_t> more = {1, 2, 3};
  wav.Write(more);
  wav.Close();
  ASSERT_EQ(wav.Size(), 1047u);
  EXPECT_EQ(Le(wav.Bytes(), 4, 4), 1039u);
  EXPECT_EQ(Le(wav.Bytes(), 40, 4), 1003u);
  EXPECT_EQ(wav.Bytes()[1046], 3);
  EXPECT_EQ(wav.Header.DataSize, 1003u);
}

TEST(WaveFile, WritesGoToThePosition) {
  TWaveFile wav(8, 8000, 1);
  wav.WriteFill(7, 10);
  wav.Seek(46);
  const std::vector<uint8_t> two = {0xA, 0xB};
  wav.Write(two);
  EXPECT_EQ(wav.Size(), 54u);
  EXPECT_EQ(wav.Position(), 48u);
  EXPECT_EQ(std::vector<uint8_t>(wav.Bytes().begin() + 44, wav.Bytes().end()),
            (std::vector<uint8_t>{7, 7, 0xA, 0xB, 7, 7, 7, 7, 7, 7}));
  wav.Seek(54);
  const std::vector<uint8_t> frame = {1, 2};
  wav.WriteRepeat(frame, 3);
  EXPECT_EQ(std::vector<uint8_t>(wav.Bytes().begin() + 54, wav.Bytes().end()),
            (std::vector<uint8_t>{1, 2, 1, 2, 1, 2}));
}

// A streamed file goes out in pieces that join to the very bytes the whole
// image would have held, whatever the piece size, and never holds more than
// about one piece.
TEST(WaveFile, StreamedPiecesJoinToTheWholeImage) {
  const auto make = [](TWaveFile& wav) {
    for (int run = 0; run < 50; ++run) {
      wav.WriteFill(uint8_t(run), std::size_t(run) * 37);
      const uint8_t frame[] = {uint8_t(run), 0x80};
      wav.WriteRepeat(frame, std::size_t(run) * 11);
    }
  };
  TWaveFile whole(16, 22050, 1);
  make(whole);
  whole.Close();
  for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(1) << 20}) {
    SCOPED_TRACE(chunk);
    TWaveFile streamed(16, 22050, 1);
    std::vector<uint8_t> joined;
    std::size_t largestBuffer = 0;
    streamed.StreamTo(
        [&](std::span<const uint8_t> piece) {
          joined.insert(joined.end(), piece.begin(), piece.end());
          largestBuffer = std::max(largestBuffer, piece.size());
        },
        whole.Size() - sizeof(TWaveFile::THeader), chunk);
    make(streamed);
    streamed.Close();
    EXPECT_EQ(joined, whole.Bytes());
    EXPECT_LE(largestBuffer, std::max<std::size_t>(chunk, 49 * 37));  // a piece, or the longest run written at once
  }
}

TEST(WaveFile, StreamThatBreaksItsPromiseFailsAtClose) {
  for (uint64_t promised : {uint64_t(99), uint64_t(101)}) {
    TWaveFile wav(8, 22050, 1);
    std::size_t sent = 0;
    wav.StreamTo([&](std::span<const uint8_t> piece) { sent += piece.size(); }, promised, 10);
    wav.WriteFill(0x80, 100);
    EXPECT_THROW(wav.Close(), std::logic_error) << promised;
    EXPECT_THROW(wav.Seek(0), std::logic_error);
  }
  TWaveFile late(8, 22050, 1);
  late.WriteFill(0x80, 1);
  EXPECT_THROW(late.StreamTo([](std::span<const uint8_t>) {}, 1), std::logic_error);
}

TEST(WaveFile, SaveWritesTheImageAndReplacesAnOldFile) {
  test::TTempDir dir;
  test::WriteFile(dir / "out.wav", std::vector<uint8_t>(5000, 0xEE));
  TWaveFile wav(16, 22050, 1);
  wav.WriteFill(0x42, 300);
  wav.Close();
  wav.SaveToFile(dir / "out.wav");
  EXPECT_EQ(test::ReadFile(dir / "out.wav"), wav.Bytes());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.wav"});  // no temporary left beside it
}

TEST(WaveFile, SaveFailuresNameTheFileAndLeaveNothingBehind) {
  test::TTempDir dir;
  std::filesystem::create_directory(dir / "taken.wav");
  TWaveFile wav(16, 22050, 1);
  wav.Close();
  for (const auto& target : {dir / "taken.wav", dir / "no-such-folder" / "x.wav"}) {
    SCOPED_TRACE(target.string());
    try {
      wav.SaveToFile(target);
      ADD_FAILURE() << "no error raised";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken.wav"});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.wav"));
  }
}

// A file-size limit makes the write itself fail part way, as a full disk
// would; root ignores permission bits, so this is how the test forces it.
TEST(WaveFile, FailedWriteKeepsTheOldFile) {
  test::TTempDir dir;
  const std::vector<uint8_t> old(100, 0x5A);
  test::WriteFile(dir / "song.wav", old);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    TWaveFile wav(16, 22050, 1);
    wav.WriteFill(1, 100000);
    wav.Close();
    try {
      wav.SaveToFile(dir / "song.wav");
    } catch (const EInOutError& e) {
      _exit(std::string(e.what()).find("song.wav") != std::string::npos ? 42 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42) << "1: the save reported success; 2: the message lacks the file name";
  EXPECT_EQ(test::ReadFile(dir / "song.wav"), old);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.wav"});
}

}  // namespace
}  // namespace tessel
