#include "foundation/qt/prompts.h"

#include "foundation/qt/cursor_stack.h"
#include "foundation/qt/form_helpers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tessel {

namespace {

int Depth = 0;
QString AbortText = QStringLiteral("&Abort");

namespace MR = ModalResult;
constexpr std::array<int, 12> ResultCodes{MR::Yes,    MR::No,  MR::OK,      MR::Cancel,   MR::Abort, MR::Retry,
                                          MR::Ignore, MR::All, MR::NoToAll, MR::YesToAll, MR::Help,  MR::Close};

QMessageBox::StandardButton StandardButtonOf(TMsgDlgBtn button) {
  switch (button) {
    case TMsgDlgBtn::Yes:
      return QMessageBox::Yes;
    case TMsgDlgBtn::No:
      return QMessageBox::No;
    case TMsgDlgBtn::OK:
      return QMessageBox::Ok;
    case TMsgDlgBtn::Cancel:
      return QMessageBox::Cancel;
    case TMsgDlgBtn::Abort:
      return QMessageBox::Abort;
    case TMsgDlgBtn::Retry:
      return QMessageBox::Retry;
    case TMsgDlgBtn::Ignore:
      return QMessageBox::Ignore;
    case TMsgDlgBtn::NoToAll:
      return QMessageBox::NoToAll;
    case TMsgDlgBtn::YesToAll:
      return QMessageBox::YesToAll;
    case TMsgDlgBtn::Help:
      return QMessageBox::Help;
    case TMsgDlgBtn::Close:
      return QMessageBox::Close;
    case TMsgDlgBtn::All:
      break;
  }
  return QMessageBox::NoButton;
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning:
      return QMessageBox::Warning;
    case TMsgDlgType::Error:
      return QMessageBox::Critical;
    case TMsgDlgType::Information:
      return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
      return QMessageBox::Question;
    case TMsgDlgType::Custom:
      break;
  }
  return QMessageBox::NoIcon;
}

QString TitleOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning:
      return QStringLiteral("Warning");
    case TMsgDlgType::Error:
      return QStringLiteral("Error");
    case TMsgDlgType::Information:
      return QStringLiteral("Information");
    case TMsgDlgType::Confirmation:
      return QStringLiteral("Confirm");
    case TMsgDlgType::Custom:
      break;
  }
  return QString();
}

// Counts the prompt while it is open, however it ends.
struct TPromptOpen {
  TPromptOpen() { ++Depth; }
  ~TPromptOpen() { --Depth; }
  TPromptOpen(const TPromptOpen&) = delete;
  TPromptOpen& operator=(const TPromptOpen&) = delete;
};

// Runs Action once, when the box first becomes the active window.
class TOnActivate : public QObject {
 public:
  TOnActivate(QWidget* box, std::function<void()> action) : Action(std::move(action)) { box->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && Action) {
      std::exchange(Action, nullptr)();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> Action;
};

// The prompt rules for leaving a box without choosing: Escape presses Cancel,
// else No, else OK, and closes the box when none of them is shown; closing it
// answers Cancel. Qt would press the button of its reject role for both, which
// is Abort wherever Abort is offered: the silent end of the whole operation.
class TLeaveRules : public QObject {
 public:
  TLeaveRules(QMessageBox* box, QAbstractButton* escapeButton) : Box(box), EscapeButton(escapeButton) {
    box->installEventFilter(this);
  }
  bool Closed() const { return vClosed; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != Box) return false;
    const bool escape =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel);
    if (escape && EscapeButton) {
      EscapeButton->click();
      return true;
    }
    if (escape || event->type() == QEvent::Close) {
      vClosed = true;
      Box->reject();
      return true;
    }
    return false;
  }

 private:
  QMessageBox* Box;
  QAbstractButton* EscapeButton;
  bool vClosed = false;
};

QAbstractButton* EscapeButtonOf(const std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>>& added) {
  for (TMsgDlgBtn wanted : {TMsgDlgBtn::Cancel, TMsgDlgBtn::No, TMsgDlgBtn::OK})
    for (const auto& [widget, button] : added)
      if (button == wanted) return widget;
  return nullptr;
}

int RunPrompt(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
              std::optional<TMsgDlgBtn> defaultButton) {
  // Braces: with parentheses clang reads this line as a function declaration.
  TWaitCursor arrow{QCursor(Qt::ArrowCursor)};
  TPromptOpen open;
  QMessageBox box(IconOf(type), TitleOf(type), message);
  // A QLabel without a buddy shows "&" as it is; rich text would not.
  box.setTextFormat(Qt::PlainText);
  std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> added;
  for (int code = 0; code < int(ResultCodes.size()); ++code) {
    const auto button = TMsgDlgBtn(code);
    if (!buttons.Contains(button)) continue;
    QAbstractButton* widget = button == TMsgDlgBtn::All ? box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole)
                                                        : box.addButton(StandardButtonOf(button));
    if (button == TMsgDlgBtn::Abort) widget->setText(AbortText);
    added.emplace_back(widget, button);
    if (defaultButton == button)
      if (auto* push = qobject_cast<QPushButton*>(widget)) box.setDefaultButton(push);
  }
  std::optional<TOnActivate> snap;
  if (defaultButton && SnapToDefault()) snap.emplace(&box, [&box] { SnapMouseTo(box.defaultButton()); });
  const TLeaveRules leave(&box, EscapeButtonOf(added));
  box.exec();
  if (leave.Closed()) return ModalResult::Cancel;
  for (const auto& [widget, button] : added)
    if (widget == box.clickedButton()) return ResultOf(button);
  return ModalResult::Cancel;
}

}  // namespace

int ResultOf(TMsgDlgBtn button) { return ResultCodes.at(size_t(button)); }

int ShowPrompt(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/) {
  return RunPrompt(message, type, buttons, std::nullopt);
}

void ErrorMessage(const QString& message, TMsgDlgBtn button) { ShowPrompt(message, TMsgDlgType::Error, {button}, 0); }

int PromptDialog(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                 int /*helpContext*/) {
  // Alt+A belongs to "Yes to &All" when both are offered.
  AbortText = buttons.Contains(TMsgDlgBtn::Abort) && buttons.Contains(TMsgDlgBtn::YesToAll) ? QStringLiteral("A&bort")
                                                                                            : QStringLiteral("&Abort");
  return RunPrompt(message, type, buttons, defaultButton);
}

bool Confirm(const QString& message, bool defaultNo, bool extraShown, TMsgDlgBtn extraButton) {
  TMsgDlgButtons buttons{TMsgDlgBtn::Yes, TMsgDlgBtn::No};
  if (extraShown) buttons.Include(extraButton);
  const int result =
      PromptDialog(message, TMsgDlgType::Confirmation, buttons, defaultNo ? TMsgDlgBtn::No : TMsgDlgBtn::Yes, 0);
  if (result == ResultOf(extraButton)) throw ESilentAbort();
  return result == ModalResult::Yes;
}

bool ConfirmYes(const QString& message, bool extraShown, TMsgDlgBtn extraButton) {
  return Confirm(message, false, extraShown, extraButton);
}

bool ConfirmNo(const QString& message, bool extraShown, TMsgDlgBtn extraButton) {
  return Confirm(message, true, extraShown, extraButton);
}

int PromptDepth() { return Depth; }

QString AbortCaption() { return AbortText; }

}  // namespace tessel
