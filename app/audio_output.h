#pragma once
// Plays a WAV image from memory on the default audio output, asynchronously.

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "tape/wave_file.h"

class QAudioSink;
class QBuffer;
class QTimer;

namespace tessel {

// The system refused to play; the message reads
// "Cannot play audio: Error 0000000N: <reason>".
class EPlaybackException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The codes in the message. Values 1 to 4 are the sink's own error numbers
// (QAudio::Error); the others mark failures found before a sink exists.
enum TPlaybackError : uint32_t {
  PlaybackOpenError = 1,
  PlaybackIOError = 2,
  PlaybackUnderrunError = 3,
  PlaybackFatalError = 4,
  PlaybackNoDevice = 0x100,
  PlaybackBadImage = 0x101,
};

// "Cannot play audio: Error " + code as 8 upper-case hex digits + ": " + reason.
std::string PlaybackErrorMessage(uint32_t code, const std::string& reason);

class TAudioOutput : public QObject {
  Q_OBJECT

 public:
  explicit TAudioOutput(QObject* parent = nullptr);
  ~TAudioOutput() override;
  TAudioOutput(const TAudioOutput&) = delete;
  TAudioOutput& operator=(const TAudioOutput&) = delete;

  // Starts playing a closed WAV image (PCM, 8 or 16 bits) on the default output
  // and returns at once; a sound already playing is stopped first. The player
  // keeps the image until the sound has stopped or ended, so the caller may drop
  // its reference. No output device, an image the sink cannot take or a refused
  // start throws EPlaybackException and leaves the player idle.
  void Play(std::shared_ptr<const TWaveFile> wave);

  // Stops the sound, if any, and releases the image. Always succeeds; emits nothing.
  void Stop();

  bool Playing() const;
  // How far the device has sounded the image, in µs from its first sample, as
  // the sound server reports it (its own latency included); -1 when idle.
  int64_t PlayedUs() const;
  // What the image lasts, from its sample count.
  int64_t DurationUs() const { return vDurationUs; }
  // Playing, and the position moved lately: the sound is still going out.
  bool Advancing() const;

 signals:
  // The last sample has been sounded; the player is idle again when this
  // arrives. Not emitted by Stop.
  void Finished();

 private:
  void SinkStateChanged();
  void Watch();
  void Drained();

  std::shared_ptr<const TWaveFile> Wave;
  std::unique_ptr<QBuffer> Source;
  std::unique_ptr<QAudioSink> Sink;
  // Follows the device's position while playing, to find the true end.
  std::unique_ptr<QTimer> WatchTimer;
  int64_t vDurationUs = 0;
  int64_t LastPosition = -1;
  QElapsedTimer SinceAdvance;
  QElapsedTimer SincePlay;
  // When the first sample was heard, on SincePlay's clock; -1 before.
  int64_t FirstSoundMs = -1;
  bool AllHandedOver = false;
};

}  // namespace tessel
