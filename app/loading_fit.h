#pragma once
// Room for the loading view: the display with its border is 320 x 240 at 1x,
// a quarter wider and taller than the screen the picture view is sized for.

#include <QSize>

namespace tessel {

struct TLoadingFit {
  QSize Grow{0, 0};  // what the window grows by; 0 x 0 when it stays as it is
  int Zoom = 100;    // the loading view's zoom in percent
};

// `view` is the picture view's size and `zoom` its zoom in percent, `frame`
// the window's outer size and `work` the work area of its screen. The view
// keeps the picture's zoom when it fits in the view as it is, or when the
// window can grow by the difference and still fit in the work area; otherwise
// the view shrinks one zoom step (further only if even that does not fit).
TLoadingFit FitLoadingView(QSize view, int zoom, QSize frame, QSize work);

}  // namespace tessel
