// Helpers of the tests that drive the real program on an X server.
#include "app/media_x11_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <iostream>
#include <random>

#include <gtest/gtest.h>

namespace tessel::test {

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

QString RunTool(const QString& program, const QStringList& args, int timeoutMs) {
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

QString RealProgram::WriteScreen(const QString& name, const std::vector<uint8_t>& screen) {
  const QString file = Home.filePath(name);
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << file.toStdString();
  f.write(reinterpret_cast<const char*>(screen.data()), static_cast<qint64>(screen.size()));
  return file;
}

QString RealProgram::StartProgram(const QStringList& args, const QStringList& environment) {
  QProcessEnvironment env = Program.processEnvironment();
  for (const QString& setting : environment) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
  Program.setProcessEnvironment(env);
  Program.start(TESSEL_PROGRAM, args);
  if (!Program.waitForStarted(10000)) return {};
  return RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "Tessel"}).section('\n', 0, 0);
}

std::optional<int> RealProgram::WaitForZoomReport(std::optional<int> before) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 15000) {
    Program.waitForReadyRead(200);
    const std::optional<int> zoom = ReportedZoom();
    if (zoom && zoom != before) return zoom;
  }
  return ReportedZoom();
}

}  // namespace tessel::test
