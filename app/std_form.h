#pragma once
// The standard modal dialog: OK and Cancel in a strip along the bottom, F10 and
// Escape for them, and Execute that tells whether the user confirmed.

#include <QDialog>

#include "app/window_hooks.h"
#include "foundation/qt/std_form.h"

class QPushButton;
class QWidget;

namespace tessel {

class TStdForm : public TFormOperations<QDialog> {
  Q_OBJECT

 public:
  explicit TStdForm(TWindowHooks hooks, QWidget* parent = nullptr);
  ~TStdForm() override;

  // A non-empty caption replaces the window's; true when closed with OK.
  bool Execute(const QString& caption);

  QWidget* ButtonPanel;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 protected:
  // Escape presses this one.
  virtual QPushButton* EscapeButton() const { return CancelBtn; }
  // Shift, Ctrl and Alt leave keys alone; true when the key was used.
  bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  TWindowHooks Hooks;

 private:
  void PlaceButtons();

  bool SnapPending = false;
};

}  // namespace tessel
