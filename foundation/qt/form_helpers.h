#pragma once
// Small operations every window of the program shares: caption placeholders,
// design sizes scaled to the monitor, centring, code-made clicks and check
// marks that do not run handlers behind the caller's back, and hot keys.
// Lengths are Qt logical pixels; designs are given at 96 dpi.

#include <QEvent>
#include <QKeySequence>
#include <QRect>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

#include "foundation/assertion.h"
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QListWidget;
class QMetaObject;
class QObject;
class QRadioButton;
class QScreen;
class QWidget;

namespace tessel {

class TSettingsStore;

// An event handler that is told who sent it; a code-made click may pass none.
using TNotifyEvent = std::function<void(QObject* sender)>;

// ---- Window operations ----------------------------------------------------

// Value × the logical dpi of the window's screen / 96, rounded half away from
// zero; Value when there is no window.
int Scale(const QWidget* window, int value);

// Centres the window (its frame) in the monitor's work area, in a rectangle
// (desktop coordinates), or on a control; the size stays. Centring hands the
// position back to the program (placement mode "as designed").
void Center(QWidget& window, const QScreen& monitor);
void Center(QWidget& window, const QRect& rect);
void Center(QWidget& window, const QWidget* control);

// The window is being shown modally (QDialog::exec, or a visible modal window).
bool IsModal(const QWidget* window);

// The application's main window; set once it has been created.
void SetMainForm(QWidget* window);
QWidget* MainForm();
// False without a window or without a main window; otherwise whether the
// window's name is the main window's name.
bool IsMainForm(const QWidget* window);

// A window message posted to a window's queue; handled in its customEvent().
class TMessageEvent : public QEvent {
 public:
  TMessageEvent(uint32_t msg, intptr_t wParam, intptr_t lParam);
  static QEvent::Type EventType();
  uint32_t Msg;
  intptr_t WParam;
  intptr_t LParam;
};
// Posts the message; false without a window.
bool PostMessage(QWidget* window, uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);

// The objects the window owns (its QObject children) in creation order;
// with a class, only those that are of it or derive from it.
std::vector<QObject*> Children(const QObject& window, const QMetaObject* cls = nullptr);
// Children, then for each child widget its own descendants. With a class:
// the window's children of that class, then for each child widget its child
// widgets of the class in tab order, recursively.
std::vector<QObject*> Descendants(const QObject& window, const QMetaObject* cls = nullptr);

template <class T>
std::vector<T*> Children(const QObject& window) {
  std::vector<T*> result;
  for (QObject* o : Children(window, &T::staticMetaObject)) result.push_back(static_cast<T*>(o));
  return result;
}

template <class T>
std::vector<T*> Descendants(const QObject& window) {
  std::vector<T*> result;
  for (QObject* o : Descendants(window, &T::staticMetaObject)) result.push_back(static_cast<T*>(o));
  return result;
}

// The window cannot be made smaller than it is now.
void FixMinimumSize(QWidget& window);

// ---- Caption ---------------------------------------------------------------

// "1.01" from "1.01", "1.2" from "1.2.0.0": trailing "0" parts dropped, then at
// most the first two parts.
QString VersionText(const QString& productVersion);

// What the caption is filled from; the default reads the running program.
struct TCaptionFacts {
  QString ProductVersion;  // as GetFileInfo delivers it
  int Year = 1899;         // of the executable's modification time, local
  bool Administrator = false;
};
// The facts of a program file; raises GetFileInfo's error when the file has
// no version block.
TCaptionFacts ProgramFileFacts(const QString& programFile);
TCaptionFacts RunningProgramFacts();
// The year of the file's modification time (local), 1899 when it is missing.
int FileYear(const QString& fileName);

// Replaces every "X.YY" by VersionText and every "YYYY" by the year, and puts
// "[Administrator] " in front when running as root.
QString FillCaption(const QString& caption, const TCaptionFacts& facts);
void UpdateCaption(QWidget& window);
void UpdateCaption(QWidget& window, const TCaptionFacts& facts);

// Administrator here is the effective user id 0.
bool IsAdministrator();

// ---- Controls ----------------------------------------------------------------

// The program's own click handler of a control. A button, check box or radio
// button runs it on clicked(), a list widget on a change of the current row;
// code-made clicks call it directly with the sender the caller chooses.
void SetOnClick(QWidget& control, TNotifyEvent handler);
TNotifyEvent OnClick(const QWidget& control);

// The codes a modal window closes with (prompts.h adds the rarer ones).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };
// The result a push button closes its modal dialog with, after a user's click
// or ClickButton (mrNone, the default, closes nothing).
void SetButtonModalResult(QAbstractButton& button, int result);
int ButtonModalResult(const QAbstractButton& button);

// Clicks the button as a mouse click would: nothing when it is absent,
// disabled or hidden; runs its click handler (SetOnClick) with the sender,
// then closes a modal dialog with the button's modal result. A button without
// such a handler is clicked the Qt way, whose clicked() carries no sender.
void ClickButton(QAbstractButton* button, QObject* sender);

// Set the mark without running the click handler; with fire, run it once
// afterwards (also when nothing changed). A radio button in a button group
// updates the group, and fire runs the group's click instead.
void SetChecked(QCheckBox* box, bool checked, bool fire);
void SetChecked(QRadioButton* button, bool checked, bool fire);
// Selects Index clamped to −1 … count − 1 without running the handler (alone
// in a multi-selection list); with fire, runs it once. Returns the index.
int SetItemIndex(QListWidget* list, int index, bool fire);

int ControlBottom(const QWidget& control);
int ControlRight(const QWidget& control);

// The user's wish that the pointer jumps to a dialog's default button.
bool SnapToDefault();
void SetSnapToDefault(bool on);
// Reads the wish once at start-up. This system has no desktop-wide switch for
// it, so it is the program's own setting "SnapToDefaultButton" in section
// "Mouse": exactly "1" means on; anything else, or any failure, means off.
void ReadSnapToDefault(TSettingsStore& store);
void ReadSnapToDefault();
// Moves the pointer to the centre of the control when SnapToDefault is on.
void SnapMouseTo(const QWidget* control);

// ---- Hot keys ----------------------------------------------------------------

// A window that takes keys as virtual-key codes (see key_translation.h); the
// handler consumes a key by setting it to 0.
class TKeyDownTarget {
 public:
  virtual ~TKeyDownTarget() = default;
  virtual void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) = 0;
};

// An action of the window with the shortcut. Without onExec the shortcut is
// handed to the window's FormKeyDown, so the window must be a TKeyDownTarget
// (EAssertionFailed otherwise).
QAction* RegisterShortCut(QWidget& window, const QKeySequence& shortCut, TNotifyEvent onExec = {});
// key: virtual-key code; none is registered (nullptr) for a code without a
// Qt key, such as the program's own Record code.
QAction* RegisterHotKey(QWidget& window, int key, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
// Letters only (upper-cased); any other character registers nothing.
QAction* RegisterHotKey(QWidget& window, QChar letter, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
void RegisterHotKeys(QWidget& window, std::span<const int> keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
void RegisterHotKeys(QWidget& window, const QString& letters, Qt::KeyboardModifiers shift, TNotifyEvent onExec = {});
// The actions registered for the window, in order.
std::vector<QAction*> RegisteredActions(const QWidget& window);

}  // namespace tessel
