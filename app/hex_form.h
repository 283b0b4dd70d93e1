#pragma once
// The hex dump of a screen's bytes.

#include <cstdint>
#include <span>

#include "app/std_form.h"

namespace tessel {

class THexView;

class THexForm : public TStdForm {
  Q_OBJECT

 public:
  explicit THexForm(TWindowHooks hooks, QWidget* parent = nullptr);
  ~THexForm() override;

  // Rows are labelled from ofs with `digits` hex digits. A caption replaces
  // "Hex Dump" for this showing only.
  void Execute(std::span<const uint8_t> data, uint32_t ofs, uint32_t digits, const QString& caption = {});

  THexView* HexDump;

 protected:
  QPushButton* EscapeButton() const override { return OkBtn; }
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace tessel
