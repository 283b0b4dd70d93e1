/*
 * Helpers for tests of prompts that block in their own modal loop. WhenPromptOpens queues a poll
 * on a zero-delay timer, so it first runs inside the prompt's loop. The poll retries every 10 ms
 * until a visible message box appears, and also the active window when asked, then hands that box
 * to the action. After 500 tries it records a failure and rejects any message box so the test does
 * not hang.
 */
#pragma once
// Drives the message box a prompt opens: Action runs once the box is visible
// (and, when asked, active), from the prompt's own event loop.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessel::test {

inline void WhenPromptOpens(std::function<void(QMessageBox&)> action, bool waitForActive = false) {
  struct TPoll {
    std::function<void(QMessageBox&)> Action;
    bool WaitForActive;
    int TriesLeft = 500;
    void operator()(std::shared_ptr<TPoll> self) {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && (!WaitForActive || QApplication::activeWindow() == box)) {
          Action(*box);
          return;
        }
      }
      if (--TriesLeft > 0) {
        // The timer lambda holds a copy of the shared_ptr, keeping the poll alive between ticks;
        // it is freed once a call ends without rescheduling.
        QTimer::singleShot(10, [self] { (*self)(self); });
        return;
      }
      ADD_FAILURE() << "no prompt opened";
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget)) box->reject();
    }
  };
  auto poll = std::make_shared<TPoll>(TPoll{std::move(action), waitForActive});
  QTimer::singleShot(0, [poll] { (*poll)(poll); });
}

inline QAbstractButton* ButtonWithText(QMessageBox& box, const QString& text) {
  for (QAbstractButton* button : box.buttons())
    if (button->text() == text) return button;
  // nullptr when no caption matches exactly, mnemonic ampersand included.
  return nullptr;
}

}  // namespace tessel::test
