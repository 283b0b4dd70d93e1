// The window's Play into a real sound server (tests/tools/with-pulse.sh starts
// PulseAudio with a null sink), recorded from the sink's monitor and read back
// the way a Spectrum reads a tape: by the time between edges. A stop that
// comes early cuts the data block or its checksum; a gap in the sound breaks a
// bit; either fails the decoder.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/main_form.h"
#include "app/sound_player.h"
#include "app/window_fixture.h"
#include "app/window_hooks.h"
#include "tape/tape_builder_fixture.h"
#include "tape/tape_decoder_fixture.h"
#include "tape/wave_file.h"

namespace tessel::test {
namespace {

constexpr int Rate = 22050;

// Pixel bytes whose bits are set with the given probability, attributes plain.
Bytes ScreenWithOnes(double share, uint32_t seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution bit(share);
  Bytes screen(6912);
  for (uint8_t& b : screen)
    for (int i = 0; i < 8; ++i) b = uint8_t(b << 1 | (bit(random) ? 1 : 0));
  return screen;
}

// parec writes straight into a file: through a pipe, a test process that a
// loaded machine leaves unscheduled for a moment would stop the recorder,
// and the server drops what it cannot deliver, which reads as a broken signal.
class TMonitorRecording {
 public:
  explicit TMonitorRecording(const QString& file) : File(file) {
    Parec.start("parec", {"-d", "test_sink.monitor", "--format=s16le", "--rate=22050", "--channels=1",
                          "--latency-msec=250", File});
    EXPECT_TRUE(Parec.waitForStarted(5000));
  }
  // The recording as a 16-bit mono WAV image, for the decoder.
  std::vector<uint8_t> Stop() {
    Parec.terminate();
    Parec.waitForFinished(5000);
    QFile recorded(File);
    EXPECT_TRUE(recorded.open(QIODevice::ReadOnly)) << File.toStdString();
    const QByteArray raw = recorded.readAll();
    TWaveFile wave(16, Rate, 1);
    wave.Write({reinterpret_cast<const uint8_t*>(raw.constData()), std::size_t(raw.size() & ~1)});
    wave.Close();
    return wave.Bytes();
  }

 private:
  QString File;
  QProcess Parec;
};

// Every core busy with work of normal priority, as on a machine that builds
// or renders while the user listens.
class TBusyCores {
 public:
  TBusyCores() {
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      Threads.emplace_back([this] {
        volatile uint64_t x = 1;
        while (!Done) x = x * 6364136223846793005ull + 1442695040888963407ull;
      });
  }
  ~TBusyCores() {
    Done = true;
    for (auto& t : Threads) t.join();
  }

 private:
  std::atomic<bool> Done{false};
  std::vector<std::thread> Threads;
};

// A block as it comes off the signal: flag, data and checksum.
Bytes SignalBlock(uint8_t flag, const Bytes& data) {
  Bytes block = TTapeBuilder().Block(flag, data).Bytes;
  block.erase(block.begin(), block.begin() + 2);
  return block;
}

struct TPlayCase {
  const char* Name;
  double Ones;
  bool Busy;
};

void PrintTo(const TPlayCase& c, std::ostream* out) { *out << c.Name; }

class PlayIntoSoundServer : public ::testing::TestWithParam<TPlayCase> {};

TEST_P(PlayIntoSoundServer, TheWholeSignalArrivesAndPlayStopsOnlyAfterIt) {
  const TPlayCase& c = GetParam();
  TFolder folder;
  const Bytes screen = ScreenWithOnes(c.Ones, 6912);
  std::unique_ptr<TSoundPlayer> player = MakeAudioPlayer();
  TMainForm form(PlainHooks(), *player);
  form.LoadFile(folder.Write("tone.scr", screen));
  ASSERT_TRUE(form.PlayBtn->isEnabled());

  TMonitorRecording recording(QString::fromStdString(folder.Std("recording.raw")));
  std::optional<TBusyCores> busy;
  if (c.Busy) busy.emplace();
  QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
  ASSERT_EQ(form.PlayImageIndex(), 1);
  QDeadlineTimer deadline(120'000);
  while (form.PlayImageIndex() == 1 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  busy.reset();
  ASSERT_EQ(form.PlayImageIndex(), 0) << "Play did not stop by itself";
  const auto wav = recording.Stop();

  const TDecodedWav decoded = DecodeWav(wav);
  ASSERT_EQ(decoded.Error, "");
  ASSERT_EQ(decoded.Blocks.size(), 2u);
  EXPECT_EQ(decoded.Blocks[0].Bytes, SignalBlock(0, HeaderData(3, "tone")));
  EXPECT_EQ(decoded.Blocks[1].Bytes.size(), 6914u) << "the data block was cut short";
  EXPECT_EQ(decoded.Blocks[1].Bytes, SignalBlock(255, screen));
  for (const auto& block : decoded.Blocks) {
    EXPECT_TRUE(block.ChecksumOk());
    EXPECT_EQ(block.LeftoverBits, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayIntoSoundServer,
                         ::testing::Values(TPlayCase{"none_set", 0.0, false}, TPlayCase{"half_set", 0.55, false},
                                           TPlayCase{"all_set", 1.0, false}, TPlayCase{"none_set_busy", 0.0, true},
                                           TPlayCase{"half_set_busy", 0.55, true},
                                           TPlayCase{"all_set_busy", 1.0, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tessel::test
