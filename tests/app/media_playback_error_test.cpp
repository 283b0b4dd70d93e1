#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/audio_output.h"

namespace tessel {
namespace {

using ::testing::MatchesRegex;

std::shared_ptr<TWaveFile> HalfSecondOfTone() {
  auto wave = std::make_shared<TWaveFile>(16, 22050, 1);
  std::vector<uint8_t> samples;
  for (int i = 0; i < 11025; ++i) {
    const int16_t v = (i / 25) % 2 ? 8000 : -8000;
    samples.push_back(static_cast<uint8_t>(v));
    samples.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  wave->Write(samples);
  wave->Close();
  return wave;
}

// Each test runs in its own process under CTest; the sound library reads the
// server address once, when the first audio call is made, so it is set first.
class NoSoundServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static QTemporaryDir nowhere;
    qputenv("PULSE_SERVER", ("unix:" + nowhere.filePath("no-server/pulse.sock")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", nowhere.path().toLocal8Bit());
  }
};

TEST_F(NoSoundServer, PlayingFailsWithTheErrorCodeAndReasonAndStaysIdle) {
  TAudioOutput player;
  auto wave = HalfSecondOfTone();
  std::weak_ptr<const TWaveFile> kept = wave;
  try {
    player.Play(std::move(wave));
    FAIL() << "played without a sound server";
  } catch (const EPlaybackException& e) {
    EXPECT_THAT(e.what(), MatchesRegex("Cannot play audio: Error [0-9A-F]{8}: [A-Z].+"));
  }
  EXPECT_FALSE(player.Playing());
  EXPECT_TRUE(kept.expired()) << "a refused start keeps nothing";
  player.Stop();
  EXPECT_FALSE(player.Playing());
}

TEST(PlaybackImage, ImagesTheSinkCannotTakeAreRefusedBeforeAnyDeviceIsAsked) {
  const auto patched = [](std::size_t at, std::vector<uint8_t> bytes) {
    auto wave = std::make_shared<TWaveFile>(16, 22050, 1);
    wave->WriteFill(0, 100);
    wave->Close();
    wave->Seek(at);
    wave->Write(bytes);
    return wave;
  };
  const struct {
    const char* Fault;
    std::shared_ptr<TWaveFile> Wave;
  } cases[] = {
      {"no image", nullptr},
      {"not RIFF", patched(0, {'R', 'I', 'F', 'X'})},
      {"not PCM", patched(20, {3, 0})},
      {"24-bit samples", patched(34, {24, 0})},
      {"no channels", patched(22, {0, 0})},
      {"rate zero", patched(24, {0, 0, 0, 0})},
  };
  TAudioOutput player;
  for (const auto& c : cases) {
    std::shared_ptr<const TWaveFile> wave = c.Wave;
    try {
      player.Play(wave);
      ADD_FAILURE() << c.Fault;
    } catch (const EPlaybackException& e) {
      EXPECT_THAT(e.what(), MatchesRegex("Cannot play audio: Error 00000101: .+")) << c.Fault;
    }
    EXPECT_FALSE(player.Playing()) << c.Fault;
  }
}

TEST(PlaybackErrorMessage, CodeIsEightUpperCaseHexDigits) {
  EXPECT_EQ(PlaybackErrorMessage(1, "The audio output could not be opened"),
            "Cannot play audio: Error 00000001: The audio output could not be opened");
  EXPECT_EQ(PlaybackErrorMessage(0xDEADBEEF, "x"), "Cannot play audio: Error DEADBEEF: x");
}

}  // namespace
}  // namespace tessel
