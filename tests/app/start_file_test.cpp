#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/start_file.h"
#include "app/window_fixture.h"

namespace tessel::test {
namespace {

TEST(StartFile, TakesTheFirstExistingFileThenTheFirstScreenOrTapeName) {
  TFolder folder;
  const QString screen = folder.Write("a.scr", Screen(0, 0x38));
  const QString other = folder.Write("b.bin", Bytes(6912, 0));
  std::filesystem::create_directory(folder.Std("dir.scr"));
  const QString missing = folder.Path("gone.TAP");
  const std::pair<QStringList, QString> cases[] = {
      {{"tessel"}, ""},
      {{"tessel", screen}, screen},
      {{"tessel", "/ELEVATED", other, screen}, other},
      {{"tessel", folder.Path("dir.scr"), screen}, screen},
      {{"tessel", "/AUTOUPDATE=x", missing}, missing},
      {{"tessel", "notes.txt", folder.Path("gone.Z80")}, folder.Path("gone.Z80")},
      {{"tessel", folder.Path("gone.zip")}, folder.Path("gone.zip")},
      {{"tessel", "notes.txt"}, ""},
  };
  for (const auto& [arguments, expected] : cases)
    EXPECT_EQ(StartFile(arguments), expected) << arguments.join(" ").toStdString();
}

// Several files: all that exist, in order, for browsing.
TEST(StartFile, SeveralExistingFilesAreAllKept) {
  TFolder folder;
  const QString a = folder.Write("a.scr", Bytes(6912)), b = folder.Write("b.tap", Bytes(3));
  EXPECT_EQ(StartFiles({"tessel", b, "--debug", folder.Path("gone.scr"), a}), QStringList({b, a}));
  EXPECT_EQ(StartFiles({"tessel", folder.Path("gone.scr")}), QStringList({folder.Path("gone.scr")}));
  EXPECT_TRUE(StartFiles({"tessel", "--debug"}).isEmpty());
}

TEST(StartFile, RelativeNamesBecomeAbsolute) {
  TFolder folder;
  folder.Write("rel.scr", Screen(0, 0x38));
  const QString before = QDir::currentPath();
  QDir::setCurrent(folder.Path(""));
  EXPECT_EQ(StartFile({"tessel", "rel.scr"}), folder.Path("rel.scr"));
  QDir::setCurrent(before);
}

}  // namespace
}  // namespace tessel::test
