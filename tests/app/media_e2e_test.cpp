// The real program on a real X server: tests/tools/with-xvfb.sh starts Xvfb
// around each test; xdotool finds and drives the window and `import` takes the
// screenshots. No window manager runs, so the window is placed as Qt asks.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "app/media_x11_fixture.h"

namespace tessel {
namespace {

using namespace tessel::test;

TEST_F(RealProgram, ShowsTheScreenPixelExactAndCtrl3ZoomsTo300Percent) {
  const auto screen = TestScreen();
  const QString file = Home.filePath("picture.scr");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(screen.data()), static_cast<qint64>(screen.size()));
  }
  const QImage picture = Expected(screen);

  Program.start(TESSEL_PROGRAM, {file});
  ASSERT_TRUE(Program.waitForStarted(10000));
  const QString window =
      RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Tessel"}).section('\n', 0, 0);
  ASSERT_FALSE(window.isEmpty()) << "no window named Tessel";

  // The view starts at 512 x 384, which holds the picture twice over.
  QImage shot;
  const auto at2 = WaitForPicture(picture, 2, &shot);
  if (!at2) KeepForDiagnosis(shot, "media_e2e_zoom2.png");
  ASSERT_TRUE(at2.has_value()) << "the screen is not shown pixel-exact at 200%";
  if (auto zoom = ReportedZoom()) {
    EXPECT_EQ(*zoom, 200);
  }

  // Focus follows the pointer without a window manager: focus the window first.
  RunTool("xdotool", {"windowfocus", "--sync", window});
  RunTool("xdotool", {"key", "ctrl+3"});
  const auto at3 = WaitForPicture(picture, 3, &shot);
  if (!at3) KeepForDiagnosis(shot, "media_e2e_zoom3.png");
  ASSERT_TRUE(at3.has_value()) << "Ctrl+3 did not show the screen at 300%";
  if (auto zoom = ReportedZoom()) {
    EXPECT_EQ(*zoom, 300);
  }
  EXPECT_FALSE(FindPicture(shot, picture, 2).has_value()) << "the 200% picture is still there";
  // The window grew to the right and down; its top left corner stayed.
  EXPECT_EQ(*at3, *at2);
  // The search is strict: one Spectrum pixel off and the picture is not found.
  QImage altered = picture;
  altered.setPixel(100, 100, picture.pixel(100, 100) ^ 0x000001);
  EXPECT_FALSE(FindPicture(shot, altered, 3).has_value());
}

// At a desktop scale of 125 % or 150 % every Spectrum pixel is still the same
// whole number of device pixels: the zoom is chosen in device pixels.
TEST_F(RealProgram, FractionalDesktopScalesDrawWholeDevicePixels) {
  const auto screen = TestScreen();
  const QImage picture = Expected(screen);
  const QString file = WriteScreen("picture.scr", screen);
  // The view of 512 x 384 logical pixels is 640 x 480 device pixels at 125 %
  // (2 x fits) and 768 x 576 at 150 % (3 x).
  for (const auto& [factor, z] : {std::pair{"1.25", 2}, std::pair{"1.5", 3}}) {
    SCOPED_TRACE(factor);
    Output.clear();
    const QString window = StartProgram({file}, {QString("QT_SCALE_FACTOR=") + factor});
    ASSERT_FALSE(window.isEmpty());
    QImage shot;
    const auto at = WaitForPicture(picture, z, &shot);
    if (!at) KeepForDiagnosis(shot, "media_e2e_scale.png");
    EXPECT_TRUE(at.has_value()) << "not shown pixel-exact at " << z << " device pixels a pixel";
    EXPECT_EQ(WaitForZoomReport(std::nullopt), z * 100);
    Program.terminate();
    Program.waitForFinished(5000);
  }
}

}  // namespace
}  // namespace tessel
