#include "app/status_line.h"

#include <QResizeEvent>

namespace tessel {

TStatusLine::TStatusLine(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TStatusLine::SetMessage(const QString& message, TStatusKind kind) {
  vMessage = message;
  vKind = kind;
  setToolTip(message);
  // Errors in the palette's own warning red would fight a dark theme; a
  // bold face reads on any background.
  QFont face = font();
  face.setBold(kind == TStatusKind::Error);
  setFont(face);
  Elide();
}

void TStatusLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void TStatusLine::Elide() { setText(fontMetrics().elidedText(vMessage, Qt::ElideMiddle, std::max(width(), 1))); }

}  // namespace tessel
