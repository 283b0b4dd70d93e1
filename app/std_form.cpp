#include "app/std_form.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

#include "app/anchor_layout.h"
#include "app/fonts.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/key_translation.h"
#include "foundation/qt/window_pos.h"

namespace tessel {

TStdForm::TStdForm(TWindowHooks hooks, QWidget* parent)
    : TFormOperations<QDialog>(parent),
      ButtonPanel(new QWidget(this)),
      OkBtn(new QPushButton("&OK (F10)", ButtonPanel)),
      CancelBtn(new QPushButton("&Cancel (ESC)", ButtonPanel)),
      Hooks(std::move(hooks)) {
  setObjectName("StdForm");
  setWindowTitle("StdForm");
  setFont(DesktopFont(8));
  ButtonPanel->setObjectName("ButtonPanel");
  OkBtn->setObjectName("OkBtn");
  OkBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  OkBtn->setDefault(true);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  const double dpi = logicalDpiX();
  resize(ScaleAt(635, dpi), ScaleAt(336, dpi));
  SetLayoutDpi(*this, dpi);
}

TStdForm::~TStdForm() = default;

bool TStdForm::Execute(const QString& caption) {
  if (!caption.isEmpty()) setWindowTitle(caption);
  SnapPending = true;
  return exec() == QDialog::Accepted;
}

bool TStdForm::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
  if (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
  if (key == vk::Escape) {
    ClickButton(EscapeButton(), EscapeButton());
    return true;
  }
  if (key == vk::F10) {
    ClickButton(OkBtn, OkBtn);
    return true;
  }
  return false;
}

// The dialog sees every key before the focused control does.
bool TStdForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (FormKeyDown(VirtualKey(*key), key->modifiers())) return true;
  }
  return TFormOperations<QDialog>::eventFilter(watched, event);
}

void TStdForm::showEvent(QShowEvent* event) {
  qApp->installEventFilter(this);
  TFormOperations<QDialog>::showEvent(event);
  // Only now does the button have its place on the screen.
  if (SnapPending) SnapMouseTo(OkBtn);
  SnapPending = false;
}

void TStdForm::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  TFormOperations<QDialog>::hideEvent(event);
}

void TStdForm::resizeEvent(QResizeEvent* event) {
  TFormOperations<QDialog>::resizeEvent(event);
  PlaceButtons();
}

void TStdForm::PlaceButtons() {
  const double dpi = logicalDpiX();
  const QSize client = size();
  const int panelHeight = ScaleAt(41, dpi);
  ButtonPanel->setGeometry(0, client.height() - panelHeight, client.width(), panelHeight);
  // Designed at 424 and 528 in a 635-wide strip, anchored top and right.
  const QSize panelDesign(635, 41);
  OkBtn->setGeometry(
      TAnchorLayout::Place({528, 8, 98, 25}, AnchorTop | AnchorRight, panelDesign, ButtonPanel->size(), dpi));
  CancelBtn->setGeometry(
      TAnchorLayout::Place({424, 8, 98, 25}, AnchorTop | AnchorRight, panelDesign, ButtonPanel->size(), dpi));
}

}  // namespace tessel
