// Saving from the window: one backup a run, Save As that moves the window to
// the copy, and no Save into an archive.
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>

#include <zip.h>

#include <algorithm>
#include <filesystem>

#include "app/main_form_fixture.h"
#include "app/picker_entries.h"
#include "tape/tap_reader.h"
#include "app/status_line.h"
#include "screen/display_modes.h"

namespace tessel::test {
namespace {

class SaveTest : public MainFormTest {
 protected:
  // A fresh window, as the next run of the program has.
  void Restart() {
    Form = std::make_unique<TMainForm>(Hooks, *Picker, *Hex, Player);
    Form->show();
  }
};

TEST_F(SaveTest, TheBackupKeepsTheFileAsItWasBeforeTheRun) {
  const Bytes original = PatternScreen(1);
  const QString path = LoadScreen("rose.scr", original);
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  EXPECT_EQ(Form->StatusLine->Message(), "Saved rose.scr (mode Inverted); the original is in rose.scr.BAK");
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  QTest::mouseClick(Form->Fewest, Qt::LeftButton);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  EXPECT_EQ(Form->StatusLine->Message(), "Saved rose.scr (mode Fewest bits); the original is in rose.scr.BAK");
  EXPECT_EQ(ReadBytes(path), DeriveMode(original, FewestBitsMode));
  EXPECT_EQ(ReadBytes(path + ".BAK"), original);

  // A backup deleted meanwhile is made again rather than the save going without one.
  QFile::remove(path + ".BAK");
  QTest::mouseClick(Form->Original, Qt::LeftButton);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  EXPECT_EQ(ReadBytes(path + ".BAK"), DeriveMode(original, FewestBitsMode));

  // The next run starts with the file as it is now.
  const Bytes before = ReadBytes(path);
  Restart();
  Form->LoadFile(path);
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  EXPECT_EQ(ReadBytes(path + ".BAK"), before);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

TEST_F(SaveTest, ATapeKeepsItsOriginalBackupToo) {
  const Bytes tape = Join({TapeBlock(0, Header(3, "rose")), TapeBlock(0xFF, PatternScreen(2))});
  const QString path = LoadScreen("rose.tap", tape);
  for (QRadioButton* mode : {Form->Inverted, Form->Optimized}) {
    QTest::mouseClick(mode, Qt::LeftButton);
    QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  }
  EXPECT_EQ(ReadBytes(path + ".BAK"), tape);
  EXPECT_EQ(Form->StatusLine->Message(), "Saved rose.tap (mode Optimized); the original is in rose.tap.BAK");
}

TEST_F(SaveTest, SaveAsProposesANewNameAndShowsTheCopy) {
  const Bytes screen = PatternScreen(3);
  const QString open = LoadScreen("rose.scr", screen);
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  QTest::mouseClick(Form->Fewest, Qt::LeftButton);
  const QString copy = Folder.Path("rose-fewest.scr");
  Answer(copy);
  Form->SaveAsAction->trigger();
  EXPECT_EQ(Asked.Proposed, "rose-fewest.scr");
  ASSERT_EQ(ReadBytes(copy), DeriveMode(screen, FewestBitsMode));
  EXPECT_EQ(Form->Slots().Slot(1).FileName, copy.toStdString());
  EXPECT_TRUE(Form->windowTitle().startsWith("rose-fewest.scr")) << Form->windowTitle().toStdString();
  EXPECT_EQ(Form->StatusLine->Message(), "Saved rose.scr (mode Fewest bits) as rose-fewest.scr");

  // The next Save writes the copy, never the first file.
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  EXPECT_EQ(ReadBytes(copy), DeriveMode(DeriveMode(screen, FewestBitsMode), 4));
  EXPECT_EQ(ReadBytes(open), screen);

  // A proposal never names a file that is there already.
  Answer({});
  Form->SaveAsAction->trigger();
  EXPECT_EQ(Asked.Proposed, "rose-fewest-inverted.scr");
  Form->LoadFile(open);
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  QTest::mouseClick(Form->Fewest, Qt::LeftButton);
  Form->SaveAsAction->trigger();
  EXPECT_EQ(Asked.Proposed, "rose-fewest-2.scr");
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

void WriteZip(const QString& path, const char* member, const Bytes& bytes) {
  int error = 0;
  zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  ASSERT_GE(zip_file_add(archive, member, source, ZIP_FL_ENC_UTF_8), 0);
  ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(SaveTest, AScreenFromAnArchiveOffersSaveAsOnly) {
  const QString zip = Folder.Path("pics.zip");
  WriteZip(zip, "rose.scr", PatternScreen(4));
  Form->LoadFile(zip);
  ASSERT_TRUE(Form->Slots().Loaded());
  EXPECT_FALSE(Form->SaveBtn->isEnabled());
  EXPECT_FALSE(Form->SaveAction->isEnabled());
  EXPECT_EQ(Form->SaveBtn->toolTip(), "Tessel does not write into archives; use Save As");
  EXPECT_TRUE(Form->StatusLine->Message().contains("Tessel does not write into archives; use Save As"))
      << Form->StatusLine->Message().toStdString();
  EXPECT_TRUE(Form->SaveAsAction->isEnabled());
  // A screen file again: Save is back.
  LoadScreen("plain.scr", PatternScreen(5));
  EXPECT_TRUE(Form->SaveBtn->isEnabled());
  EXPECT_TRUE(Form->SaveBtn->toolTip().isEmpty());
}

// A Spectrum loads a block whose checksum is wrong and then reports the error:
// the window shows it, says which block, and writes it only as a new file.
TEST_F(SaveTest, ATapeBlockWithABadChecksumShowsWithAWarning) {
  const Bytes screen = PatternScreen(6);
  Bytes tape = Join({TapeBlock(0, Header(3, "rose")), TapeBlock(0xFF, screen)});
  tape.back() ^= 0x55;
  const QString path = LoadScreen("rose.tap", tape);
  ASSERT_TRUE(Form->Slots().Loaded());
  EXPECT_EQ(Form->Slots().Slot(1).Data, screen);
  EXPECT_EQ(Form->StatusLine->Kind(), TStatusKind::Warning);
  EXPECT_EQ(Form->StatusLine->Message(),
            "\"rose.tap\": block 2 at offset 24 (OFS 00000018 rose): the checksum does not match.");
  EXPECT_FALSE(Form->SaveBtn->isEnabled());
  EXPECT_EQ(Form->SaveBtn->toolTip(),
            "Cannot save \"rose.tap\": block 2 at offset 24 (OFS 00000018 rose): the checksum does not match. Use "
            "Save As for a new file.");
  const QString copy = Folder.Path("mended.tap");
  Answer(copy);
  Form->SaveAsAction->trigger();
  EXPECT_EQ(TAP(std::filesystem::path(copy.toStdString())).GetBlock(2)->Data(), screen);
  EXPECT_EQ(ReadBytes(path), tape);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

// A damaged block elsewhere on the tape is named; the screen's own block
// saves. The picker lists no program, so only its number and offset name it.
TEST_F(SaveTest, ADamagedBlockBesideTheScreenIsNamedAndSaveStillWorks) {
  Bytes code = TapeBlock(0xFF, Bytes(100, 7));
  code.back() ^= 1;
  const Bytes tape = Join({TapeBlock(0, Header(3, "rose")), TapeBlock(0xFF, PatternScreen(7)), code});
  const QString path = LoadScreen("rose.tap", tape);
  EXPECT_EQ(Form->StatusLine->Message(), "\"rose.tap\": block 3 at offset 6940: the checksum does not match.");
  EXPECT_TRUE(Form->SaveBtn->isEnabled());
}

// tessel-cli info calls this tape damaged in the same words (tests/cli).
TEST_F(SaveTest, ATapeCutAfterItsScreenShowsWithTheCutNamed) {
  Bytes tape = Join({TapeBlock(0, Header(3, "rose")), TapeBlock(0xFF, PatternScreen(8)), TapeBlock(0xFF, Bytes(100))});
  tape.resize(tape.size() - 40);
  LoadScreen("cut.tap", tape);
  ASSERT_TRUE(Form->Slots().Loaded());
  EXPECT_EQ(Form->StatusLine->Message(),
            "\"cut.tap\": the tape is cut short: the block at offset 6937 runs past the end of the file.");
}

std::string WithoutPadding(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The warning and the Save refusal name a damaged screen the picker lists by
// the picker's own text of it (its name's padding left off), after the number
// and offset tessel-cli info lists; a block the picker does not list keeps
// the number and offset alone.
TEST_F(SaveTest, ADamagedScreenIsNamedAsThePickerListsIt) {
  const Bytes rose = TapeBlock(0, Header(3, "rose")), screen = TapeBlock(0xFF, PatternScreen(9));
  const struct {
    const char* Name;
    std::vector<Bytes> Blocks;
    std::size_t Damaged;  // 1-based, the block whose checksum is spoilt
    int Pick;             // the picker's row for a tape of several screens, else -1
    bool Shown;           // the damaged block is the screen on display
    bool Listed;          // the picker lists the damaged block
  } cases[] = {
      {"screen.tap", {rose, screen}, 2, -1, true, true},
      {"beside.tap", {TapeBlock(0, Header(3, "ONE")), screen, TapeBlock(0, Header(3, "MAIN")), screen}, 4, 0,
       false, true},
      {"noname.tap", {TapeBlock(0xFF, Bytes(100, 7)), screen}, 2, -1, true, true},      // no header before it
      {"unknown.tap", {TapeBlock(0, Bytes(5, 0)), screen}, 2, -1, true, true},          // named "??"
      {"header.tap", {rose, screen}, 1, -1, false, false},                              // a header
      {"program.tap", {TapeBlock(0, Header(0, "prog", 100)), TapeBlock(0xFF, Bytes(100, 1)), rose, screen}, 2,
       -1, false, false},                                                                // a program
      {"flag0.tap", {TapeBlock(0, PatternScreen(9))}, 1, -1, true, false},              // shown, never listed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes whole;
    std::size_t start = 0;  // where the damaged block's length word stands
    for (std::size_t i = 0; i < c.Blocks.size(); ++i) {
      if (i + 1 == c.Damaged) start = whole.size();
      whole.insert(whole.end(), c.Blocks[i].begin(), c.Blocks[i].end());
    }
    const int64_t offset = int64_t(start) + 3;  // the first data byte, past the length word and the flag
    Bytes damaged = whole;
    damaged[start + c.Blocks[c.Damaged - 1].size() - 1] ^= 0x55;

    std::string said = "block " + std::to_string(c.Damaged) + " at offset " + std::to_string(offset);
    const TAP tape{std::span<const uint8_t>(whole)};
    const std::vector<TPickerEntry> entries = PickerEntries(tape);
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const TPickerEntry& e) { return e.Block->Offset() == offset; });
    ASSERT_EQ(entry != entries.end(), c.Listed);
    if (c.Listed) said += " (" + WithoutPadding(entry->Text) + ")";
    said += ": the checksum does not match";

    QStringList rows;
    if (c.Pick >= 0)
      WhenModal([&] {
        for (int row = 0; row < Picker->Screens->count(); ++row) rows.append(Picker->Screens->item(row)->text());
        Picker->Screens->setCurrentRow(c.Pick);
        Picker->OkBtn->click();
      });
    LoadScreen(c.Name, damaged);
    ASSERT_TRUE(Form->Slots().Loaded());
    const std::string name = std::string("\"") + c.Name + "\"";
    const std::string message = Form->StatusLine->Message().toStdString();
    EXPECT_EQ(message, name + ": " + said + ".");
    EXPECT_EQ(message.find("(OFS ") != std::string::npos, c.Listed) << message;
    // The list the user picked from shows the same text.
    if (c.Pick >= 0 && c.Listed) {
      EXPECT_TRUE(rows.contains(QString::fromStdString(entry->Text))) << rows.join("|").toStdString();
    }
    EXPECT_EQ(Form->SaveBtn->isEnabled(), !c.Shown);
    if (c.Shown) {
      EXPECT_EQ(Form->SaveBtn->toolTip().toStdString(),
                "Cannot save " + name + ": " + said + ". Use Save As for a new file.");
    }
  }
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();
}

}  // namespace
}  // namespace tessel::test
