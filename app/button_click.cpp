#include "app/button_click.h"

#include <QAbstractButton>

namespace tessel {

bool ClickIfAvailable(QAbstractButton* button) {
  if (button == nullptr || !button->isEnabled() || !button->isVisibleTo(button->window())) return false;
  button->click();
  return true;
}

}  // namespace tessel
