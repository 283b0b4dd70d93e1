#pragma once
// The live loading view: while a screen plays, the picture view shows the
// Spectrum's display as it loads that very sound. It follows the sound
// device's own position, not a clock of its own, so a slow start or a stall
// of the sound server holds the picture with the sound. (Qt's PulseAudio sink
// carries its position forward between the server's timing reports, up to
// 1.5 s apart: a stall shows once the next report is in, and the picture then
// waits for the sound to catch up.)

#include <QImage>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

#include "screen/display_frame.h"
#include "tape/loading_timeline.h"

namespace tessel {

class TPictureView;

class TLoadingView : public QObject {
  Q_OBJECT

 public:
  // `position` gives the µs the device has sounded, -1 when it is idle.
  TLoadingView(TPictureView& view, std::function<int64_t()> position);

  // Shows the display at `zoom` percent for the signal ScreenSignal makes of
  // `screen` and `name` at `hz`, and follows the position until Stop.
  void Start(std::span<const uint8_t> screen, const TSpeccyName& name, uint32_t hz, int zoom);
  void Stop();
  bool Active() const { return Timeline.has_value(); }

  // Looks at the position and draws the frame on show if it changed; the
  // ticker runs it at the display's rate.
  void Tick();
  uint64_t ShownFrame() const { return vShownFrame; }
  // Draws frame `index` into the view's picture.
  void Draw(uint64_t index);

 private:
  TPictureView& View;
  std::function<int64_t()> Position;
  QTimer Ticker;
  std::optional<TLoadingTimeline> Timeline;
  ScreenData Screen;
  TDisplayFrame Display;
  QImage Picture;
  int Zoom = 100;
  uint64_t vShownFrame = 0;
};

}  // namespace tessel
