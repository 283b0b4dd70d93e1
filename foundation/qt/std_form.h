#pragma once
// The form operations every window class of the program carries, as a mixin
// over its Qt base: class TMainForm : public TFormOperations<QMainWindow>.
// Each method forwards to form_helpers.h with the window as subject; the
// logic stays in free functions so code that holds a plain QWidget (tests,
// hooks) uses the same operations.

#include "foundation/qt/form_helpers.h"

#include <QScreen>
#include <QWidget>

namespace tessel {

template <class TBase>
class TFormOperations : public TBase {
 public:
  using TBase::TBase;

  void Center(const QScreen& monitor) { tessel::Center(*this, monitor); }
  void Center(const QRect& rect) { tessel::Center(*this, rect); }
  void Center(const QWidget* control) { tessel::Center(*this, control); }
  bool IsModal() const { return tessel::IsModal(this); }
  bool PostMessage(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0) {
    return tessel::PostMessage(this, msg, wParam, lParam);
  }
  std::vector<QObject*> Children() const { return tessel::Children(*this); }
  template <class T>
  std::vector<T*> Children() const {
    return tessel::Children<T>(*this);
  }
  std::vector<QObject*> Descendants() const { return tessel::Descendants(*this); }
  template <class T>
  std::vector<T*> Descendants() const {
    return tessel::Descendants<T>(*this);
  }
  bool IsMainForm() const { return tessel::IsMainForm(this); }
  int Scale(int value) const { return tessel::Scale(this, value); }
  QAction* RegisterShortCut(const QKeySequence& shortCut, TNotifyEvent onExec = {}) {
    return tessel::RegisterShortCut(*this, shortCut, std::move(onExec));
  }
  QAction* RegisterHotKey(int key, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {}) {
    return tessel::RegisterHotKey(*this, key, shift, std::move(onExec));
  }
  QAction* RegisterHotKey(QChar letter, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {}) {
    return tessel::RegisterHotKey(*this, letter, shift, std::move(onExec));
  }
  void RegisterHotKeys(std::span<const int> keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {}) {
    tessel::RegisterHotKeys(*this, keys, shift, std::move(onExec));
  }
  void RegisterHotKeys(const QString& letters, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {}) {
    tessel::RegisterHotKeys(*this, letters, shift, std::move(onExec));
  }
  void UpdateCaption() { tessel::UpdateCaption(*this); }
};

}  // namespace tessel
