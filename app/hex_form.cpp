#include "app/hex_form.h"

#include <QPushButton>
#include <QStyle>

#include "app/hex_view.h"
#include "foundation/qt/window_pos.h"

namespace tessel {

THexForm::THexForm(TWindowHooks hooks, QWidget* parent)
    : TStdForm(std::move(hooks), parent), HexDump(new THexView(this)) {
  setObjectName("HexForm");
  setWindowTitle("Hex Dump");
  OkBtn->setText("&Close (ESC)");
  CancelBtn->hide();
  HexDump->setObjectName("HexDump");
  HexDump->setWindowTitle("Hex Dump");
  // Until the user has moved it, the dialog opens over the main window.
  SetPlacementMode(*this, TPlacementMode::MainFormCenter);
  Hooks.LoadWindowPos(*this);
}

THexForm::~THexForm() { Hooks.SaveWindowPos(*this); }

void THexForm::Execute(std::span<const uint8_t> data, uint32_t ofs, uint32_t digits, const QString& caption) {
  HexDump->Open(data, ofs, int(digits));
  HexDump->setFocus();
  TStdForm::Execute(caption);
  HexDump->Open({}, ofs, int(digits));
  setWindowTitle("Hex Dump");
}

void THexForm::resizeEvent(QResizeEvent* event) {
  TStdForm::resizeEvent(event);
  HexDump->setGeometry(0, 0, width(), ButtonPanel->y());
}

}  // namespace tessel
