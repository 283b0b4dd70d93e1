// Keys of the picture beyond the designed ones: zoom steps with + and -,
// browsing with the arrow keys, and a Save button that Space cannot press.
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "app/main_form.h"
#include "app/picture_view.h"
#include "screen/screen_data.h"

namespace tessel {

namespace {

// +1 for a key that zooms in, -1 for one that zooms out, 0 otherwise. Shift
// makes + on most layouts and the keypad sends its own; neither counts.
int ZoomStep(const QKeyEvent& key, bool withCtrl) {
  switch (key.key()) {
    case Qt::Key_Plus:
      return 1;
    case Qt::Key_Equal:  // Ctrl and the key that carries + (as browsers take it)
      return withCtrl ? 1 : 0;
    case Qt::Key_Minus:
      return -1;
    default:
      return 0;
  }
}

bool TakesText(const QObject* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

}  // namespace

bool TMainForm::PictureKey(const QObject* watched, const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  // Save is pressed by a click, Ctrl+S or Enter: a Space meant for the picture
  // after a click on Save must not write the file again.
  if (watched == SaveBtn && key.key() == Qt::Key_Space) return true;
  if (modifiers == Qt::ControlModifier || (modifiers == Qt::NoModifier && !TakesText(watched))) {
    if (const int step = ZoomStep(key, modifiers == Qt::ControlModifier)) {
      StepZoom(step);
      return true;
    }
  }
  // The arrows move between the mode buttons everywhere else.
  if (watched == SCR && key.modifiers() == Qt::NoModifier &&
      (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right)) {
    BrowseFile(key.key() == Qt::Key_Right ? 1 : -1);
    return true;
  }
  return false;
}

void TMainForm::StepZoom(int steps) {
  const int now = std::max(1, SCR->FitZoom(Frame::Width, Frame::Height) / 100);
  ZoomWindow(std::max(2, now + steps));
}

}  // namespace tessel
