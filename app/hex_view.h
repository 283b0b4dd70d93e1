#pragma once
// A read-only hex dump: address, 16 bytes in hex, the same bytes as characters.
// Whole rows are selected with the mouse or the keyboard and copied as shown.

#include <QAbstractScrollArea>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel {

// One row of the dump: the address in `digits` upper-case hex digits, two
// spaces, 16 byte columns (blank past the end), a space, the printable
// characters with "." for the rest.
std::string HexDumpRow(std::span<const uint8_t> row, uint32_t address, int digits);

class THexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit THexView(QWidget* parent = nullptr);

  // Rows are labelled from `base` with `digits` hex digits. The view keeps its own copy.
  void Open(std::span<const uint8_t> data, uint32_t base, int digits);
  std::size_t Size() const { return Bytes.size(); }
  int RowCount() const { return int((Bytes.size() + 15) / 16); }
  QString Row(int index) const;

  // The current row and the other end of the selection; -1 with no data.
  int CurrentRow() const { return Current; }
  int FirstSelected() const { return std::min(Anchor, Current); }
  int LastSelected() const { return std::max(Anchor, Current); }
  // Moves the current row; with `extend` the selection grows from its anchor.
  void SetCurrentRow(int row, bool extend = false);
  void SelectAll();
  // The selected rows as shown, one a line.
  QString SelectedText() const;
  void CopySelection() const;
  // Rows that fit whole in the view.
  int VisibleRows() const;
  int FirstVisibleRow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void UpdateScrollBars();
  int RowAt(int y) const;
  void ScrollToCurrent();

  std::vector<uint8_t> Bytes;
  uint32_t Base = 0;
  int Digits = 8;
  int Anchor = -1, Current = -1;
};

}  // namespace tessel
