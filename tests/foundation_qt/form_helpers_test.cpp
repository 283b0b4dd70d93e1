/*
 * Tests the helpers forms use on top of Qt widgets: window captions built from version facts,
 * placing and scaling windows, and telling modal and main windows apart. It also covers posting
 * message events, listing owned controls, and changing buttons, check boxes, radio buttons and
 * lists from code with or without running their OnClick handler. Further tests cover moving the
 * mouse pointer to a default button as set in the settings file, hot keys that reach a form's key
 * handler, and the TFormOperations mixin that offers the same calls on the window itself. Several
 * tests show windows or run dialogs.
 */
#include "foundation/qt/form_helpers.h"

#include "foundation/qt/key_translation.h"
#include "foundation/qt/settings_store.h"
#include "foundation/qt/std_form.h"
#include "foundation/qt/window_pos.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "foundation_qt/qt_print_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tessel {
namespace {

// ---- Caption -----------------------------------------------------------------

TEST(VersionText, DropsTrailingZeroPartsAndKeepsTwo) {
  // Trailing zero parts go first, and then only two parts remain. "2.0.3" has nothing to drop and
  // keeps "2.0", "1.0" becomes "1", and "0.0" becomes empty.
  const std::pair<const char*, const char*> table[] = {
      {"1.01", "1.01"}, {"1.2.0.0", "1.2"}, {"2.0.3", "2.0"}, {"3.10.0", "3.10"},
      {"1.0", "1"},     {"0.0", ""},        {"", ""},         {"7", "7"},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(VersionText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(UpdateCaption, FillsEveryPlaceholder) {
  struct TRow {
    const char* Caption;
    TCaptionFacts Facts;
    const char* Expected;
  };
  // Each "X.YY" takes the version text and each "YYYY" the year. When the facts say administrator,
  // "[Administrator] " is put in front, even of a caption with no placeholder.
  const TRow table[] = {
      {"ZX Spectrum Tessel X.YY - (c) YYYY Tidewell",
       {"1.01", 2026, false},
       "ZX Spectrum Tessel 1.01 - (c) 2026 Tidewell"},
      {"Tessel X.YY/X.YY YYYY-YYYY", {"1.2.0.0", 2025, false}, "Tessel 1.2/1.2 2025-2025"},
      {"Tessel X.YY", {"1.01", 2026, true}, "[Administrator] Tessel 1.01"},
      {"Hex Dump", {"1.01", 2026, false}, "Hex Dump"},
      {"Hex Dump", {"1.01", 2026, true}, "[Administrator] Hex Dump"},
  };
  for (const TRow& row : table) {
    QWidget window;
    window.setWindowTitle(QString::fromLatin1(row.Caption));
    UpdateCaption(window, row.Facts);
    EXPECT_EQ(window.windowTitle(), QString::fromLatin1(row.Expected)) << row.Caption;
  }
}

TEST(UpdateCaption, YearOfTheProgramFile) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("tessel"));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // FileYear reads the year of the modification time set here.
  ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2019, 7, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
  file.close();
  EXPECT_EQ(FileYear(name), 2019);
  // A file that does not exist gives 1899.
  EXPECT_EQ(FileYear(dir.filePath(QStringLiteral("missing"))), 1899);
}

TEST(UpdateCaption, ProgramWithoutVersionBlockRaises) {
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("notaprogram"));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain text, no ELF header");
  file.close();
  // A file with no version block makes ProgramFileFacts throw.
  EXPECT_ANY_THROW(ProgramFileFacts(name));
}

// A real program file with a version block: a copy of this test program
// with the block added by objcopy, as the build adds it to the program.
TEST(UpdateCaption, FromTheVersionBlockOfAProgramFile) {
  const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
  // The test needs objcopy to build the program file and is skipped without it.
  if (objcopy.isEmpty()) GTEST_SKIP() << "objcopy is not installed";
  QTemporaryDir dir;
  const QString block = dir.filePath(QStringLiteral("block"));
  const QString program = dir.filePath(QStringLiteral("tessel"));
  QFile blockFile(block);
  ASSERT_TRUE(blockFile.open(QIODevice::WriteOnly));
  for (const char* field : {"CompanyName=Tidewell", "ProductName=Tessel", "ProductVersion=1.1"})
    blockFile.write(field, qstrlen(field) + 1);  // each text ends with its NUL
  blockFile.close();
  // Copies this test program into the temporary folder with the text block added as a section
  // named ".tessel_version".
  ASSERT_EQ(QProcess::execute(objcopy, {QStringLiteral("--add-section"), QStringLiteral(".tessel_version=") + block,
                                        QCoreApplication::applicationFilePath(), program}),
            0);
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The caption year, 2019, comes from this modification time.
  ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2019, 7, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
  file.close();

  QWidget window;
  // Placeholders can follow other text, as "vX.YY" does; the block's version "1.1" appears as
  // "1.01".
  window.setWindowTitle(QStringLiteral("ZX Spectrum Tessel vX.YY - (c) YYYY Tidewell"));
  UpdateCaption(window, ProgramFileFacts(program));
  // The administrator fact comes from the running process, so the prefix depends on whether the
  // test runs as root.
  const QString admin = geteuid() == 0 ? QStringLiteral("[Administrator] ") : QString();
  EXPECT_EQ(window.windowTitle(), admin + QStringLiteral("ZX Spectrum Tessel v1.01 - (c) 2019 Tidewell"));
}

TEST(IsAdministrator, MeansEffectiveUserIdZero) { EXPECT_EQ(IsAdministrator(), geteuid() == 0); }

// ---- Window operations -----------------------------------------------------

TEST(Scale, AtTheDesignDpiAndWithoutWindow) {
  QWidget window;
  const double dpi = window.screen()->logicalDotsPerInch();
  // Scale multiplies by the screen's logical DPI over 96 and rounds, so negative numbers scale
  // too; without a window the number comes back as it is.
  for (int n : {0, 1, 16, 517, -3}) EXPECT_EQ(Scale(&window, n), static_cast<int>(std::lround(n * dpi / 96.0))) << n;
  EXPECT_EQ(Scale(nullptr, 21), 21);
}

TEST(Center, InARectangleTruncatesHalves) {
  struct TRow {
    QRect Rect;
    QSize Window;
    QPoint Expected;
  };
  // Offsets are halved with truncation. (800 − 300) / 2 is 250, and 801 gives 250 as well, placing
  // the window at 100 + 250 = 350. The third row's heights give (100 − 101) / 2, which is 0.
  const TRow table[] = {
      {{100, 50, 800, 600}, {300, 200}, {350, 250}},
      {{100, 50, 801, 601}, {300, 200}, {350, 250}},
      // Wider than the rectangle: (200 − 301) / 2 is −50, not −51.
      {{0, 0, 200, 100}, {301, 101}, {-50, 0}},
  };
  for (const TRow& row : table) {
    QWidget window;
    window.resize(row.Window);
    SetPlacementMode(window, TPlacementMode::ScreenCenter);
    Center(window, row.Rect);
    EXPECT_EQ(window.pos(), row.Expected);
    EXPECT_EQ(window.size(), row.Window);
    // Centring also sets the placement mode to Designed, whatever it was before.
    EXPECT_EQ(PlacementMode(window), TPlacementMode::Designed);
  }
}

TEST(Center, OnAMonitorAndOnAControl) {
  QWidget window;
  window.resize(200, 100);
  const QRect work = window.screen()->availableGeometry();
  // On a screen the window is centred in the available area, not the full screen.
  Center(window, *window.screen());
  EXPECT_EQ(window.pos(), QPoint(work.x() + (work.width() - 200) / 2, work.y() + (work.height() - 100) / 2));

  // A child control: centred where it is on the desktop, not at its
  // coordinates inside its parent.
  QWidget owner;
  owner.setGeometry(100, 100, 400, 300);
  auto* control = new QWidget(&owner);
  control->setGeometry(50, 40, 100, 60);
  owner.show();
  Center(window, control);
  // The window is 200 by 100 and the control 100 by 60, so the offsets are (100 − 200) / 2 = −50
  // and (60 − 100) / 2 = −20.
  EXPECT_EQ(window.pos(), control->mapToGlobal(QPoint(0, 0)) + QPoint(-50, -20));

  window.move(7, 8);
  // A null control leaves the window where it was.
  Center(window, static_cast<const QWidget*>(nullptr));
  EXPECT_EQ(window.pos(), QPoint(7, 8));
}

TEST(IsModal, OnlyWhileShownModally) {
  QDialog dialog;
  EXPECT_FALSE(IsModal(&dialog));
  // Being shown is not enough; only exec() makes the dialog modal.
  dialog.show();
  EXPECT_FALSE(IsModal(&dialog));
  dialog.hide();
  bool during = false;
  // The timer fires inside exec()'s event loop, where the dialog is modal, and then ends it.
  QTimer::singleShot(0, &dialog, [&] {
    during = IsModal(&dialog);
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(during);
  EXPECT_FALSE(IsModal(&dialog));
  EXPECT_FALSE(IsModal(nullptr));
}

TEST(IsMainForm, ComparesNamesWithTheMainWindow) {
  QWidget main, picker, twin;
  main.setObjectName(QStringLiteral("MainForm"));
  picker.setObjectName(QStringLiteral("PickerForm"));
  twin.setObjectName(QStringLiteral("MainForm"));
  // Without a main form nothing counts as one, not even a window with its name.
  EXPECT_FALSE(IsMainForm(&main));  // no main window yet
  SetMainForm(&main);
  EXPECT_TRUE(IsMainForm(&main));
  // Only the object name is compared, so another window with the same name counts.
  EXPECT_TRUE(IsMainForm(&twin));
  EXPECT_FALSE(IsMainForm(&picker));
  EXPECT_FALSE(IsMainForm(nullptr));
  // Cleared so later tests start without a main form.
  SetMainForm(nullptr);
}

TEST(IsMainForm, ForgetsADestroyedMainWindow) {
  auto* main = new QWidget;
  main->setObjectName(QStringLiteral("MainForm"));
  SetMainForm(main);
  delete main;
  // Deleting the window is enough; no SetMainForm(nullptr) is needed before MainForm() gives null.
  EXPECT_EQ(MainForm(), nullptr);
}

TEST(PostMessage, ArrivesLaterThroughTheEventQueue) {
  struct TReceiver : QWidget {
    std::vector<std::tuple<uint32_t, intptr_t, intptr_t>> Messages;
    void customEvent(QEvent* e) override {
      if (e->type() == TMessageEvent::EventType()) {
        auto* m = static_cast<TMessageEvent*>(e);
        Messages.emplace_back(m->Msg, m->WParam, m->LParam);
      }
    }
  } window;
  // PostMessage queues a TMessageEvent carrying the number and both parameters; nothing arrives
  // until posted events are delivered.
  EXPECT_TRUE(PostMessage(&window, 0x401, 5, -7));
  EXPECT_TRUE(window.Messages.empty());
  QCoreApplication::sendPostedEvents(&window);
  ASSERT_EQ(window.Messages.size(), 1u);
  EXPECT_EQ(window.Messages[0], std::make_tuple(0x401u, intptr_t(5), intptr_t(-7)));
  // With no target it reports false.
  EXPECT_FALSE(PostMessage(nullptr, 0x401));
}

// A window with controls owned at two levels and a timer:
//   window: a (button), panel { x (check box), y (button), inner { z (button) } }, timer
struct TOwnedControls {
  // Members are built in declaration order, which fixes the order of children. The window owns A,
  // Panel and Timer in that order, and Panel owns X, Y and Inner.
  QWidget Window;
  QPushButton* A = new QPushButton(&Window);
  QWidget* Panel = new QWidget(&Window);
  QTimer* Timer = new QTimer(&Window);
  QCheckBox* X = new QCheckBox(Panel);
  QPushButton* Y = new QPushButton(Panel);
  QWidget* Inner = new QWidget(Panel);
  QPushButton* Z = new QPushButton(Inner);
};

TEST(Children, InOwnershipOrderAndByClass) {
  TOwnedControls w;
  // Children lists only direct children, the timer included. A class argument keeps those of that
  // class, so the panel counts as a QWidget, but the check box inside it is not a child.
  EXPECT_EQ(Children(w.Window), (std::vector<QObject*>{w.A, w.Panel, w.Timer}));
  EXPECT_EQ(Children<QPushButton>(w.Window), (std::vector<QPushButton*>{w.A}));
  EXPECT_EQ(Children<QWidget>(w.Window), (std::vector<QWidget*>{w.A, w.Panel}));
  EXPECT_TRUE(Children<QCheckBox>(w.Window).empty());
}

TEST(Descendants, ChildrenFirstThenEachControlsOwn) {
  TOwnedControls w;
  // Direct children come first, then each child's own descendants in turn, which puts Z after
  // Inner.
  EXPECT_EQ(Descendants(w.Window), (std::vector<QObject*>{w.A, w.Panel, w.Timer, w.X, w.Y, w.Inner, w.Z}));
}

TEST(Descendants, OfAClassFollowTheTabOrder) {
  TOwnedControls w;
  QWidget::setTabOrder(w.Y, w.X);
  // Descendants of a class follow the tab order, just changed to put Y before X, instead of
  // ownership order.
  EXPECT_EQ(Descendants<QAbstractButton>(w.Window), (std::vector<QAbstractButton*>{w.A, w.Y, w.X, w.Z}));
  EXPECT_EQ(Descendants<QCheckBox>(w.Window), (std::vector<QCheckBox*>{w.X}));
}

TEST(FixMinimumSize, WindowCannotShrinkBelowItsSize) {
  QWidget window;
  window.resize(690, 517);
  // The current size becomes the minimum, so the window can still grow but not shrink.
  FixMinimumSize(window);
  window.resize(100, 100);
  EXPECT_EQ(window.size(), QSize(690, 517));
  window.resize(800, 600);
  EXPECT_EQ(window.size(), QSize(800, 600));
}

TEST(ControlEdges, BottomAndRight) {
  QWidget parent;
  QWidget control(&parent);
  control.setGeometry(160, 49, 113, 17);
  // Bottom is top plus height, 49 + 17 = 66; right is left plus width, 160 + 113 = 273.
  EXPECT_EQ(ControlBottom(control), 66);
  EXPECT_EQ(ControlRight(control), 273);
}

// ---- Controls ----------------------------------------------------------------

struct TCalls {
  std::vector<QObject*> Senders;
  // Gives a handler for SetOnClick that records the sender of each call.
  TNotifyEvent Handler() {
    return [this](QObject* sender) { Senders.push_back(sender); };
  }
};

TEST(ClickButton, RunsTheHandlerWithTheGivenSender) {
  QWidget window;
  auto* button = new QPushButton(&window);
  TCalls calls;
  SetOnClick(*button, calls.Handler());
  // The sender passed in reaches the handler as given, even null.
  ClickButton(button, button);
  ClickButton(button, nullptr);
  EXPECT_EQ(calls.Senders, (std::vector<QObject*>{button, nullptr}));

  // A user's click reaches the same handler with the button as sender.
  window.show();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(calls.Senders.back(), button);
}

TEST(ClickButton, DisabledHiddenOrMissingButtonDoesNothing) {
  QWidget window;
  auto* disabled = new QPushButton(&window);
  auto* hidden = new QPushButton(&window);
  auto* inDisabledPanel = new QPushButton(new QWidget(&window));
  disabled->setEnabled(false);
  hidden->hide();
  inDisabledPanel->parentWidget()->setEnabled(false);
  TCalls calls;
  // A disabled button, a hidden one and one in a disabled panel are all skipped, as is a null
  // button below.
  for (QPushButton* b : {disabled, hidden, inDisabledPanel}) {
    SetOnClick(*b, calls.Handler());
    ClickButton(b, b);
  }
  ClickButton(nullptr, nullptr);
  EXPECT_TRUE(calls.Senders.empty());
}

TEST(ClickButton, PlainQtButtonEmitsClickedOnce) {
  QWidget window;
  auto* button = new QPushButton(&window);
  QSignalSpy clicked(button, &QPushButton::clicked);
  // A button with no program handler still emits clicked, exactly once.
  ClickButton(button, button);
  EXPECT_EQ(clicked.count(), 1);
}

TEST(ClickButton, ClosesAModalDialogWithTheButtonsResult) {
  for (int result : {int(mrOk), int(mrCancel)}) {
    QDialog dialog;
    auto* button = new QPushButton(&dialog);
    // The button's modal result becomes the dialog's result.
    SetButtonModalResult(*button, result);
    bool handlerSawOpenDialog = false;
    // The handler runs before the dialog closes, so it sees the dialog still visible.
    SetOnClick(*button, [&](QObject*) { handlerSawOpenDialog = dialog.isVisible(); });
    QTimer::singleShot(0, &dialog, [&] { ClickButton(button, button); });
    EXPECT_EQ(dialog.exec(), result);
    EXPECT_TRUE(handlerSawOpenDialog);
  }
}

TEST(ClickButton, UsersClickClosesTheDialogAfterTheHandler) {
  QDialog dialog;
  auto* button = new QPushButton(&dialog);
  button->setGeometry(0, 0, 80, 24);
  SetButtonModalResult(*button, mrOk);
  bool handlerSawOpenDialog = false;
  SetOnClick(*button, [&](QObject*) { handlerSawOpenDialog = IsModal(&dialog); });
  QTimer::singleShot(0, &dialog, [&] { QTest::mouseClick(button, Qt::LeftButton); });
  // If the click does not close the dialog, this ends it with 99 after two seconds, so the test
  // fails instead of waiting.
  QTimer::singleShot(2000, &dialog, [&] { dialog.done(99); });
  EXPECT_EQ(dialog.exec(), mrOk);
  EXPECT_TRUE(handlerSawOpenDialog);
}

TEST(ClickButton, ButtonWithoutModalResultLeavesTheDialogOpen) {
  QDialog dialog;
  auto* button = new QPushButton(&dialog);
  bool stillOpen = false;
  QTimer::singleShot(0, &dialog, [&] {
    ClickButton(button, button);
    // Checked right after the click, while the dialog's loop still runs.
    stillOpen = IsModal(&dialog);
    dialog.done(42);
  });
  EXPECT_EQ(dialog.exec(), 42);
  EXPECT_TRUE(stillOpen);
}

TEST(SetChecked, WithoutFireNoHandlerRuns) {
  QWidget window;
  auto* box = new QCheckBox(&window);
  TCalls calls;
  SetOnClick(*box, calls.Handler());
  QSignalSpy toggled(box, &QCheckBox::toggled);
  QSignalSpy clicked(box, &QCheckBox::clicked);
  // Without fire the state changes silently: no handler runs, and neither toggled nor clicked is
  // emitted.
  SetChecked(box, true, false);
  EXPECT_TRUE(box->isChecked());
  SetChecked(box, false, false);
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(calls.Senders.empty());
  EXPECT_EQ(toggled.count(), 0);
  EXPECT_EQ(clicked.count(), 0);
}

TEST(SetChecked, WithFireTheHandlerRunsOnceEvenWithoutChange) {
  QWidget window;
  auto* box = new QCheckBox(&window);
  TCalls calls;
  SetOnClick(*box, calls.Handler());
  SetChecked(box, true, true);
  // Setting the same state again still runs the handler.
  SetChecked(box, true, true);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(calls.Senders, (std::vector<QObject*>{box, box}));

  // Without a program handler, the Qt click signal stands in for it.
  auto* plain = new QCheckBox(&window);
  QSignalSpy clicked(plain, &QCheckBox::clicked);
  // The clicked signal carries the new checked state, true.
  SetChecked(plain, true, true);
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_TRUE(clicked[0][0].toBool());
}

TEST(SetChecked, ThreeStateBoxGoesToAFullMark) {
  QWidget window;
  auto* box = new QCheckBox(&window);
  box->setTristate(true);
  box->setCheckState(Qt::PartiallyChecked);
  // From the partial state, checking a three-state box makes it fully checked and unchecking
  // clears it.
  SetChecked(box, true, false);
  EXPECT_EQ(box->checkState(), Qt::Checked);
  box->setCheckState(Qt::PartiallyChecked);
  SetChecked(box, false, false);
  EXPECT_EQ(box->checkState(), Qt::Unchecked);
}

TEST(SetChecked, RadioInAGroupRunsTheGroupsClickOnce) {
  QWidget window;
  auto* first = new QRadioButton(&window);
  auto* second = new QRadioButton(&window);
  QButtonGroup group;
  group.addButton(first, 0);
  group.addButton(second, 1);
  first->setChecked(true);
  TCalls buttonCalls;
  SetOnClick(*second, buttonCalls.Handler());
  QSignalSpy groupClicks(&group, &QButtonGroup::idClicked);

  // Checking the second radio without fire unchecks the first through the group, with no group
  // click.
  SetChecked(second, true, false);
  EXPECT_EQ(group.checkedId(), 1);
  EXPECT_FALSE(first->isChecked());
  EXPECT_EQ(groupClicks.count(), 0);

  // With fire, the group's idClicked is emitted once with the checked button's id, 0; the handler
  // set on the second radio does not run.
  SetChecked(first, true, true);
  EXPECT_EQ(group.checkedId(), 0);
  ASSERT_EQ(groupClicks.count(), 1);
  EXPECT_EQ(groupClicks[0][0].toInt(), 0);
  EXPECT_TRUE(buttonCalls.Senders.empty());
}

TEST(SetChecked, RadioCanBeUncheckedFromCode) {
  QWidget window;
  auto* lone = new QRadioButton(&window);
  auto* grouped = new QRadioButton(&window);
  QButtonGroup group;
  group.addButton(grouped);
  lone->setChecked(true);
  grouped->setChecked(true);
  // In exclusive mode Qt keeps a checked radio checked, yet SetChecked clears both, and the group
  // and the lone radio are exclusive again afterwards.
  SetChecked(lone, false, false);
  SetChecked(grouped, false, false);
  EXPECT_FALSE(lone->isChecked());
  EXPECT_FALSE(grouped->isChecked());
  EXPECT_TRUE(group.exclusive());
  EXPECT_TRUE(lone->autoExclusive());

  TCalls calls;
  SetOnClick(*lone, calls.Handler());
  // A radio set through SetChecked with fire runs its own handler once.
  SetChecked(lone, true, true);
  EXPECT_EQ(calls.Senders, (std::vector<QObject*>{lone}));
}

TEST(SetItemIndex, ClampsAndRunsTheHandlerOnlyWhenAsked) {
  struct TRow {
    int Count;
    int Index;
    int Expected;
  };
  // Rows give the count, the requested index and the expected result. Past the end clamps to the
  // last item (3 items, index 5 gives 2), below zero gives −1 with nothing selected, and an empty
  // list gives −1.
  const TRow table[] = {{3, 5, 2}, {3, 1, 1}, {3, -7, -1}, {0, 1, -1}, {0, -1, -1}, {1, 0, 0}};
  for (const TRow& row : table) {
    for (bool fire : {false, true}) {
      QListWidget list;
      for (int i = 0; i < row.Count; ++i) list.addItem(QString::number(i));
      TCalls calls;
      SetOnClick(list, calls.Handler());
      QSignalSpy changed(&list, &QListWidget::currentRowChanged);
      EXPECT_EQ(SetItemIndex(&list, row.Index, fire), row.Expected);
      EXPECT_EQ(list.currentRow(), row.Expected);
      EXPECT_EQ(list.selectedItems().size(), row.Expected >= 0 ? 1 : 0);
      // currentRowChanged stays quiet. Only the OnClick handler is told, and only with fire, even
      // when nothing ends up selected.
      EXPECT_EQ(changed.count(), 0);
      EXPECT_EQ(calls.Senders.size(), fire ? 1u : 0u) << row.Count << " " << row.Index;
    }
  }
}

TEST(SetItemIndex, MultiSelectionKeepsOnlyThatItem) {
  QListWidget list;
  list.setSelectionMode(QAbstractItemView::MultiSelection);
  list.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  list.item(0)->setSelected(true);
  list.item(2)->setSelected(true);
  // In a multi-selection list the chosen item becomes the only selected one.
  EXPECT_EQ(SetItemIndex(&list, 1, false), 1);
  ASSERT_EQ(list.selectedItems().size(), 1);
  EXPECT_EQ(list.selectedItems()[0], list.item(1));
}

TEST(SnapMouseTo, MovesThePointerOnlyWhenTheUserWantsIt) {
  QWidget window;
  window.setGeometry(100, 100, 300, 200);
  auto* button = new QPushButton(&window);
  button->setGeometry(20, 30, 80, 24);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // With snapping off, the pointer stays where it was put.
  SetSnapToDefault(false);
  QCursor::setPos(window.screen(), 1, 1);
  SnapMouseTo(button);
  EXPECT_EQ(QCursor::pos(window.screen()), QPoint(1, 1));

  SetSnapToDefault(true);
  SnapMouseTo(button);
  // With snapping on, the pointer goes to the button's centre, half of 80 by 24, that is (40, 12)
  // inside it.
  EXPECT_EQ(QCursor::pos(window.screen()), button->mapToGlobal(QPoint(40, 12)));
  // A null button is ignored.
  SnapMouseTo(nullptr);
  SetSnapToDefault(false);
}

TEST(SnapToDefault, OnlyTheExactTextOneSwitchesItOn) {
  struct TRow {
    const char* Line;  // in section [Mouse] of the settings file; nullptr: none
    bool On;
  };
  // Only the exact value "1" turns snapping on; "true", "01" and a missing key leave it off.
  const TRow table[] = {{"SnapToDefaultButton=1", true},
                        {"SnapToDefaultButton=0", false},
                        {"SnapToDefaultButton=true", false},
                        {"SnapToDefaultButton=01", false},
                        // A list, not a text: the store cannot read it.
                        {"SnapToDefaultButton=1, 1", false},
                        {nullptr, false}};
  for (const TRow& row : table) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Tessel.conf"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Mouse]\n");
    if (row.Line) file.write(QByteArray(row.Line) + "\n");
    file.close();
    // Starts from the opposite value, so a read that changes nothing fails the check.
    SetSnapToDefault(!row.On);
    TSettingsStore store(name);
    ReadSnapToDefault(store);
    EXPECT_EQ(SnapToDefault(), row.On) << (row.Line ? row.Line : "none");
  }
  SetSnapToDefault(false);
}

// ---- Hot keys ----------------------------------------------------------------

struct TKeyWindow : QWidget, TKeyDownTarget {
  struct TKeyCall {
    QObject* Sender;
    int Key;
    Qt::KeyboardModifiers Shift;
  };
  std::vector<TKeyCall> Calls;
  // Records the sender, key and modifiers, then sets the key to 0.
  void FormKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift) override {
    Calls.push_back({sender, key, shift});
    key = 0;
  }
};

void Activate(QWidget& window) {
  window.show();
  window.activateWindow();
  // Window shortcuts act only in the active window, so the window is shown and waited on before
  // any key is sent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(HotKeys, ShortcutReachesTheKeyHandlerAsVirtualKey) {
  TKeyWindow window;
  // The shortcut becomes a QAction owned by the window.
  QAction* action = RegisterHotKey(window, vk::F2, Qt::ControlModifier);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F2));
  EXPECT_EQ(action->parent(), &window);
  Activate(window);

  // The key press reaches FormKeyDown with the action as sender and the virtual key code, not the
  // Qt key.
  QTest::keyClick(&window, Qt::Key_F2, Qt::ControlModifier);
  ASSERT_EQ(window.Calls.size(), 1u);
  EXPECT_EQ(window.Calls[0].Sender, action);
  EXPECT_EQ(window.Calls[0].Key, vk::F2);
  EXPECT_EQ(window.Calls[0].Shift, Qt::ControlModifier);
}

TEST(HotKeys, OwnHandlerGetsTheActionAsSender) {
  QWidget window;
  TCalls calls;
  // An action given its own handler calls that handler with itself as sender, and no key handler
  // is needed.
  QAction* action = RegisterShortCut(window, QKeySequence(Qt::ALT | Qt::Key_X), calls.Handler());
  Activate(window);
  QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(calls.Senders, (std::vector<QObject*>{action}));
}

TEST(HotKeys, WithoutAnyHandlerIsAnAssertionFailure) {
  QWidget window;
  try {
    // A plain QWidget has no key handler, so registering throws and leaves no action behind.
    RegisterHotKey(window, vk::F5, Qt::NoModifier);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Cannot register HotKey when OnKeyDown isn't assigned");
  }
  EXPECT_TRUE(RegisteredActions(window).empty());
}

TEST(HotKeys, LettersAndKeyLists) {
  TKeyWindow window;
  // A letter is accepted; a digit and "ä" give null.
  EXPECT_NE(RegisterHotKey(window, QChar(u'a'), Qt::AltModifier), nullptr);
  EXPECT_EQ(RegisterHotKey(window, QChar(u'1'), Qt::AltModifier), nullptr);
  EXPECT_EQ(RegisterHotKey(window, QChar(u'ä'), Qt::AltModifier), nullptr);
  // A key string registers each accepted character, so "b2c" gives only b and c, and actions are
  // listed in the order registered.
  RegisterHotKeys(window, QStringLiteral("b2c"), Qt::ControlModifier);
  const int keys[] = {vk::F1, vk::Escape};
  RegisterHotKeys(window, keys, Qt::NoModifier);

  std::vector<QKeySequence> shortcuts;
  for (QAction* a : RegisteredActions(window)) shortcuts.push_back(a->shortcut());
  EXPECT_EQ(shortcuts, (std::vector<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_B),
                                                  QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::Key_F1),
                                                  QKeySequence(Qt::Key_Escape)}));
}

// The mixin forwards with the window as subject.
TEST(FormOperations, WindowClassCarriesTheOperations) {
  // TFormOperations adds the helpers as members that act on the window itself.
  TFormOperations<QDialog> dialog;
  dialog.setObjectName(QStringLiteral("HexForm"));
  dialog.setWindowTitle(QStringLiteral("Hex Dump"));
  dialog.resize(300, 200);
  // (1000 − 300) / 2 = 350 and (1000 − 200) / 2 = 400.
  dialog.Center(QRect(0, 0, 1000, 1000));
  EXPECT_EQ(dialog.pos(), QPoint(350, 400));
  EXPECT_EQ(dialog.Scale(0), 0);
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_FALSE(dialog.IsMainForm());
  auto* ok = new QPushButton(&dialog);
  EXPECT_EQ(dialog.Children<QPushButton>(), (std::vector<QPushButton*>{ok}));
  TCalls calls;
  EXPECT_NE(dialog.RegisterHotKey(QChar(u'h'), Qt::ControlModifier, calls.Handler()), nullptr);
}

}  // namespace
}  // namespace tessel
