#include "app/hex_view.h"

#include <QPainter>
#include <QScrollBar>

#include <cstdio>

namespace tessel {

std::string HexDumpRow(std::span<const uint8_t> row, uint32_t address, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, address);
  std::string line = text;
  line += "  ";
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < row.size()) {
      std::snprintf(text, sizeof text, "%02X ", row[i]);
      line += text;
    } else {
      line += "   ";
    }
    if (i == 7) line += ' ';
  }
  line += ' ';
  for (uint8_t b : row) line += (b >= 32 && b < 127) ? char(b) : '.';
  return line;
}

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font("Courier New", 10);
  font.setStyleHint(QFont::Monospace);
  font.setFamilies({"Courier New", "Source Code Pro", "DejaVu Sans Mono", "monospace"});
  setFont(font);
  setFrameShape(QFrame::Box);
  viewport()->setCursor(Qt::IBeamCursor);
}

void THexView::Open(std::span<const uint8_t> data, uint32_t base, int digits) {
  Bytes.assign(data.begin(), data.end());
  Base = base;
  Digits = digits;
  verticalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

QString THexView::Row(int index) const {
  const std::size_t start = std::size_t(index) * 16;
  const std::size_t count = std::min<std::size_t>(16, Bytes.size() - start);
  return QString::fromStdString(HexDumpRow(std::span(Bytes).subspan(start, count), uint32_t(Base + start), Digits));
}

void THexView::UpdateScrollBars() {
  const int lineHeight = fontMetrics().lineSpacing();
  const int visible = std::max(1, viewport()->height() / lineHeight);
  verticalScrollBar()->setRange(0, std::max(0, RowCount() - visible));
  verticalScrollBar()->setPageStep(visible);
  const int width = fontMetrics().horizontalAdvance(QString(Digits + 2 + 16 * 3 + 2 + 16 + 1, 'W'));
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  const int lineHeight = fontMetrics().lineSpacing();
  const int first = verticalScrollBar()->value();
  const int x = 4 - horizontalScrollBar()->value();
  int y = fontMetrics().ascent() + 2;
  for (int row = first; row < RowCount() && y - lineHeight < viewport()->height(); ++row, y += lineHeight)
    painter.drawText(x, y, Row(row));
}

}  // namespace tessel
