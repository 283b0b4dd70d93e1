#include "foundation/qt/settings_file.h"
#include "foundation/qt/settings_store.h"
#include "foundation/temp_dir_fixture.h"
#include "foundation_qt/qt_print_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessel {
namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(SettingsFile, AtomicWriteThatFailsLeavesTheOldFileAndNoLeftovers) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString path = temp.filePath("s.conf");
  ASSERT_TRUE(WriteFileAtomically(path, "old contents\n"));
  const int code = test::RunWithFileSizeLimit(1024, [&] {
    QString error;
    const bool written = WriteFileAtomically(path, QByteArray(100000, 'x'), &error);
    return !written && error.startsWith("write:") ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "the child's write should have failed";
  EXPECT_EQ(ReadFile(path), QByteArray("old contents\n"));
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.conf"});
}

TEST(SettingsFile, AtomicWriteCreatesTheFolderOrSaysWhyNot) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString path = temp.filePath("a/b/s.conf");
  EXPECT_TRUE(WriteFileAtomically(path, "x"));
  EXPECT_EQ(ReadFile(path), QByteArray("x"));
  // A folder where the file should be cannot be replaced by a file.
  QString error;
  EXPECT_FALSE(WriteFileAtomically(temp.filePath("a"), "y", &error));
  EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
  EXPECT_EQ(QDir(temp.filePath("a")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"b"});
}

TEST(SettingsFile, ParseRejectsWhatNoSettingsFileHolds) {
  const std::pair<QByteArray, bool> cases[] = {
      {"", true},
      {"[CONFIG]\nLoadDir=/caf\xc3\xa9/\n", true},
      {"[CONFIG]\nLoadDir=/caf\xc3", false},
      {QByteArray("[CONFIG]\nA=b\0c\n", 15), false},
      {"[CONFIG\nA=b\n", false},
  };
  for (const auto& [bytes, ok] : cases) EXPECT_EQ(ParseSettings(bytes).has_value(), ok) << bytes.toStdString();
}

TEST(SettingsFile, FormatKeepsEveryKindOfValue) {
  TSettingsMap settings;
  settings.insert("CONFIG/LoadDir", QString("/games/"));
  settings.insert("CONFIG/List", QStringList{"a", "b"});
  settings.insert("CONFIG/Bytes", QByteArray("\x00\x01xyz", 5));
  settings.insert("Other/Number", 42);
  settings.insert("Other/Marker", QString(QChar(1)));
  const std::optional<QByteArray> bytes = FormatSettings(settings);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(ParseSettings(*bytes), settings);
  EXPECT_EQ(FormatSettings({}), QByteArray());
}

TEST(SettingsFile, StoreKeepsValuesItCannotReadWhenItSaves) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString path = temp.filePath("s.conf");
  ASSERT_TRUE(WriteFileAtomically(path, "[CONFIG]\nList=a, b\nBytes=@ByteArray(xyz)\n"));
  TSettingsStore store(path);
  store.WriteString("CONFIG", "LoadDir", "/games/");
  const std::optional<TSettingsMap> saved = ParseSettings(ReadFile(path));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->value("CONFIG/List"), QVariant(QStringList{"a", "b"}));
  EXPECT_EQ(saved->value("CONFIG/Bytes"), QVariant(QByteArray("xyz")));
  EXPECT_EQ(saved->value("CONFIG/LoadDir"), QVariant(QString("/games/")));
}

}  // namespace
}  // namespace tessel
