#include "foundation/program_folder.h"
#include "foundation/qt/folder_settings.h"
#include "foundation/qt/settings_read.h"
#include "foundation/qt/settings_store.h"
#include "foundation/temp_dir_fixture.h"
#include "foundation_qt/debug_capture_fixture.h"
#include "foundation_qt/qt_print_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>

namespace tessel {
namespace {

class SettingsStoreTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Temp.isValid()); }

  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = Temp.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir Temp;
};

struct TReadCase {
  const char* Section;
  const char* Ident;
  const char* Default;
  const char* Expected;
};

TEST_F(SettingsStoreTest, ReadStringFollowsTheDefaultRules) {
  const QString path = WriteFile("s.conf", "[CONFIG]\nLoadDir=/games/\nEmpty=\n");
  TSettingsStore store(path);
  const TReadCase cases[] = {
      {"Missing", "LoadDir", "d", "d"}, {"Missing", "LoadDir", "", ""},        {"CONFIG", "Nothing", "d", "d"},
      {"CONFIG", "Nothing", "", ""},    {"CONFIG", "LoadDir", "d", "/games/"}, {"CONFIG", "LoadDir", "", "/games/"},
      {"CONFIG", "Empty", "d", ""},     {"config", "loaddir", "d", "/games/"}, {"", "LoadDir", "d", "d"},
  };
  for (const TReadCase& c : cases)
    EXPECT_EQ(store.ReadString(c.Section, c.Ident, c.Default), QString(c.Expected))
        << c.Section << "/" << c.Ident << " default " << c.Default;
  EXPECT_TRUE(store.SectionExists("config"));
  EXPECT_FALSE(store.SectionExists("Missing"));
  EXPECT_TRUE(store.ValueExists("CONFIG", "EMPTY"));
  EXPECT_FALSE(store.ValueExists("CONFIG", "Nothing"));
}

TEST_F(SettingsStoreTest, ValueOfAnotherTypeIsAClearError) {
  const QString path =
      WriteFile("s.conf", "[CONFIG]\nList=a, b\nBytes=@ByteArray(xyz)\nNumber=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n");
  TSettingsStore store(path);
  for (const char* ident : {"List", "Bytes", "Number"}) {
    try {
      store.ReadString("CONFIG", ident, "d");
      ADD_FAILURE() << ident << " was read as a text";
    } catch (const ESettingsReadError& error) {
      EXPECT_NE(std::string(error.what()).find(ident), std::string::npos) << error.what();
    }
  }
}

TEST_F(SettingsStoreTest, TextsComeBackFromDiskExactlyAsWritten) {
  const QStringList values = {"a, b",        "1,2,3", "@at",          "x=y",        "  lead",
                              "trail  ",     "\"q\"", "ünïcödé 名前", "semi;colon", "#hash",
                              "back\\slash", "",      "line\nbreak",  "[section]",  "%PERSONAL%/x"};
  const QString path = Temp.filePath("s.conf");
  {
    TSettingsStore store(path);
    for (int i = 0; i < values.size(); ++i) store.WriteString("Texts", QString("V%1").arg(i), values[i]);
    ASSERT_TRUE(store.Flush());
  }
  // A copy under another name: QSettings keeps parsed files per process,
  // and the point is what is on disk.
  const QString copy = Temp.filePath("copy.conf");
  ASSERT_TRUE(QFile::copy(path, copy));
  TSettingsStore reread(copy);
  for (int i = 0; i < values.size(); ++i)
    EXPECT_EQ(reread.ReadString("Texts", QString("V%1").arg(i), "<default>"), values[i]);
}

TEST_F(SettingsStoreTest, WritesReachTheDiskAtOnceAndKeepOtherWritersValues) {
  const QString path = WriteFile("s.conf", "[CONFIG]\nLoadDir=/games/\n");
  TSettingsStore first(path);
  TSettingsStore second(path);
  first.WriteString("CONFIG", "SaveDir", "/save/");
  EXPECT_TRUE(ReadFile(path).contains("SaveDir=/save/"));
  second.WriteString("AutoUpdate", "IgnoreVersion", "2.0");
  const QByteArray text = ReadFile(path);
  EXPECT_TRUE(text.contains("SaveDir=/save/")) << text.toStdString();
  EXPECT_TRUE(text.contains("IgnoreVersion=2.0")) << text.toStdString();
  EXPECT_TRUE(text.contains("LoadDir=/games/")) << text.toStdString();
}

TEST_F(SettingsStoreTest, UnsavedWriteIsKeptAndSavedLater) {
  const QString blocker = WriteFile("blocker", "a file where the folder should be");
  const QString path = blocker + "/s.conf";
  test::TDebugCapture debug;
  TSettingsStore store(path);
  store.WriteString("CONFIG", "LoadDir", "/games/");
  EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", ""), QString("/games/"));
  ASSERT_EQ(debug.Pieces.size(), 1);
  EXPECT_TRUE(debug.Pieces[0].startsWith("Cannot save settings file \"" + path + "\""))
      << debug.Pieces[0].toStdString();
  EXPECT_FALSE(store.Flush());
  ASSERT_TRUE(QFile::remove(blocker));
  EXPECT_TRUE(store.Flush());
  EXPECT_TRUE(ReadFile(path).contains("LoadDir=/games/"));
}

// A write saved Later is read back at once and reaches the file with the
// next Flush, or when the store goes: never on its own way.
TEST_F(SettingsStoreTest, AWriteSavedLaterWaitsForTheNextFlush) {
  const QByteArray before = "[CONFIG]\nLoadDir=/games/\n";
  const QString path = WriteFile("s.conf", before);
  {
    TSettingsStore store(path);
    store.WriteString("CONFIG", "LoadDir", "/later/", TSave::Later);
    store.WriteStrings("Recent", {{"File1", "/a.scr"}, {"File2", "/b.scr"}}, TSave::Later);
    EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", ""), QString("/later/"));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(store.Flush());
    const QByteArray text = ReadFile(path);
    EXPECT_TRUE(text.contains("LoadDir=/later/")) << text.toStdString();
    EXPECT_TRUE(text.contains("File2=/b.scr")) << text.toStdString();
    store.WriteString("CONFIG", "SaveDir", "/kept/", TSave::Later);
  }
  EXPECT_TRUE(ReadFile(path).contains("SaveDir=/kept/"));
}

TEST_F(SettingsStoreTest, WritesIntoTheSectionAndValueWhateverTheirCase) {
  const QString path = WriteFile("s.conf", "[Config]\nLoadDir=/old/\n");
  {
    TSettingsStore store(path);
    store.WriteString("CONFIG", "LOADDIR", "/new/");
    store.WriteString("CONFIG", "SaveDir", "/save/");
    ASSERT_TRUE(store.Flush());
  }
  const QByteArray text = ReadFile(path);
  EXPECT_EQ(text.count("[Config]"), 1);
  EXPECT_FALSE(text.contains("[CONFIG]"));
  EXPECT_TRUE(text.contains("LoadDir=/new/"));
  EXPECT_FALSE(text.contains("LOADDIR"));
  EXPECT_TRUE(text.contains("SaveDir=/save/"));
}

int WriteInChildWithFileSizeLimit(const QString& path, rlim_t limit, const QString& value) {
  return test::RunWithFileSizeLimit(limit, [&] {
    TSettingsStore store(path);
    store.WriteString("CONFIG", "Big", value);
    return store.Flush() ? 1 : 0;
  });
}

TEST_F(SettingsStoreTest, FailedSaveLeavesThePreviousFileAndReportsIt) {
  const QByteArray before = "[CONFIG]\nLoadDir=/games/\n";
  const QString path = WriteFile("s.conf", before);
  const QFileDevice::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
  ASSERT_TRUE(QFile::setPermissions(path, permissions));
  EXPECT_EQ(WriteInChildWithFileSizeLimit(path, 4096, QString(100000, QChar('x'))), 0)
      << "the child's Flush should have reported the failed write";
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(QDir(Temp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"s.conf"});
  // The limit really was what stopped it: a small value gets through.
  EXPECT_EQ(WriteInChildWithFileSizeLimit(path, 4096, "small"), 1);
  EXPECT_TRUE(ReadFile(path).contains("Big=small"));
  EXPECT_TRUE(ReadFile(path).contains("LoadDir=/games/"));
  const auto userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
  EXPECT_EQ(QFile::permissions(path) & ~userBits, permissions) << "the replaced file keeps its permissions";
}

struct TDamagedCase {
  const char* Name;
  QByteArray Bytes;
};

void PrintTo(const TDamagedCase& c, std::ostream* os) { *os << c.Name; }

class DamagedSettingsFile : public SettingsStoreTest, public testing::WithParamInterface<TDamagedCase> {};

TEST_P(DamagedSettingsFile, StartsWithDefaultsAndSaysSo) {
  const QString path = WriteFile("s.conf", GetParam().Bytes);
  test::TDebugCapture debug;
  TSettingsStore store(path);
  EXPECT_TRUE(store.StartedFromDamagedFile());
  EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", "d"), QString("d"));
  ASSERT_EQ(debug.Pieces.size(), 1);
  EXPECT_TRUE(debug.Pieces[0].contains(path)) << debug.Pieces[0].toStdString();
  EXPECT_EQ(ReadFile(path + ".damaged"), GetParam().Bytes);
  // The folder setting falls back as for a missing value.
  const QString fallback = QDir(Temp.path()).canonicalPath() + "/";
  EXPECT_EQ(ReadFolder(store, "CONFIG", "LoadDir", fallback), fallback);
  // And the store keeps working.
  store.WriteString("CONFIG", "LoadDir", "/new/");
  ASSERT_TRUE(store.Flush());
  TSettingsStore reread(path);
  EXPECT_FALSE(reread.StartedFromDamagedFile());
  EXPECT_EQ(reread.ReadString("CONFIG", "LoadDir", "d"), QString("/new/"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsFile,
    testing::Values(TDamagedCase{"garbage", QByteArray("\x00\xff\xfe[\x01\x02=\x03\n\x80\x81=zz\n", 15)},
                    TDamagedCase{"binary", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")},
                    TDamagedCase{"truncated utf8", QByteArray("[CONFIG]\nLoadDir=/caf\xc3")}),
    [](const testing::TestParamInfo<TDamagedCase>& info) {
      return QString(info.param.Name).replace(' ', '_').toStdString();
    });

// Names that lead to no settings file at all: a device that never ends, a
// FIFO nobody writes, a folder, a valid file far larger than any settings
// file. Each is moved aside as damaged without being read, the store starts
// with defaults at once, and the next save makes a new, regular file.
TEST_F(SettingsStoreTest, WhatIsNoSettingsFileIsMovedAsideUnread) {
  struct Case {
    const char* What;
    std::function<void(const QString& path)> Make;
    const char* Why;
  };
  const Case cases[] = {
      {"link to /dev/zero", [](const QString& path) { QFile::link("/dev/zero", path); }, "not a regular file"},
      {"FIFO", [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }, "not a regular file"},
      {"folder", [](const QString& path) { QDir().mkpath(path + "/sub"); }, "not a regular file"},
      {"valid but over the limit",
       [](const QString& path) {
         QByteArray bytes = "[CONFIG]\nLoadDir=/games/\n[Many]\n";
         for (int i = 0; bytes.size() <= SettingsFileLimit; ++i) bytes += "Key" + QByteArray::number(i) + "=value\n";
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(bytes);
       },
       "larger than"},
  };
  for (const auto& c : cases) {
    const QString path = Temp.filePath(QString("s-%1.conf").arg(&c - cases));
    c.Make(path);
    ASSERT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << c.What;
    test::TDebugCapture debug;
    TSettingsStore store(path);
    EXPECT_TRUE(store.StartedFromDamagedFile()) << c.What;
    EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", "d"), QString("d")) << c.What;
    ASSERT_EQ(debug.Pieces.size(), 1) << c.What;
    EXPECT_TRUE(debug.Pieces[0].contains(c.Why)) << c.What << ": " << debug.Pieces[0].toStdString();
    EXPECT_TRUE(QFileInfo(path + ".damaged").exists() || QFileInfo(path + ".damaged").isSymLink()) << c.What;
    store.WriteString("CONFIG", "LoadDir", "/new/");
    ASSERT_TRUE(store.Flush()) << c.What;
    EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink()) << c.What;
    EXPECT_EQ(TSettingsStore(path).ReadString("CONFIG", "LoadDir", "d"), QString("/new/")) << c.What;
  }
  EXPECT_TRUE(QFileInfo("/dev/zero").exists());
}

// A name that turned into a device after the store read it is not written
// through: the save fails and says why.
TEST_F(SettingsStoreTest, SaveNeverWritesThroughALinkToADevice) {
  const QString path = Temp.filePath("s.conf");
  test::TDebugCapture debug;
  TSettingsStore store(path);
  ASSERT_TRUE(QFile::link("/dev/null", path));
  store.WriteString("CONFIG", "LoadDir", "/new/");
  EXPECT_FALSE(store.Flush());
  EXPECT_TRUE(QFileInfo(path).isSymLink());
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/null is still the device";
  ASSERT_FALSE(debug.Pieces.isEmpty());
  EXPECT_TRUE(debug.Pieces.back().contains("not a regular file")) << debug.Pieces.back().toStdString();
}

// Sections and values are found without regard to case among many keys, the
// first spelling in key order winning as before.
TEST_F(SettingsStoreTest, CaseInsensitiveLookupsAmongManyKeys) {
  QByteArray bytes = "[config]\nloaddir=/lower/\n[CONFIG]\nLoadDir=/upper/\n";
  for (int i = 0; i < 2000; ++i) bytes += "[S" + QByteArray::number(i) + "]\nK=" + QByteArray::number(i) + "\n";
  TSettingsStore store(WriteFile("s.conf", bytes));
  EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", "d"), QString("/upper/"));
  EXPECT_EQ(store.ReadString("config", "loaddir", "d"), QString("/lower/"));
  EXPECT_EQ(store.ReadString("Config", "LOADDIR", "d"), QString("/upper/"));
  EXPECT_EQ(store.ReadString("s1999", "k", "d"), QString("1999"));
  EXPECT_FALSE(store.ValueExists("S2000", "K"));
  store.WriteString("s7", "k", "seven");
  EXPECT_EQ(store.ReadString("S7", "K", "d"), QString("seven"));
  EXPECT_FALSE(store.SectionExists("s7 ")) << "a trailing space is another name";
  EXPECT_TRUE(TSettingsStore(store.FileName()).ReadString("S7", "K", "d") == "seven");
}

// Lines the reader takes but cannot address or give back as read: a key
// without a name, a section named with a "/", a value that reads as a list of
// "@" texts, a section the writer renames. They once made every later save fail its read-back check; now the
// rest of the file loads, the file is kept as .damaged, and saves go on.
TEST_F(SettingsStoreTest, LinesThatCannotBeWrittenBackNeverBlockSaving) {
  const QByteArray cases[] = {
      "[CONFIG]\nLoadDir=/games/\n=oops\n",
      "[CONFIG]\nLoadDir=/games/\nOther=@Work, 2024\n",
      "[/Folders]\nA=b\n[CONFIG]\nLoadDir=/games/\n",
      // Found by fuzzing: the writer spells any "general" section "[%General]".
      "[%general]\nx=1\n[CONFIG]\nLoadDir=/games/\n",
  };
  for (const QByteArray& bytes : cases) {
    const QString path = WriteFile("s.conf", bytes);
    QFile::remove(path + ".damaged");
    test::TDebugCapture debug;
    {
      TSettingsStore store(path);
      EXPECT_TRUE(store.StartedFromDamagedFile()) << bytes.toStdString();
      EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", "d"), QString("/games/")) << bytes.toStdString();
      store.WriteString("CONFIG", "SaveDir", "/saved/");
      EXPECT_TRUE(store.Flush()) << bytes.toStdString();
    }
    EXPECT_EQ(ReadFile(path + ".damaged"), bytes);
    ASSERT_FALSE(debug.Pieces.isEmpty());
    EXPECT_TRUE(debug.Pieces[0].contains(path + ".damaged")) << debug.Pieces[0].toStdString();
    TSettingsStore reread(path);
    EXPECT_FALSE(reread.StartedFromDamagedFile()) << ReadFile(path).toStdString();
    EXPECT_EQ(reread.ReadString("CONFIG", "SaveDir", "d"), QString("/saved/"));
    EXPECT_EQ(reread.ReadString("CONFIG", "LoadDir", "d"), QString("/games/"));
  }
}

// A value the file format cannot hold (its reader drops a leading U+FEFF) is
// refused for its own key, with a debug line; every other key is saved.
TEST_F(SettingsStoreTest, ValueTheFormatCannotHoldIsRefusedForItsKeyAlone) {
  const QString path = Temp.filePath("s.conf");
  test::TDebugCapture debug;
  {
    TSettingsStore store(path);
    store.WriteString("CONFIG", "Odd", QString(QChar(0xFEFF)) + "x");
    store.WriteString("CONFIG", "LoadDir", "/games/");
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.ReadString("CONFIG", "Odd", "none"), QString("none"));
  }
  ASSERT_EQ(debug.Pieces.size(), 1);
  EXPECT_TRUE(debug.Pieces[0].contains("Odd")) << debug.Pieces[0].toStdString();
  TSettingsStore reread(path);
  EXPECT_EQ(reread.ReadString("CONFIG", "LoadDir", "d"), QString("/games/"));
  EXPECT_FALSE(reread.ValueExists("CONFIG", "Odd"));
}

// Written Later, a value the format cannot hold is found out by the Flush:
// a new key is left out and a key that held a value keeps it, with a debug
// line each; the other keys are saved.
TEST_F(SettingsStoreTest, AValueWrittenLaterIsCheckedWhenItIsSaved) {
  const QString path = WriteFile("s.conf", "[CONFIG]\nKept=before\n");
  const QString odd = QString(QChar(0xFEFF)) + "x";
  test::TDebugCapture debug;
  {
    TSettingsStore store(path);
    store.WriteStrings("CONFIG", {{"Odd", odd}, {"Kept", odd}, {"LoadDir", "/games/"}}, TSave::Later);
    EXPECT_TRUE(debug.Pieces.isEmpty());
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.ReadString("CONFIG", "Odd", "none"), QString("none"));
    EXPECT_EQ(store.ReadString("CONFIG", "Kept", "none"), QString("before"));
  }
  ASSERT_EQ(debug.Pieces.size(), 2);
  const QString said = debug.Pieces.join("\n");
  EXPECT_TRUE(said.contains("\"Kept\" in section \"CONFIG\"")) << said.toStdString();
  EXPECT_TRUE(said.contains("\"Odd\" in section \"CONFIG\"")) << said.toStdString();
  TSettingsStore reread(path);
  EXPECT_EQ(reread.ReadString("CONFIG", "LoadDir", "d"), QString("/games/"));
  EXPECT_EQ(reread.ReadString("CONFIG", "Kept", "d"), QString("before"));
  EXPECT_FALSE(reread.ValueExists("CONFIG", "Odd"));
}

TEST_F(SettingsStoreTest, ByteOrderMarkIsNoDamage) {
  const QString path = WriteFile("bom.conf", "\xEF\xBB\xBF[CONFIG]\nLoadDir=/tmp/\n");
  TSettingsStore store(path);
  EXPECT_FALSE(store.StartedFromDamagedFile());
  EXPECT_EQ(store.ReadString("CONFIG", "LoadDir", ""), "/tmp/");
}

// Settings kept elsewhere (a dotfiles folder) behind a link stay there.
TEST_F(SettingsStoreTest, SavingThroughALinkWritesItsTargetAndKeepsTheLink) {
  const QString target = WriteFile("real.conf", "[CONFIG]\nLoadDir=/old/\n");
  const QString link = Temp.filePath("link.conf");
  ASSERT_TRUE(QFile::link(target, link));
  {
    TSettingsStore store(link);
    store.WriteString("CONFIG", "LoadDir", "/new/");
    store.Flush();
  }
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(ReadFile(target).contains("/new/"));
}

TEST_F(SettingsStoreTest, TruncatedFileKeepsWhatIsIntact) {
  const QString path = WriteFile("s.conf", "[AutoUpdate]\nIgnoreVersion=1.2\n[CONFIG]\nLoadDir=\"/home/u/Ga");
  TSettingsStore store(path);
  EXPECT_FALSE(store.StartedFromDamagedFile());
  EXPECT_EQ(store.ReadString("AutoUpdate", "IgnoreVersion", ""), QString("1.2"));
  // The cut-off folder walks up to an existing one like any vanished folder.
  const QString fallback = QDir(Temp.path()).canonicalPath() + "/";
  const QString folder = ReadFolder(store, "CONFIG", "LoadDir", fallback);
  EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
}

TEST(SettingsStoreShared, LivesUnderTheMakerAndProgramName) {
  // QStandardPaths is in test mode here, so this is not the user's own file.
  const QString expected = "/Tidewell/" + QString::fromStdString(ProgramName()) + ".conf";
  EXPECT_TRUE(SettingsStore().FileName().endsWith(expected)) << SettingsStore().FileName().toStdString();
  EXPECT_TRUE(SettingsStore().FileName().contains("/.qttest/")) << SettingsStore().FileName().toStdString();
  EXPECT_EQ(&SettingsStore(), &SettingsStore());
}

}  // namespace
}  // namespace tessel
