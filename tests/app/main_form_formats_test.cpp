// The window with TZX tapes, snapshots, +3DOS files and ZIP archives: the
// preview, the picker, notes about damage and saving back.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "app/frame_image.h"
#include "app/main_form_fixture.h"
#include "app/status_line.h"
#include "app/open_dialog.h"
#include "app/picker_form.h"
#include "app/picture_view.h"
#include "formats/formats_builder_fixture.h"
#include "formats/screen_file.h"
#include "tape/tape_builder_fixture.h"

namespace tessel::test {
namespace {

QImage Picture(const Bytes& screen) {
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  return FrameImage(*b1);
}

Bytes BankScreen(const TMemoryImage& memory, int bank) {
  return Bytes(memory.Banks[bank].begin(), memory.Banks[bank].begin() + 6912);
}

std::vector<QString> Items(const QListWidget* list) {
  std::vector<QString> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text());
  return items;
}

TEST(OpenDialogPreview, ShowsTheFirstScreenOfEveryKind) {
  TFolder folder;
  const Bytes a = PatternScreen(1), b = PatternScreen(2);
  const TMemoryImage memory = PatternMemory(3);
  const struct {
    const char* Name;
    Bytes Content;
    Bytes Shown;
  } cases[] = {
      {"tape.tzx", TTzxBuilder().Text("x").CodeHeader("A").Turbo(0xFF, a).Standard(0xFF, b).Bytes, a},
      {"really.tap", TTzxBuilder().Standard(0xFF, b).Bytes, b},
      {"shadow.z80", Z80(memory, {3, true, 0x08, true}), BankScreen(memory, 7)},
      {"plain.sna", Sna48(memory), BankScreen(memory, 5)},
      {"plus3.scr", Plus3File(a), a},
      {"games.zip", ZipBytes({{"readme.txt", {1}}, {"b.scr", b}, {"a.scr", a}}), b},
  };
  TOpenDialog dialog;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dialog.PreviewFile(folder.Write(c.Name, c.Content));
    EXPECT_EQ(dialog.Preview->Picture(), Picture(c.Shown));
  }
  dialog.PreviewFile(folder.Write("noscreen.zip", ZipBytes({{"readme.txt", {1}}})));
  EXPECT_TRUE(dialog.Preview->Empty());
}

TEST_F(MainFormTest, AnArchiveWithSeveralScreensAsksThePickerAndIsNeverSaved) {
  const Bytes first = PatternScreen(4), second = PatternScreen(5);
  const Bytes zip = ZipBytes({{"games/title.tap", Join({TapeBlock(0, Header(3, "TITLE")), TapeBlock(0xFF, first)})},
                              {"notes.txt", Bytes(5, 'x')},
                              {"main.scr", second}});
  const QString path = Folder.Write("games.zip", zip);
  WhenModal([&] {
    ASSERT_TRUE(Picker->isVisible());
    EXPECT_EQ(Picker->windowTitle(), "Pick screen to load from games.zip");
    EXPECT_EQ(Items(Picker->Screens), (std::vector<QString>{"games/title.tap: screen 1", "main.scr: screen 1"}));
    EXPECT_EQ(Picker->SCR->Picture(), Picture(first));
    Picker->Screens->setCurrentRow(0);
    Picker->OkBtn->click();
  });
  Form->LoadFile(path);
  EXPECT_EQ(Form->Slots().Slot(1).Data, first);
  EXPECT_EQ(Form->Slots().Slot(1).FileName, path.toStdString());
  EXPECT_EQ(Form->BlockName->text(), "TITLE     ");

  // Save is off, and says why; Ctrl+S does nothing either.
  EXPECT_FALSE(Form->SaveBtn->isEnabled());
  EXPECT_EQ(Form->SaveBtn->toolTip(), "Tessel does not write into archives; use Save As");
  Form->SaveBtn->click();
  QTest::keyClick(Form->SCR, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(Errors.isEmpty());
  EXPECT_EQ(ReadBytes(path), zip);
  EXPECT_EQ(QDir(Folder.Path("")).entryList(QDir::Files), QStringList{"games.zip"});
}

// The picker lists an archive's raw screens from its directory and inflates a
// member only when its row is shown: a damaged one shows nothing until it is
// chosen, and then says why.
TEST_F(MainFormTest, AnArchivesPickerInflatesAMemberWhenItsRowIsShown) {
  const Bytes a = PatternScreen(6), c = PatternScreen(7);
  Bytes zip = ZipBytes({{"a.scr", a}, {"bad.scr", Bytes(6912, 0x22)}, {"c.scr", c}});
  const std::string signature = "PK\x01\x02", name = "bad.scr";
  const auto directory = std::search(zip.begin(), zip.end(), signature.begin(), signature.end());
  const auto named = std::search(directory, zip.end(), name.begin(), name.end());
  std::find_end(directory, named, signature.begin(), signature.end())[16] ^= 0xFF;  // its CRC
  const QString path = Folder.Write("pics.zip", zip);
  const auto pick = [&](int row) {
    WhenModal([&, row] {
      EXPECT_EQ(Items(Picker->Screens),
                (std::vector<QString>{"a.scr: screen 1", "bad.scr: screen 1", "c.scr: screen 1"}));
      EXPECT_EQ(Picker->SCR->Picture(), Picture(a));
      Picker->Screens->setCurrentRow(2);
      EXPECT_EQ(Picker->SCR->Picture(), Picture(c));
      Picker->Screens->setCurrentRow(1);
      EXPECT_TRUE(Picker->SCR->Empty());
      Picker->Screens->setCurrentRow(row);
      Picker->OkBtn->click();
    });
  };
  pick(2);
  Form->LoadFile(path);
  EXPECT_EQ(Form->Slots().Slot(1).Data, c);
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
  pick(1);
  Form->OpenFile(path);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors.front().contains("bad.scr: it cannot be read: CRC error")) << Errors.front().toStdString();
}

TEST_F(MainFormTest, A128KSnapshotOffersBothScreensAndSavesTheChosenOne) {
  const TMemoryImage memory = PatternMemory(6);
  const QString path = Folder.Write("game.z80", Z80(memory, {3, true, 0x00, true}));
  WhenModal([&] {
    EXPECT_EQ(Picker->windowTitle(), "Pick screen to load from game.z80");
    EXPECT_EQ(Items(Picker->Screens), (std::vector<QString>{"bank 5, shown", "bank 7, not shown"}));
    Picker->Screens->setCurrentRow(1);
    Picker->OkBtn->click();
  });
  Form->LoadFile(path);
  ASSERT_EQ(Form->Slots().Slot(1).Data, BankScreen(memory, 7));
  EXPECT_EQ(Form->BlockName->text(), "game      ");

  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  Form->SaveBtn->click();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
  const TScreenFile saved = ReadScreenFile(path.toStdString(), ReadBytes(path));
  ASSERT_EQ(saved.Screens.size(), 2u);
  EXPECT_EQ(saved.Screens[1].Data, Form->Slots().Slot(4).Data);
  EXPECT_EQ(saved.Screens[0].Data, BankScreen(memory, 5));
}

TEST_F(MainFormTest, ATzxKeepsTheTapePickerAndNotesADamagedRest) {
  const Bytes first = PatternScreen(7), second = PatternScreen(8);
  Bytes tape = TTzxBuilder()
                   .ArchiveInfo({{0, "Game"}})
                   .CodeHeader("TITLE")
                   .Standard(0xFF, first)
                   .CodeHeader("MAIN")
                   .Turbo(0xFF, second)
                   .Bytes;
  const std::size_t damageAt = tape.size();
  tape.insert(tape.end(), {0x11, 1, 2});
  const QString path = Folder.Write("game.tzx", tape);
  WhenModal([&] {
    EXPECT_EQ(Picker->windowTitle(), "Pick screen to load from game.tzx");
    ASSERT_EQ(Picker->Screens->count(), 2);
    EXPECT_TRUE(Picker->Screens->item(1)->text().endsWith(" MAIN      "));
    Picker->Screens->setCurrentRow(1);
    Picker->OkBtn->click();
  });
  Form->LoadFile(path);
  EXPECT_EQ(Form->Slots().Slot(1).Data, second);
  EXPECT_EQ(Form->BlockName->text(), "MAIN      ");
  EXPECT_TRUE(Errors.isEmpty()) << "the screen is shown: the damage is a note, not an error";
  EXPECT_EQ(Form->StatusLine->Message(),
            "\"game.tzx\": the rest of the tape is damaged: block 6 (ID 11 turbo speed data) at offset " +
                QString::number(damageAt) + " runs past the end of the file.");
  EXPECT_EQ(Form->StatusLine->Kind(), TStatusKind::Warning);

  Errors.clear();
  Form->SaveBtn->click();
  EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
  const Bytes saved = ReadBytes(path);
  EXPECT_EQ(saved.size(), tape.size());
  EXPECT_EQ(Bytes(saved.end() - 3, saved.end()), (Bytes{0x11, 1, 2}));
}

TEST_F(MainFormTest, ATapeThatIsReallyATzxOpensAsOne) {
  const Bytes screen = PatternScreen(9);
  LoadScreen("named.tap", TTzxBuilder().CodeHeader("INSIDE").PureData(0xFF, screen).Bytes);
  EXPECT_EQ(Form->Slots().Slot(1).Data, screen);
  EXPECT_EQ(Form->Slots().Slot(1).Kind, TFileKind::Tzx);
  EXPECT_EQ(Form->BlockName->text(), "INSIDE    ");
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(MainFormTest, DamagedFilesOfTheNewKindsAreReportedWithTheirName) {
  Bytes early = TTzxBuilder().Standard(0xFF, PatternScreen(1)).Bytes;
  early.back() ^= 1;
  Bytes plus3 = Plus3File(PatternScreen(2));
  plus3[127] ^= 1;
  const std::pair<QString, Bytes> cases[] = {
      {"early.tzx", early},
      {"bad.z80", Bytes(20, 1)},
      {"bad.scr", plus3},
      {"bad.zip", Bytes{'P', 'K', 3, 4, 0}},
  };
  for (const auto& [name, bytes] : cases) {
    Errors.clear();
    Form->OpenFile(Folder.Write(name, bytes));
    ASSERT_EQ(Errors.size(), 1) << name.toStdString();
    EXPECT_TRUE(Errors[0].startsWith("Cannot load \"" + Folder.Path(name) + "\": ")) << Errors[0].toStdString();
    // The readers of Tessel's own formats say where; libzip says only what.
    if (name != "bad.zip") {
      EXPECT_TRUE(Errors[0].contains("offset")) << Errors[0].toStdString();
    }
  }
}

}  // namespace
}  // namespace tessel::test
