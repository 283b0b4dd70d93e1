#include "app/anchor_layout.h"

#include <QWidget>

#include <cmath>

namespace tessel {

int ScaleAt(int n, double dpi) { return int(std::lround(n * dpi / 96.0)); }

void TAnchorLayout::Add(QWidget* control, QRect rect, unsigned anchors) {
  if (rect.isEmpty()) rect.setSize(control->sizeHint());
  Items.push_back({control, rect, anchors});
}

QRect TAnchorLayout::Place(QRect design, unsigned anchors, QSize designClient, QSize client, double dpi) {
  const int left = ScaleAt(design.left(), dpi), top = ScaleAt(design.top(), dpi);
  const int width = ScaleAt(design.width(), dpi), height = ScaleAt(design.height(), dpi);
  // Distances to the right and bottom edges as designed, scaled like the rest.
  const int right = ScaleAt(designClient.width() - design.left() - design.width(), dpi);
  const int bottom = ScaleAt(designClient.height() - design.top() - design.height(), dpi);
  QRect r(left, top, width, height);
  if ((anchors & AnchorRight) && (anchors & AnchorLeft))
    r.setWidth(std::max(0, client.width() - right - left));
  else if (anchors & AnchorRight)
    r.moveLeft(client.width() - right - width);
  if ((anchors & AnchorBottom) && (anchors & AnchorTop))
    r.setHeight(std::max(0, client.height() - bottom - top));
  else if (anchors & AnchorBottom)
    r.moveTop(client.height() - bottom - height);
  return r;
}

void TAnchorLayout::Apply(QSize client, double dpi) const {
  for (const TItem& item : Items) item.Control->setGeometry(Place(item.Rect, item.Anchors, Design, client, dpi));
}

}  // namespace tessel
