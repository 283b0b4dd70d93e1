#pragma once
// What the window needs of a sound output: start a WAV image, stop it, and hear
// when it has played out.

#include <cstdint>
#include <functional>
#include <memory>

#include "tape/wave_file.h"

namespace tessel {

class TSoundPlayer {
 public:
  virtual ~TSoundPlayer() = default;
  // Starts at once and returns; throws EPlaybackException when the system refuses.
  virtual void Play(std::shared_ptr<const TWaveFile> wave) = 0;
  virtual void Stop() = 0;
  // Playing, and the device's position has moved lately. The window's stop
  // timer is only a safety net: it never cuts a sound that is still going out.
  virtual bool Advancing() const = 0;
  // How far the device has sounded the image, in µs from its first sample, as
  // the sound server reports it (its latency included); -1 when idle. It never
  // goes back while one image plays, but may jump where a sink renders in bursts.
  virtual int64_t PlayedUs() const = 0;
  // Set by the window; run when the last sample has been sounded.
  std::function<void()> Finished;
};

// The default output through Qt Multimedia.
std::unique_ptr<TSoundPlayer> MakeAudioPlayer();

}  // namespace tessel
