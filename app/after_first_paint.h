#pragma once
// Work that need not hold up the first picture: run once the window has been
// painted for the first time, from the event loop.

#include <QWidget>

#include <functional>

namespace tessel {

// Runs `work` from the event loop after `window`'s first paint, or two
// seconds on when the window is not painted by then (started minimised).
void CallAfterFirstPaint(QWidget& window, std::function<void()> work);

}  // namespace tessel
