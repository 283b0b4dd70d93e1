#include "app/status_line.h"

#include <QRegularExpression>
#include <QResizeEvent>

#include <algorithm>

namespace tessel {

TStatusLine::TStatusLine(QWidget* parent) : QLabel(parent), ZoomLbl(new QLabel(this)) {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setWordWrap(true);
  ZoomLbl->setObjectName("ZoomLbl");
  ZoomLbl->setAlignment(Qt::AlignRight | Qt::AlignTop);
  ZoomLbl->setToolTip("Zoom: each Spectrum pixel is this many pixels wide and high");
  // An error's bold face is for the message alone.
  QFont plain = ZoomLbl->font();
  plain.setBold(false);
  ZoomLbl->setFont(plain);
}

void TStatusLine::SetZoom(int factor) {
  ZoomLbl->setText(factor > 0 ? QString::fromUtf8("\u00D7%1").arg(factor) : QString());
  PlaceZoom();
  Elide();
}

QString TStatusLine::ZoomText() const { return ZoomLbl->text(); }

// The zoom keeps a corner of its own; the message wraps in the rest.
void TStatusLine::PlaceZoom() {
  const int w = ZoomLbl->text().isEmpty() ? 0 : ZoomLbl->fontMetrics().horizontalAdvance(QString::fromUtf8("  \u00D788"));
  setContentsMargins(0, 0, w, 0);
  ZoomLbl->setGeometry(width() - w, 0, w, height());
  ZoomLbl->setVisible(w > 0);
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
  PlaceZoom();
  Elide();
}

bool TStatusLine::Fits(const QString& text) const {
  const QRect room = contentsRect();
  return fontMetrics().boundingRect(QRect(0, 0, std::max(room.width(), 1), 1 << 20), Qt::TextWordWrap, text).height() <=
         std::max(room.height(), fontMetrics().height());
}

// The quoted names give way first, a character at a time from the middle of
// the longest; the words around them say what happened and stay whole.
void TStatusLine::Elide() {
  QString text = vMessage;
  static const QRegularExpression quoted("\"([^\"]{8,})\"");
  while (!Fits(text)) {
    QRegularExpressionMatch longest;
    for (auto it = quoted.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      if (!longest.hasMatch() || match.capturedLength(1) > longest.capturedLength(1)) longest = match;
    }
    if (!longest.hasMatch()) break;
    QString name = longest.captured(1).remove(QChar(0x2026));
    const qsizetype half = name.size() / 2;
    name = name.left(half - 1) + QChar(0x2026) + name.mid(half + 1);
    text.replace(longest.capturedStart(1), longest.capturedLength(1), name);
  }
  setText(text);
}

}  // namespace tessel
