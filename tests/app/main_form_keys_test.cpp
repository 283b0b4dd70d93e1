// The keys and looks of daily use: + and - zoom, the arrows browse from the
// picture, Space never saves, the zoom on the status line, the empty
// picture's hint, the mode row's v2 box clear of its neighbour's caption, and
// the WAV dialog's filter for any letter case.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>

#include "app/file_name_edit.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "app/status_line.h"

namespace tessel::test {
namespace {

class KeysTest : public MainFormTest {
 protected:
  KeysTest() { QApplication::setActiveWindow(Form.get()); }
  int Factor() const { return Form->SCR->Zoom() / 100; }
  QString Shown() const { return QString::fromStdString(Form->Slots().Slot(1).FileName); }
};

TEST_F(KeysTest, PlusAndMinusStepTheZoomFromThePictureAndCtrlFromAnywhere) {
  LoadScreen("z.scr", PatternScreen(1));
  Form->SCR->setFocus();
  ASSERT_EQ(Factor(), 2);
  struct TStep {
    QWidget* Target;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Factor;
  };
  QLineEdit* edit = Form->FileName->Edit();
  const TStep steps[] = {
      {Form->SCR, Qt::Key_Plus, Qt::NoModifier, 3},
      {Form->SCR, Qt::Key_Plus, Qt::KeypadModifier, 4},
      {Form->SCR, Qt::Key_Minus, Qt::NoModifier, 3},
      {Form->Original, Qt::Key_Minus, Qt::KeypadModifier, 2},
      {Form->SCR, Qt::Key_Minus, Qt::NoModifier, 2},  // x2 is the least
      {edit, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 3},
      {edit, Qt::Key_Equal, Qt::ControlModifier, 4},  // Ctrl and the key under +
      {edit, Qt::Key_Minus, Qt::ControlModifier, 3},
      {Form->SCR, Qt::Key_Equal, Qt::NoModifier, 3},  // = alone is no zoom key
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(QKeySequence(step.Key | step.Modifiers).toString().toStdString());
    step.Target->setFocus();
    QTest::keyClick(step.Target, step.Key, step.Modifiers);
    EXPECT_EQ(Factor(), step.Factor);
    EXPECT_EQ(Form->StatusLine->ZoomText(), QString::fromUtf8("\u00D7%1").arg(step.Factor));
  }
  // In the name box, + and - without Ctrl are text.
  edit->clear();
  QTest::keyClicks(edit, "+-");
  EXPECT_EQ(edit->text(), "+-");
  EXPECT_EQ(Factor(), 3);
}

TEST_F(KeysTest, AZoomThatDoesNotFitSaysSoAndOneThatFitsTakesTheWarningAway) {
  EXPECT_TRUE(Form->StatusLine->ZoomText().isEmpty());  // nothing shown, no zoom
  LoadScreen("z.scr", PatternScreen(2));
  EXPECT_EQ(Form->StatusLine->ZoomText(), QString::fromUtf8("\u00D72"));
  // The test screen is 1920 x 1080: x5 needs 1458 x 1113 with the window's frame.
  QTest::keyClick(Form->SCR, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(Factor(), 4);
  EXPECT_EQ(Form->StatusLine->Message(), "x5 does not fit this screen; x4 is the largest that does.");
  EXPECT_EQ(Form->StatusLine->Kind(), TStatusKind::Warning);
  EXPECT_EQ(Form->StatusLine->ZoomText(), QString::fromUtf8("\u00D74"));
  QTest::keyClick(Form->SCR, Qt::Key_Plus);  // x5 again, by a step
  EXPECT_TRUE(Form->StatusLine->Message().startsWith("x5 does not fit this screen"));
  Form->SpeedButton2->click();
  EXPECT_EQ(Factor(), 3);
  EXPECT_TRUE(Form->StatusLine->Message().isEmpty());
  // Another message stays when a zoom fits.
  Form->StatusLine->SetMessage("Saved z.scr", TStatusKind::None);
  Form->SpeedButton1->click();
  EXPECT_EQ(Form->StatusLine->Message(), "Saved z.scr");
}

TEST_F(KeysTest, LeftAndRightBrowseFromThePictureOnly) {
  const QString a = LoadScreen("a.scr", PatternScreen(3));
  const QString b = Folder.Write("b.scr", PatternScreen(4));
  Form->SCR->setFocus();
  QTest::keyClick(Form->SCR, Qt::Key_Right);
  EXPECT_EQ(Shown(), b);
  QTest::keyClick(Form->SCR, Qt::Key_Left);
  EXPECT_EQ(Shown(), a);
  // Elsewhere the arrows keep their own jobs: moving between the mode buttons.
  Form->Original->setFocus();
  QTest::keyClick(Form->Original, Qt::Key_Right);
  EXPECT_EQ(Shown(), a);
  QTest::keyClick(Form->SCR, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Shown(), a);
}

TEST_F(KeysTest, SpaceNeverPressesSave) {
  const Bytes original = PatternScreen(5);
  const QString path = LoadScreen("s.scr", original);
  Form->SCR->setFocus();
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  Form->SCR->setFocus();
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  ASSERT_TRUE(QFileInfo::exists(path + ".BAK"));
  // The click leaves the focus on the picture.
  EXPECT_EQ(QApplication::focusWidget(), Form->SCR);
  const Bytes saved = ReadBytes(path);
  QTest::mouseClick(Form->Original, Qt::LeftButton);
  // Tabbed to, the button takes Enter but not Space.
  Form->SaveBtn->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), Form->SaveBtn);
  QTest::keyClick(Form->SaveBtn, Qt::Key_Space);
  EXPECT_EQ(ReadBytes(path), saved);
  QTest::keyClick(Form->SaveBtn, Qt::Key_Return);
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

// Pixels not in the background colour: what the view draws over it.
int DrawnPixels(QWidget& widget) {
  const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb back = widget.palette().color(QPalette::Window).rgb();
  int drawn = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) drawn += (shot.pixel(x, y) & 0xFFFFFF) != (back & 0xFFFFFF);
  return drawn;
}

TEST_F(KeysTest, TheEmptyPictureSaysHowToOpenAFile) {
  EXPECT_EQ(Form->SCR->Placeholder(), "Drop a screen file, tape, snapshot or archive here, or press Ctrl+O");
  EXPECT_GT(DrawnPixels(*Form->SCR), 200);
  // A picture replaces the hint, and the hint is drawn nowhere else.
  LoadScreen("p.scr", Bytes(6912, 0));  // black ink on black paper
  const QImage shot = Form->SCR->grab().toImage();
  EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF, qRgb(0, 0, 0) & 0xFFFFFF);
  // Full screen paints the hint light on black.
  Form.reset();
  Form = std::make_unique<TMainForm>(Hooks, *Picker, *Hex, Player);
  Form->show();
  Form->ToggleFullScreen();
  EXPECT_GT(DrawnPixels(*Form->SCR), 200);
  Form->ToggleFullScreen();
}

TEST_F(KeysTest, TheV2BoxStandsClearOfTheOptimizedCaption) {
  // Where the style really painted the caption: its rightmost inked column.
  const QImage radio = Form->Optimized->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb back = Form->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
  int inkRight = -1;
  for (int y = 0; y < radio.height(); ++y)
    for (int x = 0; x < radio.width(); ++x)
      if ((radio.pixel(x, y) & 0xFFFFFF) != back) inkRight = std::max(inkRight, x);
  ASSERT_GT(inkRight, 20);
  for (const QSize size : {QSize(690, 537), QSize(890, 600)}) {
    Form->resize(size);
    const int captionEnd = Form->Optimized->x() + inkRight;
    EXPECT_GE(Form->V2->x() - captionEnd, 6) << size.width();
    EXPECT_LE(Form->V2->geometry().right(), Form->Inverted->x()) << size.width();
  }
}

TEST_F(KeysTest, TheZoomButtonsAreDrawnAsButtons) {
  // A flat tool button paints only its text until the mouse is over it; a
  // button shows its edge at rest.
  for (QToolButton* button : {Form->SpeedButton1, Form->SpeedButton2, Form->SpeedButton4, Form->SpeedButton3}) {
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb back = Form->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    int edge = 0;
    for (int y = 0; y < shot.height(); ++y) edge += (shot.pixel(0, y) & 0xFFFFFF) != back;
    for (int x = 0; x < shot.width(); ++x) edge += (shot.pixel(x, shot.height() - 1) & 0xFFFFFF) != back;
    EXPECT_GT(edge, shot.height()) << button->text().toStdString();
  }
}

TEST_F(KeysTest, TheWaveDialogListsWavFilesInAnyLetterCase) {
  LoadScreen("w.scr", PatternScreen(6));
  for (const char* name : {"low.wav", "HIGH.WAV", "Mixed.Wav", "notes.txt"}) Folder.Write(name, Bytes(4, 0));
  Settings["SaveDir"] = Folder.Path("");
  QStringList listed;
  WhenModal([&] {
    auto* dialog = Form->findChild<QFileDialog*>("SaveDialog");
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    WaitUntil([&] {
      listed.clear();
      const QModelIndex root = list->rootIndex();
      for (int row = 0; row < list->model()->rowCount(root); ++row)
        listed << list->model()->index(row, 0, root).data().toString();
      return listed.size() >= 3;
    });
    dialog->reject();
  });
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  listed.sort();
  EXPECT_EQ(listed, QStringList({"HIGH.WAV", "Mixed.Wav", "low.wav"}));
}

// A name typed without .wav may meet a file the dialog never asked about: the
// question is the desktop's own, and No writes nothing.
TEST_F(KeysTest, ReplacingAFileIsAskedInTheDesktopsWords) {
  LoadScreen("r.scr", PatternScreen(7));
  const QString old = Folder.Write("take.wav", Bytes(4, 7));
  Form->AskWaveName = [&](const QString&, const QString&) { return Folder.Path("take"); };
  QString asked;
  WhenModal([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    asked = box->text();
    box->reject();
  });
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_EQ(asked, QString::fromUtf8("A file named \u201Ctake.wav\u201D already exists in \u201C%1\u201D. Do you want to "
                                     "replace it?")
                       .arg(QFileInfo(old).absolutePath()));
  EXPECT_EQ(ReadBytes(old), Bytes(4, 7));
}

}  // namespace
}  // namespace tessel::test
