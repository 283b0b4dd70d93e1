// Where the keyboard focus goes, and that the picture's shortcuts work from
// the name box as well.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "app/file_name_edit.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"

namespace tessel::test {
namespace {

class FocusTest : public MainFormTest {
 protected:
  FocusTest() {
    QApplication::setActiveWindow(Form.get());
    Form->AskSaveName = [this](const TSaveRequest& request) {
      AskedTitles << request.Title;
      return TSaveChoice{};
    };
  }
  QLineEdit* Edit() const { return Form->FileName->Edit(); }
  QStringList AskedTitles;
};

TEST_F(FocusTest, TheNameBoxHandsTheFocusToThePictureAfterALoad) {
  const QString path = Folder.Write("rose.scr", PatternScreen(1));
  Edit()->setFocus();
  QTest::keyClicks(Edit(), path);
  QTest::keyClick(Edit(), Qt::Key_Return);
  ASSERT_TRUE(Form->Slots().Loaded());
  EXPECT_EQ(QApplication::focusWidget(), Form->SCR);
}

TEST_F(FocusTest, AClickOnThePictureTakesTheFocus) {
  LoadScreen("rose.scr", PatternScreen(2));
  Edit()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), Edit());
  QTest::mouseClick(Form->SCR, Qt::LeftButton, {}, Form->SCR->rect().center());
  EXPECT_EQ(QApplication::focusWidget(), Form->SCR);
}

// A text selection keeps Ctrl+C for the text; every other picture key, and
// Ctrl+C without a selection, goes to the picture.
TEST_F(FocusTest, PictureShortcutsWorkFromTheNameBox) {
  LoadScreen("rose.scr", PatternScreen(3));
  Edit()->setFocus();
  Edit()->deselect();
  QApplication::clipboard()->setText("before");
  QTest::keyClick(Edit(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(256, 192));

  Edit()->setSelection(0, 4);
  const QString selected = Edit()->selectedText();
  QTest::keyClick(Edit(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), selected);
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());

  struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    QString Dialog;
  };
  const TKey keys[] = {{Qt::Key_E, Qt::ControlModifier, "Export PNG"},
                       {Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, "Export Animated GIF"},
                       {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "Save Screen As"}};
  for (const TKey& key : keys) {
    AskedTitles.clear();
    Edit()->setFocus();
    QTest::keyClick(Edit(), key.Key, key.Modifiers);
    EXPECT_EQ(AskedTitles, QStringList{key.Dialog});
  }
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

}  // namespace
}  // namespace tessel::test
