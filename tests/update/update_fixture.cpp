#include "update/update_fixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <fstream>

#include "update/update_config.h"
#include "update/update_log.h"

namespace tessel::test {

std::string FileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void TUpdateTest::SetUp() {
  TSpawnTest::SetUp();
  // Only a test build lets the tests choose the developer folder and server.
  if (!IsUpdateTestingBuild()) GTEST_SKIP() << "not a TESSEL_UPDATE_TESTING build";
  Runtime = PathOf("run");
  Developer = PathOf("developer");
  ASSERT_TRUE(QDir().mkpath(Runtime));
  ASSERT_TRUE(QDir().mkpath(Developer));
  ::chmod(QFile::encodeName(Runtime).constData(), 0700);
  SetEnv("XDG_RUNTIME_DIR", Runtime);
  SetEnv("TESSEL_DEVELOPER_FOLDER", Developer + '/');
  // The program makes it at every start, asking for the staging folder.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(LogFolder())));
}

QStringList TUpdateTest::LogLines() const {
  QFile file(QString::fromStdString(LogFileName()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    // "dd Mmm yyyy hh:mm:ss " comes first; the line ends in CR.
    QString text = QString::fromUtf8(line).section(' ', 4);
    if (text.endsWith('\r')) text.chop(1);
    lines << text;
  }
  return lines;
}

void TUpdateTest::Write(const QString& name, const std::string& contents, unsigned mode) const {
  const std::string path = Std(name);
  std::ofstream(path, std::ios::binary) << contents;
  ::chmod(path.c_str(), mode);
}

std::string TUpdateTest::Read(const QString& name) const { return FileText(Std(name)); }

bool TUpdateTest::Exists(const QString& name) const {
  struct stat info {};
  return ::lstat(Std(name).c_str(), &info) == 0;
}

}  // namespace tessel::test
