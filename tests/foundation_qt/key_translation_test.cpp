/*
 * Tests how keys are translated and filtered. TKeyTranslator is driven by a fake tick clock and a
 * sequence of presses. A modifier pressed just before a function key must merge with it into one
 * remapped key, while a modifier held longer, a repeat and a first key must stay as they are.
 * VirtualKeyFromQt and QtKeyFromVirtualKey must map between Qt keys and numeric codes in both
 * directions. TKeypadEnterFilter is installed on the application. It must keep keypad Enter from
 * pressing a dialog's default button while its depth callback returns 0, yet let it confirm a file
 * dialog, answer an open prompt and reach widgets as SecondEnter.
 */
#include "foundation/qt/key_translation.h"

#include "foundation/qt/prompts.h"
#include "foundation_qt/prompt_driver_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "foundation_qt/qt_print_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

// Short names for the modifier sets the case tables use; despite the field name, each step's Shift
// carries a whole modifier set, not only the Shift key.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
// A tick count far from 0, as on a running system: the modifier times start
// at 0 and must not look recent.
constexpr uint32_t T0 = 5'000'000;

// One key press as fed to the translator: the clock reading at that press, the key code and the
// modifiers held with it.
struct TKeyStep {
  uint32_t Time;
  int Key;
  Qt::KeyboardModifiers Shift;
};

// A named sequence of presses and the key and modifiers that must be left after the last one;
// earlier steps only build up the translator's timing state.
struct TTranslationCase {
  std::string Name;
  std::vector<TKeyStep> Steps;  // the last one is checked
  int ExpectedKey;
  Qt::KeyboardModifiers ExpectedShift;
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct.
void PrintTo(const TTranslationCase& c, std::ostream* os) { *os << c.Name; }

class TranslateKeyTiming : public testing::TestWithParam<TTranslationCase> {};

TEST_P(TranslateKeyTiming, LastKeyOfTheSequence) {
  const TTranslationCase& c = GetParam();
  uint32_t now = 0;
  // now is captured by reference, so setting it before each Translate moves the translator's clock
  // to that step's time.
  TKeyTranslator translator([&now] { return now; });
  int key = 0;
  Qt::KeyboardModifiers shift;
  // Translate rewrites key and shift in place; both are reset from every step, so only what the
  // final call leaves is checked.
  for (const TKeyStep& step : c.Steps) {
    now = step.Time;
    key = step.Key;
    shift = step.Shift;
    translator.Translate(key, shift);
  }
  EXPECT_EQ(key, c.ExpectedKey);
  EXPECT_EQ(shift, c.ExpectedShift);
}

// CtrlF2BurstIsPlay puts Ctrl at T0 and F2 at T0+10, one burst that becomes Play with no
// modifiers. CtrlAt49msIsBurst and CtrlAt50msIsHeld pin the boundary: a 49 ms gap still merges, 50
// ms keeps F5 with Ctrl. In BurstAcrossTickWrap, Ctrl comes at 0xfffffff0 and F2 at 5. That is a
// 21-tick gap across the 32-bit wrap (16 to reach 0, then 5), so it still counts as a burst. The
// last lambda names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Bursts, TranslateKeyTiming,
    testing::Values(
        TTranslationCase{"CtrlF2BurstIsPlay", {{T0, vk::Control, Ctrl}, {T0 + 10, vk::F2, Ctrl}}, vk::Play, None},
        TTranslationCase{"CtrlHeldLongIsCtrlF2", {{T0, vk::Control, Ctrl}, {T0 + 300, vk::F2, Ctrl}}, vk::F2, Ctrl},
        TTranslationCase{"CtrlAt49msIsBurst", {{T0, vk::Control, Ctrl}, {T0 + 49, vk::F5, Ctrl}}, vk::Record, None},
        TTranslationCase{"CtrlAt50msIsHeld", {{T0, vk::Control, Ctrl}, {T0 + 50, vk::F5, Ctrl}}, vk::F5, Ctrl},
        TTranslationCase{"CtrlF1IsHelp", {{T0, vk::Control, Ctrl}, {T0 + 5, vk::F1, Ctrl}}, vk::Help, None},
        TTranslationCase{"CtrlF3IsPrint", {{T0, vk::Control, Ctrl}, {T0 + 5, vk::F3, Ctrl}}, vk::Print, None},
        TTranslationCase{
            "CtrlF6IsSecondEnter", {{T0, vk::Control, Ctrl}, {T0 + 5, vk::F6, Ctrl}}, vk::SecondEnter, None},
        TTranslationCase{"CtrlF4StaysCtrlF4", {{T0, vk::Control, Ctrl}, {T0 + 5, vk::F4, Ctrl}}, vk::F4, Ctrl},
        TTranslationCase{"CtrlLetterKeepsCtrl", {{T0, vk::Control, Ctrl}, {T0 + 5, 'C', Ctrl}}, 'C', Ctrl},
        TTranslationCase{"ShiftF3BurstIsF15", {{T0, vk::Shift, Shift}, {T0 + 10, vk::F3, Shift}}, 126, None},
        TTranslationCase{"ShiftF12BurstIsF24", {{T0, vk::Shift, Shift}, {T0 + 10, vk::F12, Shift}}, vk::F24, None},
        TTranslationCase{"ShiftAndCtrlBurstTakesShiftOnly",
                         {{T0, vk::Shift, Shift}, {T0 + 5, vk::Control, Shift | Ctrl}, {T0 + 10, vk::F2, Shift | Ctrl}},
                         125,
                         Ctrl},
        TTranslationCase{"FirstKeyWithCtrlIsNoBurst", {{T0, vk::F2, Ctrl}}, vk::F2, Ctrl},
        TTranslationCase{"OtherModifiersAreDropped",
                         {{T0, 'A', Qt::ShiftModifier | Qt::KeypadModifier | Qt::MetaModifier}},
                         'A',
                         Shift},
        TTranslationCase{"BurstAcrossTickWrap", {{0xfffffff0u, vk::Control, Ctrl}, {5, vk::F2, Ctrl}}, vk::Play, None},
        // A device repeating the key with the modifier held: the repeat is
        // left alone and Ctrl stays.
        TTranslationCase{"RepeatWithin200msStays",
                         {{T0, vk::Control, Ctrl}, {T0 + 10, vk::F2, Ctrl}, {T0 + 160, vk::F2, Ctrl}},
                         vk::F2,
                         Ctrl},
        TTranslationCase{"RepeatAt200msStays",
                         {{T0, vk::Control, Ctrl}, {T0 + 10, vk::F2, Ctrl}, {T0 + 210, vk::F2, Ctrl}},
                         vk::F2,
                         Ctrl},
        // A repeat does not refresh Ctrl's time: 30 ms after it, F3 is no burst.
        TTranslationCase{
            "RepeatDoesNotRefreshModifiers",
            {{T0, vk::Control, Ctrl}, {T0 + 10, vk::F2, Ctrl}, {T0 + 210, vk::F2, Ctrl}, {T0 + 240, vk::F3, Ctrl}},
            vk::F3,
            Ctrl},
        // After 201 ms it is a new key: Ctrl is seen (not a burst) and its
        // time refreshed, so F3 29 ms later counts as a burst.
        TTranslationCase{
            "NewKeyAfter200msRefreshesModifiers",
            {{T0, vk::Control, Ctrl}, {T0 + 10, vk::F2, Ctrl}, {T0 + 211, vk::F2, Ctrl}, {T0 + 240, vk::F3, Ctrl}},
            vk::Print,
            None}),
    [](const testing::TestParamInfo<TTranslationCase>& info) { return info.param.Name; });

// Two presses of A with Ctrl 20 ms apart are a repeat, which the timing logic leaves alone, yet
// the keypad flag must still be stripped so only Ctrl remains.
TEST(TranslateKey, RepeatFilterStillReducesTheModifiers) {
  uint32_t now = T0;
  TKeyTranslator translator([&now] { return now; });
  int key = 'A';
  Qt::KeyboardModifiers shift = Ctrl;
  translator.Translate(key, shift);
  now += 20;
  shift = Ctrl | Qt::KeypadModifier;
  translator.Translate(key, shift);
  EXPECT_EQ(shift, Ctrl);
}

// One row of the mapping table: a Qt key, the modifiers passed with it, and the code
// VirtualKeyFromQt must return.
struct TKeyMapping {
  int QtKey;
  Qt::KeyboardModifiers Modifiers;
  int Virtual;
};

TEST(VirtualKeys, QtKeysMapToWindowsCodes) {
  // Modifiers change some results. Key_5 with the keypad flag gives 101, not the digit's code '5',
  // and Key_Plus with it gives 107. Key_Enter appears only with the keypad flag. Key_unknown must
  // give 0.
  const TKeyMapping table[] = {
      {Qt::Key_Escape, None, 27},
      {Qt::Key_Return, None, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_F1, None, 112},
      {Qt::Key_F10, None, 121},
      {Qt::Key_F24, None, 135},
      {Qt::Key_Play, None, 250},
      // The media Play key plays; only the toggle keeps the media play/pause code.
      {Qt::Key_MediaPlay, None, 250},
      {Qt::Key_MediaTogglePlayPause, None, 179},
      {Qt::Key_Help, None, 47},
      {Qt::Key_Printer, None, 42},
      {Qt::Key_A, Shift, 'A'},
      {Qt::Key_2, Ctrl, '2'},
      {Qt::Key_5, Qt::KeypadModifier, 101},
      {Qt::Key_Space, None, 32},
      {Qt::Key_Left, None, 37},
      {Qt::Key_Delete, None, 46},
      {QtKeySecondEnter, None, 15},
      {Qt::Key_Plus, Qt::KeypadModifier, 107},
      {Qt::Key_unknown, None, 0},
  };
  // std::hex prints the failing row's Qt key in hex.
  for (const TKeyMapping& row : table)
    EXPECT_EQ(VirtualKeyFromQt(row.QtKey, row.Modifiers), row.Virtual) << "Qt key " << std::hex << row.QtKey;
}

// Each code must survive code to Qt key to code. Key_Return and Key_Enter both give 13, and
// Key_Play and Key_MediaPlay both give 250, so the reverse map must pick Key_Return and Key_Play.
// 14 has no Qt key and gives 0.
TEST(VirtualKeys, CodesMapBackToTheirQtKey) {
  for (int code : {27, 13, 15, 32, 37, 47, 112, 121, 135, 250, int('A'), int('Z'), int('0'), int('9')})
    EXPECT_EQ(VirtualKeyFromQt(QtKeyFromVirtualKey(code)), code) << code;
  EXPECT_EQ(QtKeyFromVirtualKey(13), Qt::Key_Return);
  EXPECT_EQ(QtKeyFromVirtualKey(250), Qt::Key_Play);
  EXPECT_EQ(QtKeyFromVirtualKey(14), 0);
}

// A dialog like the tape picker: a list with the focus and a default button.
struct TPickerLikeDialog {
  QDialog Dialog;
  // Dialog is declared first, so it exists when these initialisers run and can parent both
  // widgets; it deletes them when it is destroyed.
  QListWidget* List = new QListWidget(&Dialog);
  QPushButton* Ok = new QPushButton(QStringLiteral("OK"), &Dialog);
  // Counts accepted() signals, so a test can tell whether a key press reached the default button.
  int Accepted = 0;

  TPickerLikeDialog() {
    auto* layout = new QVBoxLayout(&Dialog);
    layout->addWidget(List);
    layout->addWidget(Ok);
    List->addItems({QStringLiteral("one"), QStringLiteral("two")});
    // As the default button, Ok is what Enter presses while the list has focus.
    Ok->setDefault(true);
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, &QDialog::accept);
    QObject::connect(&Dialog, &QDialog::accepted, [this] { ++Accepted; });
    Dialog.show();
    List->setFocus();
  }
};

// With depth 0 the filter must hold back keypad Enter from the dialog, while Return still accepts
// it.
TEST(KeypadEnterFilter, KeypadEnterDoesNotPressTheDefaultButton) {
  int depth = 0;
  TKeypadEnterFilter filter([&depth] { return depth; });
  // The filter sees events for the whole application until filter is destroyed at the end of the
  // test.
  qApp->installEventFilter(&filter);
  TPickerLikeDialog picker;

  QTest::keyClick(picker.List, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(picker.Accepted, 0);

  // Shown again so the Return check runs on a visible dialog even if the keypad press above had
  // closed it.
  picker.Dialog.show();
  QTest::keyClick(picker.List, Qt::Key_Return);
  EXPECT_EQ(picker.Accepted, 1);
}

// A depth of 1 stands for an open prompt, where keypad Enter counts as Enter and accepts the
// dialog.
TEST(KeypadEnterFilter, KeypadEnterIsEnterInsideAPrompt) {
  int depth = 1;
  TKeypadEnterFilter filter([&depth] { return depth; });
  qApp->installEventFilter(&filter);
  TPickerLikeDialog picker;

  QTest::keyClick(picker.List, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(picker.Accepted, 1);
}

// A file dialog stands for the desktop's own: its keypad Enter confirms.
TEST(KeypadEnterFilter, KeypadEnterConfirmsAFileDialog) {
  TKeypadEnterFilter filter([] { return 0; });
  qApp->installEventFilter(&filter);
  QTemporaryDir folder;
  // Gives the dialog a real file to pick; the unnamed QFile closes it at the end of the statement.
  QFile(folder.filePath("pic.scr")).open(QIODevice::WriteOnly);
  QFileDialog dialog(nullptr, QString(), folder.path());
  // Qt's own widget dialog is used so its fileNameEdit child can be found and sent keys.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  // Waits until the window is exposed so the key click reaches a mapped dialog.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText("pic.scr");
  QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
  // Accepted and hidden means keypad Enter reached the file dialog's own accept, even with depth
  // 0.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

// Keypad Enter and Return must reach an ordinary widget as different codes: SecondEnter for the
// keypad press, Enter for Return.
TEST(KeypadEnterFilter, WindowsSeeTheSecondEnterCode) {
  TKeypadEnterFilter filter([] { return 0; });
  qApp->installEventFilter(&filter);

  // A local widget that records the code VirtualKey derives from each key press it gets.
  struct TKeyWidget : QWidget {
    std::vector<int> Keys;
    void keyPressEvent(QKeyEvent* e) override { Keys.push_back(VirtualKey(*e)); }
  } widget;
  widget.show();
  QTest::keyClick(&widget, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(&widget, Qt::Key_Return);
  EXPECT_EQ(widget.Keys, (std::vector<int>{vk::SecondEnter, vk::Enter}));
}

// The filter as the program installs it follows the real prompt depth.
TEST(KeypadEnterFilter, InstalledFilterLetsKeypadEnterAnswerAPrompt) {
  // A second call must hand back the same filter rather than install another.
  TKeypadEnterFilter* filter = InstallKeypadEnterFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(InstallKeypadEnterFilter(), filter);

  // ConfirmYes raises the prompt depth, so while its box is open keypad Enter must answer it, and
  // the call below must return true.
  test::WhenPromptOpens([](QMessageBox& box) {
    QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Enter, Qt::KeypadModifier);
    // Had the key been swallowed, end the prompt rather than hang.
    QTimer::singleShot(500, [guard = QPointer<QMessageBox>(&box)] {
      // QPointer is null once the box is gone, so reject is only sent to a box that still exists.
      if (guard) guard->reject();
    });
  });
  EXPECT_TRUE(ConfirmYes(QStringLiteral("Update now?")));

  // After the prompt closes the depth is back to 0, so the same filter again keeps keypad Enter
  // from the default button.
  TPickerLikeDialog picker;
  QTest::keyClick(picker.List, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(picker.Accepted, 0);
  // Deleting it takes it off the application's filters, so later tests run without it.
  delete filter;
}

}  // namespace
}  // namespace tessel
