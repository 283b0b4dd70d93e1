// The window on a real X server with a window manager: the keys come from
// the X server (xdotool), the copied picture is read back by another program
// (xclip), as a user's desktop would see it.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "app/status_line.h"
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

TEST_F(DesktopFocusTest, CtrlHShowsTheHexDumpFromTheNameBox) {
  LoadScreen("hex.scr", PatternScreen(12));
  Form->FileName->Edit()->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Form->FileName->Edit(); }));
  // The dump is modal: it is read and closed from inside its own event loop.
  QString title;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QApplication::activeWindow() != Hex.get()) return;
    poll.stop();
    title = Hex->windowTitle();
    Xdotool({"key", "--clearmodifiers", "Escape"});
  });
  poll.start();
  Keys("ctrl+h");
  EXPECT_TRUE(WaitUntil([&] { return !title.isEmpty() && !Hex->isVisible(); }));
  EXPECT_TRUE(title.contains("hex.scr")) << title.toStdString();
}

TEST_F(DesktopFocusTest, Ctrl5SaysItDoesNotFitAndShowsTheZoomItGives) {
  LoadScreen("big.scr", PatternScreen(13));
  Keys("ctrl+5");
  // 1024 x 768 with openbox's frame: x3 is the largest.
  EXPECT_TRUE(WaitUntil([&] { return Form->SCR->Zoom() == 300; })) << Form->SCR->Zoom();
  EXPECT_EQ(Form->StatusLine->Message(), "x5 does not fit this screen; x3 is the largest that does.");
  EXPECT_EQ(Form->StatusLine->ZoomText(), QString::fromUtf8("\u00D73"));
}

// A window of this program that starts a real drag of one file when pressed:
// the X server and the window manager carry it to the main window.
class TDragSource : public QLabel {
 public:
  explicit TDragSource(QString file) : File(std::move(file)) {
    setText("drag me");
    setWindowTitle("drag source");
    resize(120, 80);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(File)});
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
  }

 private:
  QString File;
};

TEST_F(DesktopFocusTest, AFileDroppedBesideThePictureOpens) {
  const Bytes screen = PatternScreen(14);
  const QString path = Folder.Write("dropped.scr", screen);
  TDragSource source(path);
  source.move(700, 600);
  source.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
  for (QWidget* target : std::initializer_list<QWidget*>{Form->Label1, Form->FileName->Edit()}) {
    SCOPED_TRACE(target->objectName().toStdString());
    Form->LoadFile(Folder.Write("before.scr", PatternScreen(15)));
    const QPoint from = source.mapToGlobal(source.rect().center());
    const QPoint to = target->mapToGlobal(target->rect().center());
    Xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
    // The drag runs its own event loop from the press on: the moves and the
    // release come from a program started before it.
    QProcess mover;
    mover.start("bash", {"-c", QString("sleep 0.5; xdotool mousemove %1 %2; sleep 0.3; xdotool mousemove %3 %4; "
                                       "sleep 0.3; xdotool mouseup 1")
                                   .arg(to.x() - 10)
                                   .arg(to.y())
                                   .arg(to.x())
                                   .arg(to.y())});
    Xdotool({"mousedown", "1"});
    EXPECT_TRUE(WaitUntil([&] { return QString::fromStdString(Form->Slots().Slot(1).FileName) == path; }));
    mover.waitForFinished(5000);
    std::optional<Frame> b1, b2;
    ScreenToBitmaps(screen, b1, b2);
    EXPECT_EQ(Form->SCR->Picture(), FrameImage(*b1));
  }
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

}  // namespace
}  // namespace tessel::test
