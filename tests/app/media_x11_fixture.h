#pragma once
// Helpers of the tests that drive the real program on an X server: a test
// screen and its expected picture, tools, screenshots and a pixel-exact search.

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <iostream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::test {

// A screen without FLASH, every cell its own mix of ink, paper and BRIGHT, the
// pixels random: a picture that matches the screen in one place only.
std::vector<uint8_t> TestScreen();
// The Spectrum's picture drawn from first principles.
QImage Expected(const std::vector<uint8_t>& screen);
// Runs a tool, fails the test when it fails; its standard output, trimmed.
QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 20000);
QImage Screenshot();
// The top left corner of the picture at zoom `z` in the screenshot, if it is
// shown there pixel for pixel.
std::optional<QPoint> FindPicture(const QImage& shot, const QImage& picture, int z);
// Screenshots until the picture shows at zoom z, for up to 15 s.
std::optional<QPoint> WaitForPicture(const QImage& picture, int z, QImage* lastShot);
// A failed search leaves its screenshot in the test's build folder.
void KeepForDiagnosis(const QImage& shot, const char* name);

// The real program started in a fresh home, with its zoom reports read.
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

  // Writes the screen to a file in the home and returns its name.
  QString WriteScreen(const QString& name, const std::vector<uint8_t>& screen);
  // Starts the program on the file and waits for its window; its X id.
  QString StartProgram(const QStringList& args, const QStringList& environment = {});
  // Waits until the program reports a zoom other than `before`, for up to 15 s.
  std::optional<int> WaitForZoomReport(std::optional<int> before);

  QTemporaryDir Home;
  QProcess Program;
  QString Output;
};

}  // namespace tessel::test
