// The real program on a small desktop: a 1024 x 768 X server with the openbox
// window manager (tests/tools/with-openbox.sh). The window manager adds the
// frame and title bar; the whole frame must stay on the screen.

#include <QDir>
#include <QThread>

#include "app/media_x11_fixture.h"

namespace tessel {
namespace {

using namespace tessel::test;

// The window frame on the root window: the client rectangle from xwininfo
// (absolute; xdotool's position counts the frame twice under a reparenting
// window manager), the frame's margins from _NET_FRAME_EXTENTS.
QRect FrameOf(const QString& window) {
  const QString info = RunTool("xwininfo", {"-id", window});
  int x = 0, y = 0, w = 0, h = 0;
  for (QString line : info.split('\n')) {
    line = line.trimmed();
    const int value = line.section(':', 1).trimmed().toInt();
    if (line.startsWith("Absolute upper-left X:")) x = value;
    if (line.startsWith("Absolute upper-left Y:")) y = value;
    if (line.startsWith("Width:")) w = value;
    if (line.startsWith("Height:")) h = value;
  }
  const QString extents = RunTool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}).section('=', 1).trimmed();
  const QStringList m = extents.split(',');  // left, right, top, bottom
  if (m.size() != 4) return QRect(x, y, w, h);
  const int left = m[0].trimmed().toInt(), right = m[1].trimmed().toInt();
  const int top = m[2].trimmed().toInt(), bottom = m[3].trimmed().toInt();
  return QRect(x - left, y - top, w + left + right, h + top + bottom);
}

// Asks until the frame stops moving: the window manager places in its own time.
QRect SettledFrame(const QString& window) {
  QRect last = FrameOf(window);
  for (int i = 0; i < 20; ++i) {
    QThread::msleep(150);
    const QRect now = FrameOf(window);
    if (now == last && i >= 3) break;
    last = now;
  }
  return last;
}

const QRect Desktop(0, 0, 1024, 768);

TEST_F(RealProgram, ZoomKeepsTheWholeFrameOnA1024x768Screen) {
  const auto screen = TestScreen();
  const QImage picture = Expected(screen);
  const QString window = StartProgram({WriteScreen("picture.scr", screen)});
  ASSERT_FALSE(window.isEmpty()) << "no window named Tessel";
  QImage shot;
  ASSERT_TRUE(WaitForPicture(picture, 2, &shot).has_value());
  const std::optional<int> first = WaitForZoomReport(std::nullopt);
  // Down to the right, where a bigger window would leave the screen.
  RunTool("xdotool", {"windowmove", "--sync", window, "300", "200"});
  RunTool("xdotool", {"windowactivate", "--sync", window});
  RunTool("xdotool", {"key", "--window", window, "ctrl+5"});
  const std::optional<int> zoom = WaitForZoomReport(first);
  ASSERT_TRUE(zoom.has_value());
  // x5 cannot fit; the largest that does, with the frame, is x3.
  EXPECT_EQ(*zoom, 300);
  const QRect frame = SettledFrame(window);
  EXPECT_TRUE(Desktop.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                       << "\n"
                                       << Output.toStdString();
  const auto at = WaitForPicture(picture, *zoom / 100, &shot);
  if (!at) KeepForDiagnosis(shot, "media_desktop_zoom.png");
  EXPECT_TRUE(at.has_value()) << "the zoomed screen is not shown pixel-exact";
}

TEST_F(RealProgram, ARestoredPlaceWithTheTitleBarOffScreenComesBack) {
  QDir().mkpath(Home.filePath("config/Tidewell"));
  QFile settings(Home.filePath("config/Tidewell/tessel.conf"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[CONFIG.1024x768]\nMainFormPos=\"-400,-300,690,537\"\n");
  settings.close();
  const QString window = StartProgram({});
  ASSERT_FALSE(window.isEmpty()) << "no window named Tessel";
  const QRect frame = SettledFrame(window);
  // The title bar, the frame's top strip, lies on the screen with room to grab it.
  EXPECT_GE(frame.top(), 0);
  EXPECT_GE(frame.right(), 48);
  EXPECT_LE(frame.left(), 1024 - 48);
}

TEST_F(RealProgram, TheOpenDialogFitsTheScreen) {
  const QString window = StartProgram({WriteScreen("picture.scr", TestScreen())});
  ASSERT_FALSE(window.isEmpty());
  RunTool("xdotool", {"windowactivate", "--sync", window});
  RunTool("xdotool", {"key", "--window", window, "ctrl+o"});
  const QString dialog = RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Load Screen / Tape file"})
                             .section('\n', 0, 0);
  ASSERT_FALSE(dialog.isEmpty()) << "Ctrl+O showed no open dialog";
  const QRect frame = SettledFrame(dialog);
  EXPECT_TRUE(Desktop.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                       << frame.height();
}

}  // namespace
}  // namespace tessel
