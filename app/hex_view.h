#pragma once
// A read-only hex dump: address, 16 bytes in hex, the same bytes as characters.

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

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateScrollBars();

  std::vector<uint8_t> Bytes;
  uint32_t Base = 0;
  int Digits = 8;
};

}  // namespace tessel
