// Plays into a real sound server: tests/tools/with-pulse.sh starts PulseAudio
// with a null sink around each test, and parec records what reaches it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/audio_output.h"
#include "foundation/qt/debug_out.h"

namespace tessel {
namespace {

constexpr int Rate = 22050;

// Square-wave bursts of pseudo-random lengths: a signal whose cross-correlation
// has one clear peak, so the recording can be aligned without time stamps.
std::vector<int16_t> TestSignal(int samples) {
  std::mt19937 random(6912);
  std::vector<int16_t> s;
  int16_t level = 12000;
  while (static_cast<int>(s.size()) < samples) {
    const int run = 4 + static_cast<int>(random() % 40);
    for (int i = 0; i < run && static_cast<int>(s.size()) < samples; ++i) s.push_back(level);
    level = static_cast<int16_t>(-level);
  }
  return s;
}

std::shared_ptr<TWaveFile> Wave(const std::vector<int16_t>& samples) {
  auto wave = std::make_shared<TWaveFile>(16, Rate, 1);
  std::vector<uint8_t> bytes;
  for (int16_t v : samples) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  wave->Write(bytes);
  wave->Close();
  return wave;
}

class TRecorder {
 public:
  TRecorder() {
    Parec.start("parec",
                {"-d", "test_sink.monitor", "--format=s16le", "--rate=22050", "--channels=1", "--latency-msec=20"});
    EXPECT_TRUE(Parec.waitForStarted(5000));
    // The monitor delivers silence as soon as the stream is connected.
    QElapsedTimer t;
    t.start();
    while (Parec.bytesAvailable() == 0 && t.elapsed() < 5000) Parec.waitForReadyRead(100);
  }
  std::vector<int16_t> Stop() {
    Parec.terminate();
    Parec.waitForFinished(5000);
    const QByteArray raw = Parec.readAllStandardOutput();
    std::vector<int16_t> s(static_cast<std::size_t>(raw.size() / 2));
    std::memcpy(s.data(), raw.constData(), s.size() * 2);
    return s;
  }

 private:
  QProcess Parec;
};

void Wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Where the reference's first sample sits in the recording, found by the peak
// of the normalised cross-correlation of a tenth of a second taken from inside
// the reference (the monitor of a null sink misses the first few milliseconds
// after it wakes, so the very start is no good probe). May lie before 0.
struct TMatch {
  long Start = 0;
  double Correlation = 0;
};

TMatch Align(const std::vector<int16_t>& recording, const std::vector<int16_t>& reference, std::size_t probeAt) {
  const std::size_t probe = Rate / 10;
  TMatch best;
  double refEnergy = 0;
  for (std::size_t i = 0; i < probe; ++i) refEnergy += double(reference[probeAt + i]) * reference[probeAt + i];
  for (std::size_t off = 0; off + probe <= recording.size(); ++off) {
    double dot = 0, energy = 0;
    for (std::size_t i = 0; i < probe; ++i) {
      dot += double(recording[off + i]) * reference[probeAt + i];
      energy += double(recording[off + i]) * recording[off + i];
    }
    const double c = energy > 0 ? dot / std::sqrt(energy * refEnergy) : 0;
    if (c > best.Correlation) best = {static_cast<long>(off) - static_cast<long>(probeAt), c};
  }
  return best;
}

bool Loud(int16_t v) { return std::abs(v) > 1000; }

long FirstLoud(const std::vector<int16_t>& r) {
  for (std::size_t i = 0; i < r.size(); ++i)
    if (Loud(r[i])) return static_cast<long>(i);
  return -1;
}

long LastLoud(const std::vector<int16_t>& r) {
  for (std::size_t i = r.size(); i-- > 0;)
    if (Loud(r[i])) return static_cast<long>(i);
  return -1;
}

// The share of the reference's samples, from `from` on, that the recording
// holds with exactly the same value.
double Identical(const std::vector<int16_t>& recording, const std::vector<int16_t>& reference, long start, long from) {
  long same = 0, total = 0;
  for (long i = from; i < static_cast<long>(reference.size()); ++i, ++total) {
    const long at = start + i;
    if (at >= 0 && at < static_cast<long>(recording.size()) &&
        recording[static_cast<std::size_t>(at)] == reference[static_cast<std::size_t>(i)])
      ++same;
  }
  return total ? double(same) / double(total) : 0;
}

constexpr long MonitorWakeSamples = Rate / 40;  // 25 ms

TEST(AudioOutput, PlaysTheWholeSignalIntoTheSoundServerAndReportsTheEnd) {
  const auto reference = TestSignal(Rate * 3 / 2);
  TAudioOutput player;
  QSignalSpy finished(&player, &TAudioOutput::Finished);
  TRecorder recorder;
  auto wave = Wave(reference);
  std::weak_ptr<const TWaveFile> kept = wave;
  player.Play(std::move(wave));
  EXPECT_TRUE(player.Playing());
  EXPECT_FALSE(kept.expired()) << "the player keeps the image while it plays";

  ASSERT_TRUE(finished.wait(10000));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(player.Playing());
  EXPECT_TRUE(kept.expired()) << "the image is released once the sound has ended";
  Wait(300);
  const auto recording = recorder.Stop();

  const TMatch match = Align(recording, reference, Rate / 2);
  ASSERT_GT(match.Correlation, 0.99);
  // The sound arrives unchanged, sample for sample, up to its very last sample,
  // and nothing follows it.
  EXPECT_LE(FirstLoud(recording) - match.Start, MonitorWakeSamples);
  EXPECT_GT(Identical(recording, reference, match.Start, MonitorWakeSamples), 0.999);
  EXPECT_EQ(LastLoud(recording) - match.Start, static_cast<long>(reference.size()) - 1);
}

// A GUI thread that stalls longer than the output's buffer leaves a gap in the
// signal; the output says so on the debug channel and still plays to the end.
TEST(AudioOutput, AnUnderrunIsReportedAndPlaybackGoesOn) {
  QStringList debug;
  const TDebugOutHook previous = SetDebugOutHook([&](const QString& text) { debug << text; });
  TAudioOutput player;
  QSignalSpy finished(&player, &TAudioOutput::Finished);
  player.Play(Wave(TestSignal(Rate * 6)));
  Wait(500);
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));
  ASSERT_TRUE(finished.wait(15000));
  SetDebugOutHook(previous);
  EXPECT_TRUE(debug.join("\n").contains("Audio underrun at ")) << debug.join("\n").toStdString();
}

// The duration comes from the sample count; the position only moves forward
// while the sound goes out (a null sink renders in bursts, so it may jump) and
// is gone once the sound has ended.
TEST(AudioOutput, ReportsDurationAndPositionWhilePlaying) {
  TAudioOutput player;
  QSignalSpy finished(&player, &TAudioOutput::Finished);
  player.Play(Wave(TestSignal(Rate * 2)));
  EXPECT_EQ(player.DurationUs(), 2'000'000);
  EXPECT_TRUE(player.Advancing());
  int64_t last = 0;
  QElapsedTimer t;
  t.start();
  while (finished.isEmpty() && t.elapsed() < 10000) {
    const int64_t position = player.PlayedUs();
    if (position >= 0) {
      EXPECT_GE(position, last) << "the position never goes back";
      last = position;
    }
    Wait(50);
  }
  ASSERT_EQ(finished.count(), 1);
  EXPECT_GT(last, 0);
  EXPECT_LE(last, 2'000'000);
  EXPECT_EQ(player.PlayedUs(), -1);
  EXPECT_FALSE(player.Advancing());
}

TEST(AudioOutput, StopSilencesTheSoundAtOnceAndReportsNoEnd) {
  const auto reference = TestSignal(Rate * 3);
  TAudioOutput player;
  QSignalSpy finished(&player, &TAudioOutput::Finished);
  TRecorder recorder;
  player.Play(Wave(reference));
  Wait(800);
  player.Stop();
  EXPECT_FALSE(player.Playing());
  Wait(1000);
  const auto recording = recorder.Stop();
  EXPECT_EQ(finished.count(), 0);

  const TMatch match = Align(recording, reference, Rate / 10);
  ASSERT_GT(match.Correlation, 0.99);
  const long heard = LastLoud(recording) - match.Start;
  EXPECT_GT(heard, Rate / 4);
  EXPECT_LT(heard, Rate * 3 / 2) << "the sound went on after Stop";
}

TEST(AudioOutput, PlayingAgainReplacesTheSoundThatIsPlaying) {
  TAudioOutput player;
  QSignalSpy finished(&player, &TAudioOutput::Finished);
  auto first = Wave(TestSignal(Rate * 3));
  std::weak_ptr<const TWaveFile> firstKept = first;
  player.Play(std::move(first));
  Wait(200);
  player.Play(Wave(TestSignal(Rate / 2)));
  EXPECT_TRUE(firstKept.expired());
  ASSERT_TRUE(finished.wait(10000));
  EXPECT_EQ(finished.count(), 1);
}

}  // namespace
}  // namespace tessel
