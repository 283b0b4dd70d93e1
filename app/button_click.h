#pragma once

class QAbstractButton;

namespace tessel {

// Clicks a button as a mouse would; nothing when it is disabled or hidden.
// True when it clicked.
bool ClickIfAvailable(QAbstractButton* button);

}  // namespace tessel
