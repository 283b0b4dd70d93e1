// The window on a real X server with a window manager: the keys come from
// the X server (xdotool), the copied picture is read back by another program
// (xclip), as a user's desktop would see it.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "screen/screen_data.h"

namespace tessel::test {
namespace {

void Xdotool(const QStringList& args) {
  QProcess tool;
  tool.start("xdotool", args);
  ASSERT_TRUE(tool.waitForFinished(10000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// Runs xclip while the event loop serves the clipboard it asks this process for.
QByteArray ClipboardFromAnotherProgram(const QString& target) {
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", target, "-o"});
  WaitUntil([&] { return xclip.state() == QProcess::NotRunning; });
  xclip.waitForFinished(1000);
  return xclip.readAllStandardOutput();
}

class DesktopFocusTest : public MainFormTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through tests/tools/with-openbox.sh";
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  void Keys(const QString& keys) {
    Xdotool({"key", "--clearmodifiers", keys});
    QTest::qWait(100);
    QApplication::processEvents();
  }
};

TEST_F(DesktopFocusTest, TypedNameEnterThenCtrlCCopiesThePicture) {
  const Bytes screen = PatternScreen(9);
  const QString path = Folder.Write("rose.scr", screen);
  Form->FileName->Edit()->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Form->FileName->Edit(); }));
  Xdotool({"type", "--delay", "1", path});
  Keys("Return");
  ASSERT_TRUE(WaitUntil([&] { return Form->Slots().Loaded(); }));
  EXPECT_EQ(QApplication::focusWidget(), Form->SCR);

  Keys("ctrl+c");
  const QByteArray png = ClipboardFromAnotherProgram("image/png");
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(png, "PNG")) << png.size() << " bytes";
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), FrameImage(*b1));
}

TEST_F(DesktopFocusTest, SelectedNameTextIsWhatCtrlCCopies) {
  const QString path = LoadScreen("tulip.scr", PatternScreen(10));
  QLineEdit* edit = Form->FileName->Edit();
  edit->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == edit; }));
  edit->selectAll();
  Keys("ctrl+c");
  EXPECT_EQ(QString::fromUtf8(ClipboardFromAnotherProgram("UTF8_STRING")), path);
  // Without a selection the same key copies the picture, though the box keeps the focus.
  edit->deselect();
  Keys("ctrl+c");
  EXPECT_FALSE(ClipboardFromAnotherProgram("image/png").isEmpty());
}

TEST_F(DesktopFocusTest, AClickOnThePictureTakesTheFocus) {
  LoadScreen("lily.scr", PatternScreen(11));
  Form->FileName->Edit()->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Form->FileName->Edit(); }));
  const QPoint at = Form->SCR->mapToGlobal(Form->SCR->rect().center());
  Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Form->SCR; }));
}

}  // namespace
}  // namespace tessel::test
