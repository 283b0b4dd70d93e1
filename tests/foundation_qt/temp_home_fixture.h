#pragma once
// A fresh temporary folder per test that also serves as HOME and the XDG base
// folders, with QStandardPaths out of test mode so that the user-dirs file
// written here is read. Everything is put back when the test ends.

#include "foundation/qt/folder_settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tessel::test {

class TTempHome : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Home = QDir(Temp.path()).canonicalPath();
    SetEnv("HOME", Home);
    SetEnv("XDG_CONFIG_HOME", Home + "/.config");
    SetEnv("XDG_DATA_HOME", Home + "/.local/share");
    SetEnv("XDG_CACHE_HOME", Home + "/.cache");
    SetEnv("XDG_DATA_DIRS", Home + "/sysdata:/usr/share");
    QStandardPaths::setTestModeEnabled(false);
    MakeFolder(".config");
    WriteUserDirs("Documents", "Pictures", "Public");
  }

  void TearDown() override {
    QStandardPaths::setTestModeEnabled(true);
    for (const auto& [name, value] : Saved) {
      if (value)
        qputenv(name.c_str(), *value);
      else
        qunsetenv(name.c_str());
    }
    ClearSpecialFolderCache();
  }

  void SetEnv(const char* name, const QString& value) {
    if (!Saved.count(name))
      Saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    qputenv(name, value.toUtf8());
  }

  // Folder names relative to HOME; "$HOME" alone turns a folder off.
  void WriteUserDirs(const QString& documents, const QString& pictures, const QString& publicShare) {
    auto entry = [](const char* key, const QString& folder) {
      const QString value = folder == "$HOME" ? folder : "$HOME/" + folder;
      return QStringLiteral("%1=\"%2\"\n").arg(QLatin1String(key), value);
    };
    QFile file(Home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write((entry("XDG_DOCUMENTS_DIR", documents) + entry("XDG_PICTURES_DIR", pictures) +
                entry("XDG_PUBLICSHARE_DIR", publicShare))
                   .toUtf8());
    file.close();
    ClearSpecialFolderCache();
  }

  // Creates Home/relative (and its parents); returns it with a trailing "/".
  QString MakeFolder(const QString& relative) {
    const QString path = Home + "/" + relative;
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return QDir::cleanPath(path) + "/";
  }

  QTemporaryDir Temp;
  QString Home;

 private:
  std::map<std::string, std::optional<QByteArray>> Saved;
};

}  // namespace tessel::test
