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

namespace tessel {
namespace {

// A screen without FLASH, every cell its own mix of ink, paper and BRIGHT, the
// pixels random: a picture that matches the screen in one place only.
std::vector<uint8_t> TestScreen() {
  std::mt19937 random(16384);
  std::vector<uint8_t> screen(6912);
  for (int i = 0; i < 6144; ++i) screen[static_cast<std::size_t>(i)] = static_cast<uint8_t>(random());
  for (int i = 0; i < 768; ++i)
    screen[static_cast<std::size_t>(6144 + i)] = static_cast<uint8_t>((i * 7 + i / 32) & 0x7F);
  return screen;
}

// The Spectrum's picture drawn here from first principles: pixel rows
// interleaved in thirds, ink where a bit is set, colour index bits blue, red,
// green at level 205, or 255 with BRIGHT.
QImage Expected(const std::vector<uint8_t>& screen) {
  QImage image(256, 192, QImage::Format_RGB32);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      const int row = ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2);
      const bool ink = screen[static_cast<std::size_t>(row + x / 8)] & (0x80 >> (x % 8));
      const uint8_t attr = screen[static_cast<std::size_t>(6144 + (y / 8) * 32 + x / 8)];
      const int index = ink ? attr & 7 : (attr >> 3) & 7;
      const int level = (attr & 0x40) ? 255 : 205;
      image.setPixel(x, y, qRgb(index & 2 ? level : 0, index & 4 ? level : 0, index & 1 ? level : 0));
    }
  return image;
}

QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " timed out";
    return {};
  }
  EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QImage Screenshot() {
  QProcess p;
  p.start("import", {"-window", "root", "ppm:-"});
  p.waitForFinished(20000);
  QImage shot;
  shot.loadFromData(p.readAllStandardOutput(), "PPM");
  return shot.convertToFormat(QImage::Format_RGB32);
}

// The top left corner of the picture at zoom `z` in the screenshot, if it is
// shown there pixel for pixel.
std::optional<QPoint> FindPicture(const QImage& shot, const QImage& picture, int z) {
  const int w = picture.width() * z, h = picture.height() * z;
  const QRgb corner = picture.pixel(0, 0);
  for (int y = 0; y + h <= shot.height(); ++y)
    for (int x = 0; x + w <= shot.width(); ++x) {
      if (shot.pixel(x, y) != corner) continue;
      bool same = true;
      for (int py = 0; py < h && same; ++py) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y + py)) + x;
        const QRgb* want = reinterpret_cast<const QRgb*>(picture.constScanLine(py / z));
        for (int px = 0; px < w; ++px)
          if ((line[px] & 0xFFFFFF) != (want[px / z] & 0xFFFFFF)) {
            same = false;
            break;
          }
      }
      if (same) return QPoint(x, y);
    }
  return std::nullopt;
}

// Screenshots until the picture shows at zoom z, for up to 15 s: the window
// draws when it gets to it, and a test must not depend on how fast that is.
std::optional<QPoint> WaitForPicture(const QImage& picture, int z, QImage* lastShot) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 15000) {
    *lastShot = Screenshot();
    if (auto at = FindPicture(*lastShot, picture, z)) return at;
    QThread::msleep(200);
  }
  return std::nullopt;
}

// A failed search leaves its screenshot in the test's build folder.
void KeepForDiagnosis(const QImage& shot, const char* name) {
  const QString dir = qEnvironmentVariable("TESSEL_TEST_DATA", QDir::tempPath());
  shot.save(QDir(dir).filePath(QString::fromLatin1(name)));
  std::cerr << "screenshot kept in " << QDir(dir).filePath(QString::fromLatin1(name)).toStdString() << "\n";
}

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Home.isValid());
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run through tests/tools/with-xvfb.sh";
    // A fresh user: no saved window position or folders from earlier runs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Home.path());
    env.insert("XDG_CONFIG_HOME", Home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", Home.path());
    env.insert("TESSEL_DEBUG_GEOMETRY", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    Program.setProcessEnvironment(env);
  }
  void TearDown() override {
    if (Program.state() != QProcess::NotRunning) {
      Program.terminate();
      if (!Program.waitForFinished(5000)) {
        Program.kill();
        Program.waitForFinished();
      }
    }
    if (HasFailure()) {
      std::cerr << "program output:\n"
                << Program.readAllStandardOutput().toStdString() << Program.readAllStandardError().toStdString();
    }
  }
  // The zoom the program reports with TESSEL_DEBUG_GEOMETRY (a line with
  // "zoom=<percent>"), the latest one, or nothing when it prints none.
  std::optional<int> ReportedZoom() {
    Output += QString::fromLocal8Bit(Program.readAllStandardOutput());
    const auto matches = QRegularExpression(R"(zoom=(\d+))").globalMatch(Output);
    std::optional<int> zoom;
    for (auto it = matches; it.hasNext();) zoom = it.next().captured(1).toInt();
    return zoom;
  }

  QTemporaryDir Home;
  QProcess Program;
  QString Output;
};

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

}  // namespace
}  // namespace tessel
