#pragma once
// An animated GIF of display frames. One global palette holds the 15
// Spectrum colours; after the first frame each frame carries only the
// rectangle that changed, its unchanged pixels transparent, and a frame equal
// to the one before lengthens that one instead: a minute of loading stays a
// few megabytes.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/gif_writer.h"
#include "screen/display_frame.h"

namespace tessel {

class TGifWriter {
 public:
  // Each Spectrum pixel becomes a zoom x zoom block; the animation loops.
  explicit TGifWriter(int zoom);
  ~TGifWriter();
  TGifWriter(const TGifWriter&) = delete;
  TGifWriter& operator=(const TGifWriter&) = delete;

  // Appends a frame shown for `delayCs` hundredths of a second.
  void Add(const TDisplayFrame& frame, int delayCs);
  // The whole file. Throws ECommandError when giflib fails.
  std::vector<uint8_t> Finish();

 private:
  struct TRect {
    int X = 0, Y = 0, W = 0, H = 0;
  };
  void Flush();

  int Zoom;
  std::unique_ptr<TGifEncoder> Gif;
  TDisplayFrame Shown;           // the picture once the pending frame is drawn
  std::vector<uint8_t> Pending;  // the pending frame's rectangle, row by row
  TRect PendingRect;
  int PendingDelay = -1;  // -1: nothing pending
};

}  // namespace tessel
