#include "app/window_fixture.h"

#include "app/tessel_application.h"
#include "foundation/end_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "tape/tape_builder_fixture.h"

namespace tessel::test {

Bytes Screen(uint8_t pixels, uint8_t attribute) {
  Bytes bytes(6912, pixels);
  std::fill(bytes.begin() + 6144, bytes.end(), attribute);
  return bytes;
}

Bytes PatternScreen(uint8_t seed) {
  Bytes bytes(6912);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 37 + seed * 11 + (i >> 8)) & 0xFF);
  // Attributes without FLASH so the picture is steady.
  for (std::size_t i = 6144; i < bytes.size(); ++i) bytes[i] &= 0x7F;
  return bytes;
}

Bytes TapeBlock(uint8_t flag, const Bytes& data) { return TTapeBuilder().Block(flag, data).Bytes; }

Bytes Header(uint8_t type, const std::string& name, uint16_t length) {
  return HeaderData(type, name, length, 16384, 32768);
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bool WaitUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(2000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

Bytes ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  return Bytes(data.begin(), data.end());
}

void WriteBytes(const QString& path, const Bytes& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
    throw std::runtime_error("cannot write test file " + path.toStdString());
}

QString TFolder::Write(const QString& name, const Bytes& bytes) const {
  WriteBytes(Path(name), bytes);
  return Path(name);
}

}  // namespace tessel::test

namespace {

// One display for every test: the offscreen platform with a single full-HD
// screen at 96 dpi, and settings kept in a private home.
int RunTests(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
  QDir().mkpath(home.path() + "/run");
  QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString screens = home.filePath("screens.json");
  QFile config(screens);
  // A child test started by another may bring its own monitors.
  const QByteArray layout = qgetenv("TESSEL_TEST_SCREENS");
  if (config.open(QIODevice::WriteOnly))
    config.write(!layout.isEmpty() ? layout
                                   : QByteArray(R"({"screens":[{"name":"Main","x":0,"y":0,"width":1920,"height":1080,)"
                                                R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})"));
  config.close();
  // The tests of focus and the clipboard run on a real X server
  // (tests/tools/with-openbox.sh sets xcb); every other run is offscreen.
  if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toUtf8());
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
  QStandardPaths::setTestModeEnabled(true);
  tessel::TTesselApplication app(argc, argv);
  // A stray error box would wait for a click that never comes.
  app.ShowError = [](const QString& message) { ADD_FAILURE() << "error box: " << message.toStdString(); };
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace

// Ended as the program ends: Qt Multimedia's own end can abort a process that
// played sound. The private home is gone by then.
int main(int argc, char** argv) { tessel::EndProcess(RunTests(argc, argv)); }
