#include "app/loading_fit.h"

#include <algorithm>

#include "screen/display_frame.h"

namespace tessel {

TLoadingFit FitLoadingView(QSize view, int zoom, QSize frame, QSize work) {
  const int factor = std::max(1, zoom / 100);
  const QSize needed(TDisplayFrame::Width * factor, TDisplayFrame::Height * factor);
  const QSize grow(std::max(0, needed.width() - view.width()), std::max(0, needed.height() - view.height()));
  if (grow == QSize(0, 0)) return {grow, 100 * factor};
  const QSize grown = frame + grow;
  if (grown.width() <= work.width() && grown.height() <= work.height()) return {grow, 100 * factor};
  const int fits = std::min(view.width() / TDisplayFrame::Width, view.height() / TDisplayFrame::Height);
  return {{0, 0}, 100 * std::max(1, std::min(factor - 1, fits))};
}

}  // namespace tessel
