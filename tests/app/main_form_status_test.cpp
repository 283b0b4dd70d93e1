// What the window says about the file it shows: the title, the status line
// under the picture, and a Save that writes only what is on display.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "app/status_line.h"

namespace tessel::test {
namespace {

QImage Picture(const Bytes& screen) {
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  return FrameImage(*b1);
}

class StatusTest : public MainFormTest {
 protected:
  QString Title(const QString& file) const { return file + QString::fromUtf8(" \u2014 ") + Form->BaseCaption(); }
};

// Loads that end without a screen: the reason on the status line, and the
// screen shown before stays with its name, title and buttons, so Save still
// writes the file on display and nothing else.
TEST_F(StatusTest, ALoadWithoutAScreenSaysWhyAndKeepsTheShownScreen) {
  const Bytes screen = PatternScreen(1);
  Bytes cut = Join({TapeBlock(0, Header(3, "CUT")), TapeBlock(0xFF, screen)});
  cut.resize(cut.size() - 100);
  const struct {
    const char* Name;
    Bytes Content;
    const char* Reason;
  } cases[] = {
      {"short.scr", Bytes(6000, 1), "it holds 6000 bytes, fewer than the 6912 of a screen"},
      {"notes.txt", Bytes(10, 1), "it is no screen file, tape, snapshot, archive or picture"},
      {"noscreen.tap", Join({TapeBlock(0, Header(3, "X")), TapeBlock(0xFF, Bytes(100, 1))}),
       "the tape holds no screen"},
      {"cut.tap", cut, "the tape is cut short: the block at offset 21 runs past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadScreen("good.scr", screen);
    ASSERT_TRUE(Form->SaveBtn->isEnabled());
    ASSERT_EQ(Form->windowTitle(), Title("good.scr"));
    const QImage picture = Form->SCR->Picture();
    const QString bits = Form->BitCount->text(), block = Form->BlockName->text();
    LoadScreen(c.Name, c.Content);
    const QString status = Form->StatusLine->Message();
    EXPECT_TRUE(status.contains(QString("\"%1\"").arg(c.Name))) << status.toStdString();
    EXPECT_TRUE(status.contains(c.Reason)) << status.toStdString();
    EXPECT_EQ(Form->StatusLine->Kind(), TStatusKind::Error);
    EXPECT_EQ(Form->SCR->Picture(), picture);
    EXPECT_EQ(Form->FileName->Text(), Folder.Path("good.scr"));
    EXPECT_EQ(Form->Slots().Slot(1).FileName, Folder.Path("good.scr").toStdString());
    EXPECT_EQ(Form->BitCount->text(), bits);
    EXPECT_EQ(Form->BlockName->text(), block);
    EXPECT_TRUE(Form->SaveBtn->isEnabled());
    EXPECT_TRUE(Form->ExportPngAction->isEnabled());
    EXPECT_EQ(Form->windowTitle(), Title("good.scr"));
    EXPECT_TRUE(Errors.isEmpty());
  }
}

// A file that cannot be read leaves the screen shown before on display; the
// name box and the title go back to its file, which is what Save writes.
TEST_F(StatusTest, AFailedReadKeepsTheShownScreenAndItsName) {
  const Bytes screen = PatternScreen(2);
  const QString good = LoadScreen("rose.scr", screen);
  const Bytes bad = Join({TapeBlock(0, Header(3, "BAD")), Bytes{1, 0, 0}});
  const QString broken = Folder.Write("bad.tap", bad);
  Form->OpenFile(broken);
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_EQ(Form->StatusLine->Message(), Errors[0]);
  EXPECT_TRUE(Errors[0].contains("block 2")) << Errors[0].toStdString();
  EXPECT_TRUE(Errors[0].contains("length word 1")) << Errors[0].toStdString();
  EXPECT_TRUE(Errors[0].contains(broken));
  EXPECT_EQ(Form->FileName->Text(), good);
  EXPECT_EQ(Form->SCR->Picture(), Picture(screen));
  EXPECT_EQ(Form->windowTitle(), Title("rose.scr"));
  EXPECT_TRUE(Form->SaveBtn->isEnabled());
}

TEST_F(StatusTest, TheTitleNamesTheFileAndTheTapeScreen) {
  EXPECT_EQ(Form->windowTitle(), Form->BaseCaption());
  LoadScreen("rose.scr", PatternScreen(4));
  EXPECT_EQ(Form->windowTitle(), Title("rose.scr"));
  EXPECT_TRUE(Form->StatusLine->Message().isEmpty());

  const QString tape =
      Folder.Write("two.tap", Join({TapeBlock(0, Header(3, "ONE")), TapeBlock(0xFF, PatternScreen(5)),
                                    TapeBlock(0, Header(3, "TWO")), TapeBlock(0xFF, PatternScreen(6))}));
  WhenModal([&] {
    Picker->Screens->setCurrentRow(1);
    Picker->OkBtn->click();
  });
  Form->LoadFile(tape);
  EXPECT_EQ(Form->windowTitle(), Title("two.tap (screen 2 of 2)"));

  // A tape of one screen needs no number.
  LoadScreen("one.tap", Join({TapeBlock(0, Header(3, "ONE")), TapeBlock(0xFF, PatternScreen(5))}));
  EXPECT_EQ(Form->windowTitle(), Title("one.tap"));

  // A cancelled picker keeps what was shown.
  WhenModal([&] { Picker->CancelBtn->click(); });
  Form->LoadFile(tape);
  EXPECT_EQ(Form->windowTitle(), Title("one.tap"));
  EXPECT_TRUE(Form->StatusLine->Message().contains("No screen of \"two.tap\" was chosen"));
  EXPECT_EQ(Form->StatusLine->Kind(), TStatusKind::None);
  EXPECT_TRUE(Form->SaveBtn->isEnabled());
}

TEST_F(StatusTest, AScreenBeforeACutOffBlockShowsWithAWarning) {
  const Bytes screen = PatternScreen(7);
  Bytes tape = Join({TapeBlock(0, Header(3, "LOGO")), TapeBlock(0xFF, screen), TapeBlock(0xFF, Bytes(300, 2))});
  tape.resize(tape.size() - 50);
  LoadScreen("logo.tap", tape);
  EXPECT_EQ(Form->SCR->Picture(), Picture(screen));
  EXPECT_EQ(Form->StatusLine->Kind(), TStatusKind::Warning);
  EXPECT_TRUE(Form->StatusLine->Message().contains("\"logo.tap\": the tape is cut short"))
      << Form->StatusLine->Message().toStdString();
  EXPECT_TRUE(Form->SaveBtn->isEnabled());
  // The next good load clears the note.
  LoadScreen("fine.scr", screen);
  EXPECT_EQ(Form->StatusLine->Kind(), TStatusKind::None);
}

// At the designed width a long reason wraps to a second line and stays whole;
// only a long path in quotes is shortened, in its middle.
TEST_F(StatusTest, ALongMessageWrapsAndShortensThePathNeverTheReason) {
  const QString reason = "it is no screen file, tape, snapshot or archive (a screen file is named .scr or holds 6912 bytes).";
  const QString shortName = "Cannot show \"notes.txt\": " + reason;
  Form->StatusLine->SetMessage(shortName, TStatusKind::Error);
  EXPECT_EQ(Form->StatusLine->text(), shortName);
  const QString folder = "/home/someone/" + QString("very long folder name/").repeated(8);
  const QString longPath = "Cannot open \"" + folder + "notes.txt\": " + reason;
  Form->StatusLine->SetMessage(longPath, TStatusKind::Error);
  const QString shown = Form->StatusLine->text();
  EXPECT_TRUE(shown.endsWith("\": " + reason)) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Cannot open \"/home/")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(Form->StatusLine->toolTip(), longPath);
  const QFontMetrics metrics = Form->StatusLine->fontMetrics();
  EXPECT_LE(metrics.boundingRect(QRect(0, 0, Form->StatusLine->width(), 10000), Qt::TextWordWrap, shown).height(),
            Form->StatusLine->height());
}

}  // namespace
}  // namespace tessel::test
