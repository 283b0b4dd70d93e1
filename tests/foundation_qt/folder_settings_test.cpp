/*
 * Tests the special-folder helpers inside a temporary home set up by TTempHome. SpecialFolderPath
 * gives the folder for a numbered kind, and CollapseFolder writes a path as a %NAME% reference to
 * the first special folder that holds it. ExpandFolder and ExpandVariables turn references back
 * into paths, and ReadFolder and WriteFolder store folders in a TSettingsStore. MakeFolder creates
 * a folder under the home and gives its path ending in "/". WriteUserDirs rewrites the user folder
 * settings and clears the cached paths, so tests call it whenever a user folder is to move.
 */
#include "foundation/program_folder.h"
#include "foundation/qt/folder_settings.h"
#include "foundation_qt/qt_print_fixture.h"
#include "foundation_qt/temp_home_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tessel {
namespace {

class FolderSettings : public test::TTempHome {
 protected:
  // The Documents, Pictures and Public folders exist for every test; their paths end in "/".
  void SetUp() override {
    TTempHome::SetUp();
    Documents = MakeFolder("Documents");
    Pictures = MakeFolder("Pictures");
    Public = MakeFolder("Public");
  }

  QString Documents, Pictures, Public;
};

TEST_F(FolderSettings, SpecialFoldersComeFromTheXdgFolders) {
  // Paths end in "/"; kinds expected empty give no folder in this home.
  const std::pair<int, QString> expected[] = {
      {37, ""},
      {36, ""},
      {48, ""},
      {47, ""},
      {26, Home + "/.config/"},
      {35, Home + "/sysdata/"},
      {46, Home + "/Public/"},
      {33, ""},
      {34, ""},
      {32, Home + "/.cache/"},
      {28, Home + "/.local/share/"},
      {39, Home + "/Pictures/"},
      {5, Home + "/Documents/"},
      {38, QString::fromStdString(ProgramFilesFolder())},
      {43, ""},
  };
  for (const auto& [kind, path] : expected) EXPECT_EQ(SpecialFolderPath(kind), path) << "kind " << kind;
}

TEST_F(FolderSettings, UserFolderTurnedOffIsNoSpecialFolder) {
  // A user folder set to the home itself counts as turned off, so kinds 5 and 46 give nothing.
  WriteUserDirs("$HOME", "Pictures", "$HOME");
  EXPECT_EQ(SpecialFolderPath(5), QString());
  EXPECT_EQ(SpecialFolderPath(46), QString());
  const QString folder = MakeFolder("Games");
  // With the Documents folder off, no special folder holds Games, so the path comes back
  // unchanged.
  EXPECT_EQ(CollapseFolder(folder), folder);
}

TEST_F(FolderSettings, FolderPathsAreKeptUntilTheCacheIsCleared) {
  EXPECT_EQ(SpecialFolderPath(5), Documents);
  const QString moved = MakeFolder("Moved");
  WriteUserDirs("Moved", "Pictures", "Public");  // clears the cache
  EXPECT_EQ(SpecialFolderPath(5), moved);
  WriteUserDirs("Documents", "Pictures", "Public");
  EXPECT_EQ(SpecialFolderPath(39), Pictures);
  // Moving HOME after a lookup leaves the cached Pictures path in place.
  SetEnv("HOME", Home + "/elsewhere");
  EXPECT_EQ(SpecialFolderPath(39), Pictures) << "kept, not asked again";
}

TEST_F(FolderSettings, CollapseWritesTheFirstMatchingSpecialFolder) {
  const QString sibling = MakeFolder("Documents2/x");
  const QString lower = MakeFolder("documents/x");
  const QString cwd = QDir::currentPath();
  // Paths are normalised before matching, with ".." resolved and a "/" appended. Only a whole
  // folder name matches, letter case counts, and an empty path means the current folder.
  const std::pair<QString, QString> cases[] = {
      {Documents + "Games", "%PERSONAL%/Games/"},
      {Documents + "Games/", "%PERSONAL%/Games/"},
      {Documents, "%PERSONAL%/"},
      {Home + "/Documents", "%PERSONAL%/"},
      {Home + "/Documents/a/../Games", "%PERSONAL%/Games/"},
      {Pictures + "p", "%MYPICTURES%/p/"},
      {Public + "s", "%COMMON_DOCUMENTS%/s/"},
      {Home + "/.config/tessel", "%APPDATA%/tessel/"},
      {Home + "/.local/share/t", "%LOCAL_APPDATA%/t/"},
      {Home + "/.cache/t", "%INTERNET_CACHE%/t/"},
      {Home + "/sysdata/t", "%COMMON_APPDATA%/t/"},
      // A sibling whose name merely starts the same, and another letter
      // case, are other folders here.
      {sibling, sibling},
      {lower, lower},
      {Home + "/", Home + "/"},
      {"/", "/"},
      {"", cwd == "/" ? "/" : cwd + "/"},
  };
  for (const auto& [folder, collapsed] : cases) EXPECT_EQ(CollapseFolder(folder), collapsed) << folder.toStdString();
}

TEST_F(FolderSettings, ExpandFolderPutsTheSpecialFolderBack) {
  const QString games = MakeFolder("Documents/Games");
  // Reference names match in any case, and the "/" after them is optional. "%PICTURES%" and
  // "%MYPICTURES%" both lead to Pictures, while "%COOKIES%" has no folder here and leaves just
  // "/x". "$(HOME)" reads the environment, an unknown name stays as written, and a reference may
  // follow other text.
  const std::pair<QString, QString> cases[] = {
      {"%PERSONAL%/Games/", games},
      {"%PERSONAL%/Games", games},
      {"%personal%/Games", games},
      {"%PERSONAL%Games", games},
      {"%PERSONAL%", Documents},
      {"%PICTURES%/", Pictures},
      {"%MYPICTURES%", Pictures},
      {"%PERSONAL%/Missing/x", Documents + "Missing/x"},
      {"%COOKIES%/x", "/x"},
      {"$(HOME)/Documents/Games", games},
      {"%Home%/Documents", Documents},
      {"%UNKNOWN%/x", "%UNKNOWN%/x"},
      {"x%PERSONAL%", "x" + Documents},
      {games, games},
  };
  for (const auto& [text, expanded] : cases) EXPECT_EQ(ExpandFolder(text), expanded) << text.toStdString();
}

TEST_F(FolderSettings, ExpandVariablesEndsOnReferencesToItself) {
  // TESSEL_SELF names itself, and TESSEL_A and TESSEL_B name each other, so expansion has to end
  // instead of following the references forever.
  SetEnv("TESSEL_SELF", "%TESSEL_SELF%:/tools");
  SetEnv("TESSEL_A", "a%TESSEL_B%");
  SetEnv("TESSEL_B", "b$(TESSEL_A)");
  SetEnv("TESSEL_V", "value");
  SetEnv("TESSEL_DIR", "/base/");
  SetEnv("TESSEL_NAME", "TESSEL_V");
  // A lone "%" or an unknown name stays as written, and in "%NOPE%TESSEL_V%" the second "%" opens
  // a new reference. "$(" without ")" is left alone.
  const std::pair<QString, QString> cases[] = {
      // The stored values are expanded once against the raw ones, and the
      // text once against those; no pass rescans what was inserted.
      {"%TESSEL_SELF%", "%TESSEL_SELF%:/tools:/tools"},
      {"%TESSEL_A%", "ababab$(TESSEL_A)"},
      {"$(TESSEL_B)", "bababa%TESSEL_B%"},
      {"%$(TESSEL_NAME)%", "value"},
      {"[%tessel_v%] [$(Tessel_V)]", "[value] [value]"},
      {"100% %TESSEL_V%", "100% value"},
      {"%NOPE%TESSEL_V%", "%NOPEvalue"},
      {"%%", "%%"},
      {"$(TESSEL_V", "$(TESSEL_V"},
      {"$(NOPE)$(TESSEL_V)", "$(NOPE)value"},
      // No doubled delimiter after a $( ) reference that ends in one.
      {"$(TESSEL_DIR)/x", "/base/x"},
      {"$(PERSONAL)/Games", Documents + "Games"},
  };
  for (const auto& [text, expanded] : cases) EXPECT_EQ(ExpandVariables(text), expanded) << text.toStdString();
}

TEST_F(FolderSettings, WrittenFolderFollowsTheDocumentsFolderWhenItMoves) {
  const QString file = Home + "/settings.conf";
  {
    // This first store is closed at the end of the block before the file is opened again.
    TSettingsStore store(file);
    WriteFolder(store, "CONFIG", "LoadDir", MakeFolder("Documents/Games"));
    // The folder is written as a reference to the Documents folder, not as its path.
    EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", ""), QString("%PERSONAL%/Games/"));
    ASSERT_TRUE(store.Flush());
  }
  const QString moved = MakeFolder("Elsewhere/Docs/Games");
  WriteUserDirs("Elsewhere/Docs", "Pictures", "Public");
  TSettingsStore store(file);
  // After Documents moves, the same stored reference expands to the folder's new place.
  EXPECT_EQ(ReadFolder(store, "CONFIG", "LoadDir", Home), moved);
}

TEST_F(FolderSettings, ReadFolderWalksUpToAnExistingFolderOrFallsBack) {
  const QString program = QString::fromStdString(ProgramFolder());
  const QString deep = MakeFolder("a/b");
  const QString defaultFolder = MakeFolder("default");
  struct TCase {
    QString Stored;
    QString Default;
    QString Expected;
  };
  // ReadFolder walks up from a missing folder to the nearest existing parent. It falls back to the
  // default for an empty, blank or absent value, a relative path or a missing top folder. The
  // default is treated the same way, and the program folder is used when nothing of it is left; an
  // empty default gives an empty result.
  const TCase cases[] = {
      {deep + "deleted/deeper/", defaultFolder, deep},
      {"%PERSONAL%/Gone/", defaultFolder, Documents},
      {"", defaultFolder, defaultFolder},
      {"   ", defaultFolder, defaultFolder},
      {"<missing>", defaultFolder, defaultFolder},
      // The root stands for a drive: a path whose top folder is gone is on
      // a drive that is not there.
      {"/no-such-top-folder-tessel/x/", defaultFolder, defaultFolder},
      {"relative-and-gone", defaultFolder, defaultFolder},
      {"/", defaultFolder, "/"},
      // The default itself is walked up, or replaced by the program folder.
      {"", defaultFolder + "gone/x", defaultFolder},
      {"", "relative-and-gone", program},
      {"", "/no-such-top-folder-tessel/x", program},
      {"", "%PERSONAL%/Gone", Documents},
      {"", "", ""},
  };
  int row = 0;
  for (const TCase& c : cases) {
    // Each row gets its own file, so no value from an earlier row is read.
    TSettingsStore store(Home + QString("/settings%1.conf").arg(++row));
    if (c.Stored != "<missing>") store.WriteString("CONFIG", "LoadDir", c.Stored);
    EXPECT_EQ(ReadFolder(store, "CONFIG", "LoadDir", c.Default), c.Expected)
        << "stored " << c.Stored.toStdString() << " default " << c.Default.toStdString();
  }
}

// Edited by hand into a list or a blob, the value cannot be a folder; the
// dialog that starts there must still open, at the default.
TEST_F(FolderSettings, UnreadableValueGivesTheDefault) {
  const QString defaultFolder = MakeFolder("default");
  // A comma list and the @ByteArray form are written raw; the store does not read either as text.
  for (const char* value : {"/tmp/,/home/", "@ByteArray(/tmp/)"}) {
    const QString file = Home + "/unreadable.conf";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QByteArray("[CONFIG]\nLoadDir=") + value + "\n");
    out.close();
    TSettingsStore store(file);
    EXPECT_EQ(ReadFolder(store, "CONFIG", "LoadDir", defaultFolder), defaultFolder) << value;
  }
}

}  // namespace
}  // namespace tessel
