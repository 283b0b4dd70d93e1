// Browsing a folder through files of several screens, and a mistyped name.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "app/file_name_edit.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "app/status_line.h"

namespace tessel::test {
namespace {

class BrowseTest : public MainFormTest {
 protected:
  BrowseTest() { QApplication::setActiveWindow(Form.get()); }
  Bytes ThreeScreenTape() const {
    return Join({TapeBlock(0, Header(3, "ONE")), TapeBlock(0xFF, PatternScreen(1)), TapeBlock(0, Header(3, "TWO")),
                 TapeBlock(0xFF, PatternScreen(2)), TapeBlock(0, Header(3, "THREE")), TapeBlock(0xFF, PatternScreen(3))});
  }
};

TEST_F(BrowseTest, PageDownShowsTheFirstScreenAndAltPageDownTheOthers) {
  LoadScreen("a.scr", PatternScreen(9));
  Folder.Write("b.tap", ThreeScreenTape());
  bool asked = false;
  WhenModal([&] {
    asked = Picker->isVisible();
    if (asked) Picker->reject();
  });
  QTest::keyClick(Form->SCR, Qt::Key_PageDown);
  EXPECT_FALSE(asked);
  EXPECT_EQ(Form->Slots().Slot(1).Data, PatternScreen(1));
  EXPECT_TRUE(Form->windowTitle().startsWith("b.tap (screen 1 of 3)")) << Form->windowTitle().toStdString();

  QTest::keyClick(Form->SCR, Qt::Key_PageDown, Qt::AltModifier);
  QTest::keyClick(Form->SCR, Qt::Key_PageDown, Qt::AltModifier);
  EXPECT_EQ(Form->Slots().Slot(1).Data, PatternScreen(3));
  EXPECT_TRUE(Form->windowTitle().startsWith("b.tap (screen 3 of 3)"));
  QTest::keyClick(Form->SCR, Qt::Key_PageDown, Qt::AltModifier);
  EXPECT_EQ(Form->StatusLine->Message(), "No next screen in this file.");
  QTest::keyClick(Form->SCR, Qt::Key_PageUp, Qt::AltModifier);
  EXPECT_EQ(Form->Slots().Slot(1).Data, PatternScreen(2));
  EXPECT_EQ(Form->BlockName->text(), "TWO       ");
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

// An explicit open still asks, and the picker's title names the file.
TEST_F(BrowseTest, AnExplicitOpenAsksThePickerWhichNamesTheFile) {
  const QString tape = Folder.Write("three.tap", ThreeScreenTape());
  QString title;
  WhenModal([&] {
    title = Picker->windowTitle();
    Picker->accept();
  });
  Form->OpenFile(tape);
  EXPECT_EQ(title, "Pick screen to load from three.tap");
  EXPECT_TRUE(Form->NextScreenAction->isEnabled());
}

TEST_F(BrowseTest, AMistypedNameStaysSelectedToBeCorrected) {
  const QString shown = LoadScreen("rose.scr", PatternScreen(4));
  const QString typed = Folder.Path("rsoe.scr");
  QLineEdit* edit = Form->FileName->Edit();
  edit->setFocus();
  edit->setText(typed);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), typed);
  EXPECT_EQ(edit->selectedText(), typed);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(Form->Slots().Slot(1).FileName, shown.toStdString());
  EXPECT_FALSE(Form->SCR->Empty());
  EXPECT_TRUE(Form->StatusLine->Message().contains("rsoe.scr")) << Form->StatusLine->Message().toStdString();
  ASSERT_EQ(Errors.size(), 1);
  Errors.clear();
}

// Every kind of failed load from the name box meets the same rule: the
// picture and the file on display stay, the typed text stays selected, and
// the status line names the file and the reason.
TEST_F(BrowseTest, EveryFailedLoadKeepsTheShownScreenAndTheTypedText) {
  const QString shown = LoadScreen("rose.scr", PatternScreen(4));
  const QImage picture = Form->SCR->Picture();
  std::filesystem::create_directory(Folder.Std("pics.scr"));
  const struct {
    QString Name;
    const char* Reason;
  } cases[] = {
      {Folder.Path("rsoe.scr"), "No such file"},
      {Folder.Path("pics.scr"), "a folder, not a file"},
      {Folder.Write("notes.txt", Bytes(40, 'a')), "it is no screen file, tape, snapshot, archive or picture"},
      {Folder.Write("short.scr", Bytes(100, 1)), "fewer than the 6912 of a screen"},
      {Folder.Write("prog.tap", Join({TapeBlock(0, Header(0, "PROG")), TapeBlock(0xFF, Bytes(50, 1))})),
       "the tape holds no screen"},
  };
  QLineEdit* edit = Form->FileName->Edit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    edit->setFocus();
    edit->setText(c.Name);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->selectedText(), c.Name);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(Form->Slots().Slot(1).FileName, shown.toStdString());
    EXPECT_EQ(Form->SCR->Picture(), picture);
    EXPECT_TRUE(Form->SaveBtn->isEnabled());
    const QString status = Form->StatusLine->Message();
    EXPECT_TRUE(status.contains(QFileInfo(c.Name).fileName())) << status.toStdString();
    EXPECT_TRUE(status.contains(c.Reason)) << status.toStdString();
    // Save still means the file on display.
    edit->setText(shown);
  }
  Errors.clear();
}

}  // namespace
}  // namespace tessel::test
