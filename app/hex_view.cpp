#include "app/hex_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>

namespace tessel {

namespace {

// Room above the first row, so its accents are not cut by the frame.
constexpr int TopMargin = 2;

}  // namespace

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
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
}

void THexView::Open(std::span<const uint8_t> data, uint32_t base, int digits) {
  Bytes.assign(data.begin(), data.end());
  Base = base;
  Digits = digits;
  Anchor = Current = RowCount() > 0 ? 0 : -1;
  verticalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

QString THexView::Row(int index) const {
  const std::size_t start = std::size_t(index) * 16;
  const std::size_t count = std::min<std::size_t>(16, Bytes.size() - start);
  return QString::fromStdString(HexDumpRow(std::span(Bytes).subspan(start, count), uint32_t(Base + start), Digits));
}

void THexView::SetCurrentRow(int row, bool extend) {
  if (RowCount() == 0) return;
  Current = std::clamp(row, 0, RowCount() - 1);
  if (!extend) Anchor = Current;
  ScrollToCurrent();
  viewport()->update();
}

void THexView::SelectAll() {
  if (RowCount() == 0) return;
  Anchor = 0;
  Current = RowCount() - 1;
  ScrollToCurrent();
  viewport()->update();
}

QString THexView::SelectedText() const {
  if (Current < 0) return {};
  QStringList rows;
  for (int row = FirstSelected(); row <= LastSelected(); ++row) rows << Row(row);
  return rows.join('\n') + '\n';
}

void THexView::CopySelection() const {
  if (Current >= 0) QApplication::clipboard()->setText(SelectedText());
}

// Only rows that fit whole count: the last row is never drawn cut in half at
// the bottom, however tall the window.
int THexView::VisibleRows() const {
  return std::max(1, (viewport()->height() - TopMargin) / fontMetrics().lineSpacing());
}

int THexView::FirstVisibleRow() const { return verticalScrollBar()->value(); }

void THexView::ScrollToCurrent() {
  QScrollBar* bar = verticalScrollBar();
  if (Current < bar->value()) bar->setValue(Current);
  if (Current >= bar->value() + VisibleRows()) bar->setValue(Current - VisibleRows() + 1);
}

void THexView::UpdateScrollBars() {
  const int visible = VisibleRows();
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

void THexView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return CopySelection();
  if (event->matches(QKeySequence::SelectAll)) return SelectAll();
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const int page = VisibleRows();
  switch (event->key()) {
    case Qt::Key_Up:
      return SetCurrentRow(Current - 1, extend);
    case Qt::Key_Down:
      return SetCurrentRow(Current + 1, extend);
    case Qt::Key_PageUp:
      return SetCurrentRow(Current - page, extend);
    case Qt::Key_PageDown:
      return SetCurrentRow(Current + page, extend);
    // Home and End move to the first and last row, with Ctrl as without:
    // a row has no place within it to go to.
    case Qt::Key_Home:
      return SetCurrentRow(0, extend);
    case Qt::Key_End:
      return SetCurrentRow(RowCount() - 1, extend);
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

int THexView::RowAt(int y) const {
  return FirstVisibleRow() + std::max(0, y - TopMargin) / fontMetrics().lineSpacing();
}

void THexView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  SetCurrentRow(RowAt(int(event->position().y())), event->modifiers() & Qt::ShiftModifier);
}

void THexView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) SetCurrentRow(RowAt(int(event->position().y())), true);
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  const int lineHeight = fontMetrics().lineSpacing();
  const int first = FirstVisibleRow();
  const int x = 4 - horizontalScrollBar()->value();
  const int last = std::min(RowCount(), first + VisibleRows());
  for (int row = first; row < last; ++row) {
    const int top = TopMargin + (row - first) * lineHeight;
    const bool selected = Current >= 0 && row >= FirstSelected() && row <= LastSelected();
    if (selected) painter.fillRect(0, top, viewport()->width(), lineHeight, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(x, top + fontMetrics().ascent(), Row(row));
  }
}

}  // namespace tessel
