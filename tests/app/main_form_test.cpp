// The main window's controls, layout, zoom, keys and display modes.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/file_name_edit.h"
#include "app/frame_image.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "app/status_line.h"
#include "screen/display_modes.h"

namespace tessel::test {
namespace {

TEST_F(MainFormTest, EveryControlCarriesItsName) {
  const char* names[] = {"Label1",     "FileName",     "Original",     "Optimized",    "V2",           "Inverted",
                         "Monochrome", "SpeedButton1", "SpeedButton2", "SpeedButton4", "SpeedButton3", "SCR",
                         "PlayBtn",    "RecBtn",       "CodeLbl",      "BlockName",    "Panel1",       "VrMatrixLabel1",
                         "Percent",    "BitCount",     "Smooth",       "SaveBtn",      "Timer",        "OffTimer"};
  for (const char* name : names) EXPECT_NE(Form->findChild<QObject*>(name), nullptr) << name;
  EXPECT_EQ(Form->objectName(), "MainForm");
}

TEST_F(MainFormTest, StartsAtItsDesignedSizeWithNothingToPlay) {
  // The designed 690 x 517 and the status strip of 20 under it.
  EXPECT_EQ(Form->size(), QSize(690, 537));
  EXPECT_EQ(Form->minimumSize(), QSize(690, 537));
  EXPECT_EQ(Form->SCR->geometry(), QRect(160, 80, 512, 384));
  EXPECT_EQ(Form->SaveBtn->geometry(), QRect(597, 476, 75, 25));
  EXPECT_FALSE(Form->PlayBtn->isEnabled());
  EXPECT_FALSE(Form->RecBtn->isEnabled());
  EXPECT_FALSE(Form->SaveBtn->isEnabled());
  EXPECT_EQ(Form->StatusLine->geometry(), QRect(160, 504, 512, 32));
  EXPECT_EQ(Form->PlayImageIndex(), 0);
  EXPECT_EQ(Form->RecImageIndex(), 2);
  EXPECT_TRUE(Form->BitCount->text().isEmpty());
  EXPECT_TRUE(Form->BlockName->text().isEmpty());
  EXPECT_EQ(Form->BlockName->font().family(), Form->CodeLbl->font().family());
  EXPECT_FALSE(Form->Panel1->isVisible());
}

TEST_F(MainFormTest, ModeRowSharesTheFileNameWidth) {
  // (515 - 3 x 16) div 4 = 116: the four controls start 132 apart.
  const int lefts[] = {160, 292, 424, 556};
  const QWidget* row[] = {Form->Original, Form->Optimized, Form->Inverted, Form->Monochrome};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(row[i]->x(), lefts[i]);
    EXPECT_EQ(row[i]->width(), 116);
  }
  // Never closer than the design put it; the caption test below says how far.
  EXPECT_GE(Form->V2->x(), 292 + 21 + Form->fontMetrics().horizontalAdvance("Optimized"));
  EXPECT_EQ(Form->V2->y(), Form->Optimized->y());
  EXPECT_EQ(Form->BitCount->pos(), QPoint(160, 480));

  Form->resize(890, 620);
  EXPECT_EQ(Form->FileName->width(), 715);
  EXPECT_EQ(Form->Monochrome->x(), 160 + 3 * (16 + 166));
  EXPECT_EQ(Form->BitCount->pos(), QPoint(160, 563));
}

TEST_F(MainFormTest, ZoomKeysAndButtonsSizeTheViewToWholeMultiples) {
  LoadScreen("z.scr", PatternScreen(1));
  EXPECT_EQ(Form->SCR->Zoom(), 200);
  EXPECT_EQ(Form->Percent->text(), "200%");

  QTest::keyClick(Form->SCR, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(Form->SCR->size(), QSize(768, 576));
  EXPECT_EQ(Form->size(), QSize(946, 729));
  EXPECT_EQ(Form->SCR->Zoom(), 300);
  EXPECT_EQ(Form->Percent->text(), "300%");

  Form->SpeedButton4->click();  // "x4"
  EXPECT_EQ(Form->SCR->size(), QSize(1024, 768));
  EXPECT_EQ(Form->SCR->Zoom(), 400);

  Form->SpeedButton1->click();  // "x2": back to the minimum size
  EXPECT_EQ(Form->size(), QSize(690, 537));
  EXPECT_EQ(Form->SCR->Zoom(), 200);

  Form->resize(700 + 178, 600 + 153);  // a view of 700 x 600
  EXPECT_EQ(Form->SCR->size(), QSize(700, 600));
  EXPECT_EQ(Form->SCR->Zoom(), 200);
}

TEST_F(MainFormTest, OtherZoomKeysPassOn) {
  LoadScreen("z.scr", PatternScreen(1));
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_6, Qt::ControlModifier},
                                                            {Qt::Key_1, Qt::ControlModifier},
                                                            {Qt::Key_3, Qt::ShiftModifier},
                                                            {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier},
                                                            {Qt::Key_3, Qt::NoModifier}};
  for (auto [key, modifiers] : keys) {
    QTest::keyClick(Form->SCR, key, modifiers);
    EXPECT_EQ(Form->size(), QSize(690, 537)) << key;
    EXPECT_FALSE(Form->FormKeyDown(int(key), modifiers)) << key;  // digits are their own key numbers
  }
}

TEST_F(MainFormTest, ZoomStaysInsideTheWorkAreaAtBottomAndRight) {
  const QRect work = Form->screen()->availableGeometry();
  Form->move(work.right() - 700, work.bottom() - 520);
  Form->ZoomWindow(4);
  const QRect frame = Form->frameGeometry();
  EXPECT_EQ(Form->SCR->size(), QSize(1024, 768));
  EXPECT_EQ(frame.bottom(), work.bottom());
  EXPECT_EQ(frame.right(), work.right());
}

TEST_F(MainFormTest, ResizingBeforeAnyScreenLeavesTheZoomAlone) {
  Form->ZoomWindow(3);
  EXPECT_EQ(Form->SCR->Zoom(), 100);
  EXPECT_EQ(Form->Percent->text(), "100%");
}

TEST_F(MainFormTest, LoadingShowsTheScreenInModeOneWithItsBitCount) {
  const Bytes screen = Screen(0x00, 0x38);
  LoadScreen("game.scr", screen);
  EXPECT_EQ(Form->Mode(), 1);
  EXPECT_TRUE(Form->Original->isChecked());
  EXPECT_EQ(Form->BitCount->text(), "2304 1-bits (4.17%) = 00:28.166 loading time");
  EXPECT_EQ(Form->BlockName->text(), "game      ");
  EXPECT_TRUE(Form->CodeLbl->isVisible());
  EXPECT_EQ(Form->FileName->Text(), Folder.Path("game.scr"));
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  EXPECT_EQ(Form->SCR->Picture(), FrameImage(*b1));
  EXPECT_TRUE(Form->PlayBtn->isEnabled());
  EXPECT_EQ(Form->RecImageIndex(), 3);
  EXPECT_FALSE(Form->Timer->isActive());
}

TEST_F(MainFormTest, ModeControlsSelectSlotsDerivedOncePerLoad) {
  LoadScreen("p.scr", Screen(0xFF, 0x47));  // every cell full: optimizing flips it
  const Bytes original = Form->Slots().Slot(1).Data;
  struct TStep {
    QAbstractButton* Control;
    int Mode;
  };
  const TStep steps[] = {{Form->Inverted, 4},   {Form->Monochrome, 8}, {Form->Optimized, 6}, {Form->V2, 7},
                         {Form->Monochrome, 3}, {Form->Original, 1},   {Form->Optimized, 3}};
  for (const TStep& step : steps) {
    QTest::mouseClick(step.Control, Qt::LeftButton);
    ASSERT_EQ(Form->Mode(), step.Mode) << step.Control->objectName().toStdString();
    const TScreen& slot = Form->Slots().Slot(step.Mode);
    EXPECT_EQ(slot.Data, DeriveMode(original, step.Mode));
    EXPECT_EQ(Form->BitCount->text().toStdString(), BitCountLine(CountOneBits(slot.Data)));
    EXPECT_EQ(Form->SCR->Picture(), FrameImage(*slot.B1));
  }
  // Visiting Inverted again only recounts: the slot is the one derived before.
  const uint8_t* derived = Form->Slots().Slot(4).Data.data();
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  EXPECT_EQ(Form->Slots().Slot(4).Data.data(), derived);
  EXPECT_FALSE(Form->V2->isEnabled());
  EXPECT_TRUE(Form->V2->isChecked());
}

TEST_F(MainFormTest, SettingTheModeSetsTheControlsAndRunsOneModeChange) {
  LoadScreen("p.scr", PatternScreen(2));
  for (int mode = 1; mode <= ModeCount; ++mode) {
    Form->SetMode(mode);
    EXPECT_EQ(Form->Mode(), mode);
    EXPECT_EQ(Form->V2->isChecked(), mode == 3 || mode == 7);
    EXPECT_EQ(Form->Fewest->isChecked(), mode >= 9);
    EXPECT_EQ(Form->Monochrome->isChecked(), mode > 4 && mode != 9);
    EXPECT_FALSE(Form->Slots().Slot(mode).Data.empty());
  }
}

TEST_F(MainFormTest, NoScreenMeansNoPictureAndAZeroCount) {
  QTest::mouseClick(Form->Inverted, Qt::LeftButton);
  EXPECT_EQ(Form->BitCount->text(), "0 1-bits (0%) = 00:27.039 loading time");
  EXPECT_TRUE(Form->SCR->Empty());
  EXPECT_FALSE(Form->PlayBtn->isEnabled());
}

TEST_F(MainFormTest, FlashScreensAnimateTheCurrentMode) {
  const Bytes screen = Screen(0xF0, 0x87);
  LoadScreen("f.scr", screen);
  EXPECT_TRUE(Form->Timer->isActive());
  EXPECT_EQ(Form->Timer->interval(), 500);
  std::optional<Frame> b1, b2;
  ScreenToBitmaps(screen, b1, b2);
  const QImage normal = FrameImage(*b1), flash = FrameImage(*b2);
  QImage seen[2];
  for (QImage& image : seen) {
    Form->TimerTimer();
    image = Form->SCR->Picture();
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_TRUE((seen[0] == normal && seen[1] == flash) || (seen[0] == flash && seen[1] == normal));

  // A file that is no screen leaves the screen on display, and it goes on
  // flashing; a screen without FLASH stops the timer.
  Folder.Write("x.bin", Bytes(10, 0));
  Form->LoadFile(Folder.Path("x.bin"));
  EXPECT_TRUE(Form->Timer->isActive());
  EXPECT_FALSE(Form->SCR->Empty());
  EXPECT_EQ(Form->FileName->Text(), Folder.Path("f.scr"));
  LoadScreen("still.scr", Screen(0x0F, 0x38));
  EXPECT_FALSE(Form->Timer->isActive());
}

TEST_F(MainFormTest, SmoothSwitchesTheMagnificationFilter) {
  EXPECT_FALSE(Form->SCR->Smooth());
  QTest::mouseClick(Form->Smooth, Qt::LeftButton);
  EXPECT_TRUE(Form->SCR->Smooth());
  QTest::mouseClick(Form->Smooth, Qt::LeftButton);
  EXPECT_FALSE(Form->SCR->Smooth());
}

TEST_F(MainFormTest, ThePictureIsDrawnAtTheZoomWithSharpPixels) {
  Bytes screen = Screen(0x00, 0x38);  // white paper
  screen[0] = 0x80;                   // the top-left pixel in black ink
  LoadScreen("dot.scr", screen);
  const QImage shot = Form->SCR->grab().toImage();
  // The 512 x 384 view shows 200%: the pixel is a 2 x 2 block at the corner.
  const QColor ink = shot.pixelColor(0, 0), paper = shot.pixelColor(2, 2);
  EXPECT_EQ(ink, QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(1, 1), ink);
  EXPECT_NE(paper, ink);
  EXPECT_EQ(shot.pixelColor(2, 0), paper);
}

}  // namespace
}  // namespace tessel::test
