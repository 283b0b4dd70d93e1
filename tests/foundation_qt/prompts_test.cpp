/*
 * Tests the prompt functions against real QMessageBoxes, each answered by an action queued with
 * WhenPromptOpens before the blocking call. They check plain-text messages, button result codes
 * and captions, and the Escape and close rules. They also check that the extra button throws
 * ESilentAbort and that the depth and arrow pointer hold while a box is open. The cursor stack
 * tests check that PushCursor and PopCursor restore each earlier override, that TWaitCursor undoes
 * itself at scope end, and that another thread changes nothing.
 */
#include "foundation/qt/cursor_stack.h"
#include "foundation/qt/form_helpers.h"
#include "foundation/qt/prompts.h"
#include "foundation_qt/prompt_driver_fixture.h"
#include "foundation_qt/qt_print_fixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace tessel {
namespace {

using test::WhenPromptOpens;

// nullopt when no override cursor is set, so tests can tell no override from an arrow override.
std::optional<Qt::CursorShape> OverrideShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

TEST(Prompts, TextIsShownAsWritten) {
  const QString message = "Save & exit? <b>now</b>";
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  // Reads the message label by Qt's internal object name qt_msgbox_label, then answers Yes.
  WhenPromptOpens([&](QMessageBox& box) {
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    shown = label->text();
    format = label->textFormat();
    box.button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(PromptDialog(message, TMsgDlgType::Confirmation, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, TMsgDlgBtn::Yes),
            ModalResult::Yes);
  EXPECT_EQ(shown, message);
  EXPECT_EQ(format, Qt::PlainText) << "a label without a buddy shows \"&\" itself; rich text would eat the markup";
}

// ErrorMessage must open a Critical box titled Error with a single OK button.
TEST(Prompts, ErrorMessageShowsTheErrorBoxWithItsOneButton) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString title;
  int buttons = 0;
  WhenPromptOpens([&](QMessageBox& box) {
    icon = box.icon();
    title = box.windowTitle();
    buttons = box.buttons().size();
    box.button(QMessageBox::Ok)->click();
  });
  ErrorMessage("Unable to update!");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(title, QString("Error"));
  EXPECT_EQ(buttons, 1);
}

TEST(Prompts, AbortCaptionMakesWayForYesToAll) {
  // Only with YesToAll offered does Abort's mnemonic move from A to b. AbortCaption, called after
  // each prompt, must return the caption that prompt showed.
  const std::pair<TMsgDlgButtons, QString> cases[] = {
      {{TMsgDlgBtn::Abort, TMsgDlgBtn::YesToAll}, "A&bort"},
      {{TMsgDlgBtn::Abort}, "&Abort"},
      {{TMsgDlgBtn::Abort, TMsgDlgBtn::Retry, TMsgDlgBtn::Ignore}, "&Abort"},
  };
  for (const auto& [buttons, caption] : cases) {
    QString shown;
    WhenPromptOpens([&](QMessageBox& box) {
      shown = box.button(QMessageBox::Abort)->text();
      box.button(QMessageBox::Abort)->click();
    });
    EXPECT_EQ(PromptDialog("?", TMsgDlgType::Warning, buttons, TMsgDlgBtn::Abort), ModalResult::Abort);
    EXPECT_EQ(shown, caption);
    EXPECT_EQ(AbortCaption(), caption);
  }
}

TEST(Prompts, EveryButtonAnswersWithItsResultCode) {
  // Each button's result code, checked through ResultOf and as the value PromptDialog returns when
  // that button is pressed.
  const std::pair<TMsgDlgBtn, int> cases[] = {
      {TMsgDlgBtn::Yes, 6},      {TMsgDlgBtn::No, 7},        {TMsgDlgBtn::OK, 1},     {TMsgDlgBtn::Cancel, 2},
      {TMsgDlgBtn::Abort, 3},    {TMsgDlgBtn::Retry, 4},     {TMsgDlgBtn::Ignore, 5}, {TMsgDlgBtn::All, 12},
      {TMsgDlgBtn::NoToAll, 13}, {TMsgDlgBtn::YesToAll, 14}, {TMsgDlgBtn::Help, 9},   {TMsgDlgBtn::Close, 8},
  };
  for (const auto& [button, code] : cases) {
    EXPECT_EQ(ResultOf(button), code);
    int offered = 0;
    WhenPromptOpens([&](QMessageBox& box) {
      offered = box.buttons().size();
      // The pressed button is the default one, so Enter presses it.
      ASSERT_NE(box.defaultButton(), nullptr);
      box.defaultButton()->click();
    });
    // Each prompt pairs the tested button with OK, or with Cancel when the tested button is OK, so
    // exactly two buttons show and the tested one is the default.
    EXPECT_EQ(PromptDialog("?", TMsgDlgType::Custom,
                           {button, button == TMsgDlgBtn::OK ? TMsgDlgBtn::Cancel : TMsgDlgBtn::OK}, button),
              code)
        << "button " << int(button);
    EXPECT_EQ(offered, 2);
  }
}

// How an action ends a prompt: Enter and Escape are key clicks, Close closes the window, ClickYes
// clicks Yes.
enum class TAnswer { Enter, Escape, Close, ClickYes };

struct TConfirmCase {
  bool DefaultNo;
  TAnswer Answer;
  bool Expected;
};

TEST(Prompts, ConfirmAnswersYesOnlyForYes) {
  // Enter answers true only for ConfirmYes, and false when ConfirmNo makes No the default. Escape
  // and closing answer false, and clicking Yes answers true even under ConfirmNo.
  const TConfirmCase cases[] = {
      {false, TAnswer::Enter, true},  {true, TAnswer::Enter, false},   {false, TAnswer::Escape, false},
      {false, TAnswer::Close, false}, {true, TAnswer::ClickYes, true},
  };
  for (const TConfirmCase& c : cases) {
    WhenPromptOpens([&](QMessageBox& box) {
      switch (c.Answer) {
        case TAnswer::Enter:
          QTest::keyClick(&box, Qt::Key_Return);
          break;
        case TAnswer::Escape:
          QTest::keyClick(&box, Qt::Key_Escape);
          break;
        case TAnswer::Close:
          box.close();
          break;
        case TAnswer::ClickYes:
          box.button(QMessageBox::Yes)->click();
          break;
      }
    });
    const bool answer = c.DefaultNo ? ConfirmNo("Install the update?") : ConfirmYes("Install the update?");
    EXPECT_EQ(answer, c.Expected) << "default no " << c.DefaultNo << " answer " << int(c.Answer);
  }
}

// Escape presses Cancel, else No, else OK; with none of them it closes the box.
// Closing the box answers Cancel (2) whatever buttons it offers — never Abort,
// which Qt would pick for both as the button of its reject role.
TEST(Prompts, EscapeAndClosingAnswerByThePromptRules) {
  using B = TMsgDlgBtn;
  struct TCase {
    const char* What;
    TMsgDlgButtons Buttons;
    B Default;
    TAnswer Answer;
    int Expected;
  };
  // For example, Abort/Retry/Ignore has no Cancel, No or OK, so Escape closes the box and answers
  // Cancel, the same as closing it.
  const TCase cases[] = {
      {"Yes/No, Escape", {B::Yes, B::No}, B::Yes, TAnswer::Escape, ModalResult::No},
      {"Yes/No, closed", {B::Yes, B::No}, B::Yes, TAnswer::Close, ModalResult::Cancel},
      {"Yes/No/Abort, Escape", {B::Yes, B::No, B::Abort}, B::Yes, TAnswer::Escape, ModalResult::No},
      {"Yes/No/Abort, closed", {B::Yes, B::No, B::Abort}, B::Yes, TAnswer::Close, ModalResult::Cancel},
      {"Abort/Yes to all/No, Escape", {B::Abort, B::YesToAll, B::No}, B::No, TAnswer::Escape, ModalResult::No},
      {"Abort/Yes to all/No, closed", {B::Abort, B::YesToAll, B::No}, B::No, TAnswer::Close, ModalResult::Cancel},
      {"Yes/No/Cancel, Escape", {B::Yes, B::No, B::Cancel}, B::Yes, TAnswer::Escape, ModalResult::Cancel},
      {"OK, Escape", {B::OK}, B::OK, TAnswer::Escape, ModalResult::OK},
      {"OK, closed", {B::OK}, B::OK, TAnswer::Close, ModalResult::Cancel},
      {"Abort/Retry/Ignore, Escape", {B::Abort, B::Retry, B::Ignore}, B::Retry, TAnswer::Escape, ModalResult::Cancel},
      {"Abort/Retry/Ignore, closed", {B::Abort, B::Retry, B::Ignore}, B::Retry, TAnswer::Close, ModalResult::Cancel},
  };
  for (const TCase& c : cases) {
    bool stillOpen = false;
    WhenPromptOpens([&](QMessageBox& box) {
      if (c.Answer == TAnswer::Escape)
        QTest::keyClick(&box, Qt::Key_Escape);
      else
        box.close();
      // A box still visible here ignored the answer; rejecting it stops PromptDialog from blocking
      // so the next case can run.
      stillOpen = box.isVisible();
      if (stillOpen) box.reject();
    });
    EXPECT_EQ(PromptDialog("?", TMsgDlgType::Confirmation, c.Buttons, c.Default), c.Expected) << c.What;
    EXPECT_FALSE(stillOpen) << c.What;
  }
}

// With Abort shown as the extra button, Escape and closing are a plain "no",
// not the silent abort of the whole operation.
TEST(Prompts, EscapeOrClosingWithAbortShownAnswersNo) {
  for (TAnswer answer : {TAnswer::Escape, TAnswer::Close}) {
    WhenPromptOpens([&](QMessageBox& box) {
      if (answer == TAnswer::Escape)
        QTest::keyClick(&box, Qt::Key_Escape);
      else
        box.close();
    });
    // Starts true so a false result can only come from ConfirmYes.
    bool result = true;
    EXPECT_NO_THROW(result = ConfirmYes("Install the update?", true, TMsgDlgBtn::Abort)) << int(answer);
    EXPECT_FALSE(result) << int(answer);
  }
}

// With the third argument true, Confirm offers three buttons, and clicking the extra Cancel throws
// ESilentAbort. The depth and override cursor must still be restored despite the throw. With it
// false only two buttons show and No answers false.
TEST(Prompts, ExtraButtonEndsTheOperationSilently) {
  QStringList offered;
  WhenPromptOpens([&](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) offered.append(button->text());
    box.button(QMessageBox::Cancel)->click();
  });
  EXPECT_THROW(Confirm("Go on?", false, true, TMsgDlgBtn::Cancel), ESilentAbort);
  EXPECT_EQ(offered.size(), 3);
  EXPECT_EQ(PromptDepth(), 0);
  EXPECT_EQ(OverrideShape(), std::nullopt);

  WhenPromptOpens([&](QMessageBox& box) {
    EXPECT_EQ(box.buttons().size(), 2) << "the extra button is not shown";
    box.button(QMessageBox::No)->click();
  });
  EXPECT_FALSE(Confirm("Go on?", false, false, TMsgDlgBtn::Abort));
}

// A wait cursor pushed before the prompt gives way to an arrow while the box is open and comes
// back after. PromptDepth is 1 only during the prompt.
TEST(Prompts, ArrowPointerAndDepthWhileOpen) {
  PushCursor(QCursor(Qt::WaitCursor));
  std::optional<Qt::CursorShape> during;
  int depth = -1;
  WhenPromptOpens([&](QMessageBox& box) {
    during = OverrideShape();
    depth = PromptDepth();
    box.button(QMessageBox::Ok)->click();
  });
  ShowPrompt("Done", TMsgDlgType::Information, {TMsgDlgBtn::OK});
  EXPECT_EQ(during, Qt::ArrowCursor);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(PromptDepth(), 0);
  EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
  PopCursor();
  EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST(Prompts, PointerJumpsToTheDefaultButtonWhenTheUserAskedForIt) {
  // The setting is global, so it is switched back off after the prompt.
  SetSnapToDefault(true);
  QPoint pointer, centre;
  // Passing true makes the poll wait until the box is the active window before the action reads
  // the pointer and the default button's centre.
  WhenPromptOpens(
      [&](QMessageBox& box) {
        // Lets pending events run before the pointer position is read.
        QCoreApplication::processEvents();
        pointer = QCursor::pos();
        QPushButton* no = box.defaultButton();
        centre = no->mapToGlobal(QPoint(no->width() / 2, no->height() / 2));
        no->click();
      },
      true);
  EXPECT_FALSE(ConfirmNo("Really?"));
  SetSnapToDefault(false);
  EXPECT_EQ(pointer, centre);
}

// A PushCursor with no argument changes nothing yet counts toward the depth and takes a PopCursor.
// Four pushes and five pops show that popping an empty stack leaves the depth at 0.
TEST(CursorStack, PopsBackToTheCursorBefore) {
  ASSERT_EQ(OverrideShape(), std::nullopt);
  PushCursor();
  EXPECT_EQ(OverrideShape(), std::nullopt) << "no change, and nothing to change";
  PushCursor(QCursor(Qt::WaitCursor));
  PushCursor(QCursor(Qt::ArrowCursor));
  PushCursor();
  EXPECT_EQ(CursorStackDepth(), 4);
  EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
  PopCursor();
  EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
  PopCursor();
  EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
  PopCursor();
  EXPECT_EQ(OverrideShape(), std::nullopt);
  PopCursor();
  PopCursor();
  EXPECT_EQ(CursorStackDepth(), 0);
  EXPECT_EQ(OverrideShape(), std::nullopt);
  {
    TWaitCursor wait;
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
  }
  EXPECT_EQ(OverrideShape(), std::nullopt);
}

// Pushes and pops from a worker thread, one left unpopped, must leave this thread's depth at 0 and
// set no override cursor.
TEST(CursorStack, OtherThreadsChangeNothing) {
  std::thread worker([] {
    PushCursor(QCursor(Qt::WaitCursor));
    PopCursor();
    PushCursor(QCursor(Qt::WaitCursor));
  });
  worker.join();
  EXPECT_EQ(CursorStackDepth(), 0);
  EXPECT_EQ(OverrideShape(), std::nullopt);
}

}  // namespace
}  // namespace tessel
