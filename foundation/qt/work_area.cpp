#include "foundation/qt/work_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace tessel {

QList<QRect> WorkAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  return areas;
}

bool TitleBarReachable(const QRect& client, const QMargins& frame, const QList<QRect>& workAreas, int grip) {
  const QRect title(client.left() - frame.left(), client.top() - frame.top(),
                    client.width() + frame.left() + frame.right(), std::max(frame.top(), 1));
  const int needed = std::min(grip, title.width());
  return std::any_of(workAreas.begin(), workAreas.end(), [&](const QRect& work) {
    const QRect on = work.intersected(title);
    return on.height() == title.height() && on.width() >= needed;
  });
}

QRect NearestWorkArea(const QRect& rect, const QList<QRect>& workAreas) {
  const QPoint centre = rect.center();
  QRect nearest;
  long long best = LLONG_MAX;
  for (const QRect& work : workAreas) {
    const long long dx = centre.x() < work.left() ? work.left() - centre.x() : std::max(0, centre.x() - work.right());
    const long long dy = centre.y() < work.top() ? work.top() - centre.y() : std::max(0, centre.y() - work.bottom());
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = work;
    }
  }
  return nearest;
}

QRect MovedInto(const QRect& client, const QMargins& frame, const QRect& work) {
  const QRect outer = client.marginsAdded(frame);
  QPoint at = outer.topLeft();
  // Right and bottom first, then left and top: when the frame is larger than
  // the work area, the title bar and the left edge are what stay on it.
  at.setX(std::min(at.x(), work.x() + work.width() - outer.width()));
  at.setY(std::min(at.y(), work.y() + work.height() - outer.height()));
  at.setX(std::max(at.x(), work.x()));
  at.setY(std::max(at.y(), work.y()));
  return client.translated(at - outer.topLeft());
}

QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry(), client = window.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

}  // namespace tessel
