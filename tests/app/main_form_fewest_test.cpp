// The fewest-bits variant of Optimized in the main window: its control, its
// two slots, and saving, playing, recording and the hex dump working on them.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

#include "app/frame_image.h"
#include "app/hex_form.h"
#include "app/hex_view.h"
#include "app/main_form_fixture.h"
#include "app/picture_view.h"
#include "screen/display_modes.h"
#include "tape/screen_signal.h"
#include "tape/tap_reader.h"

namespace tessel::test {
namespace {

// Dense cells in the top third, FLASH cells that need FLASH and FLASH cells
// whose ink equals their paper: modes 1, 3 and 9 all differ.
Bytes FewestSample() {
  Bytes screen = PatternScreen(3);
  for (std::size_t i = 0; i < 2048; ++i) screen[i] = uint8_t(~screen[i]);
  for (std::size_t i = 6144; i < 6912; ++i) {
    if (i % 7 == 0) screen[i] = 0xBF;
    if (i % 11 == 0) screen[i] = 0x8A;
  }
  return screen;
}

using TPhases = std::pair<QImage, QImage>;

// What the user sees in FLASH phase 0 and 1: the FLASH frame where there is one.
TPhases Phases(const TScreen& slot) { return {FrameImage(*slot.B1), FrameImage(slot.B2 ? *slot.B2 : *slot.B1)}; }
TPhases Phases(const Bytes& data) {
  TScreen slot;
  ScreenToBitmaps(data, slot.B1, slot.B2);
  return Phases(slot);
}

class FewestTest : public MainFormTest {
 protected:
  FewestTest() {
    Form->AskWaveName = [this](const QString&, const QString&) { return WaveName; };
  }
  // The sample as the screen block of a tape named LOGO.
  QString LoadSampleTape() {
    const QString path = Folder.Write("logo.tap", Join({TapeBlock(0, Header(3, "LOGO")), TapeBlock(0xFF, Sample)}));
    Form->LoadFile(path);
    return path;
  }
  void ExpectMode(int mode) {
    ASSERT_EQ(Form->Mode(), mode);
    const TScreen& slot = Form->Slots().Slot(mode);
    EXPECT_EQ(slot.Data, DeriveMode(Sample, mode));
    EXPECT_EQ(Form->BitCount->text().toStdString(), BitCountLine(CountOneBits(slot.Data)));
    EXPECT_EQ(Shown(), Phases(slot));
  }
  // The sample has FLASH, so the timer shows the mode: both phases, as ticked.
  TPhases Shown() {
    EXPECT_TRUE(Form->Timer->isActive());
    if (Form->Slots().FlashPhase() == 0) Form->TimerTimer();
    TPhases shown;
    Form->TimerTimer();
    shown.first = Form->SCR->Picture();
    Form->TimerTimer();
    shown.second = Form->SCR->Picture();
    return shown;
  }
  const Bytes Sample = FewestSample();
  QString WaveName;
};

TEST_F(FewestTest, SitsInTheLeftColumnOnTheModeRowLeavingTheRowAsDesigned) {
  EXPECT_EQ(Form->Fewest->objectName(), "Fewest");
  // The caption "Fewest bits", with Alt+F as its mnemonic.
  EXPECT_EQ(Form->Fewest->text(), "&Fewest bits");
  EXPECT_EQ(Form->Fewest->geometry(), QRect(16, 49, 130, 17));
  EXPECT_EQ(Form->Fewest->y(), Form->Optimized->y());
  // Never closer than the design put it; the caption test below says how far.
  EXPECT_GE(Form->V2->x(), 292 + 21 + Form->fontMetrics().horizontalAdvance("Optimized"));
  EXPECT_EQ(Form->Inverted->x(), 424);
  Form->resize(890, 600);
  EXPECT_EQ(Form->Fewest->geometry(), QRect(16, 49, 130, 17));
}

TEST_F(FewestTest, IsAnOptimizedVariantExclusiveWithV2) {
  LoadSampleTape();
  ASSERT_NE(DeriveMode(Sample, 9), DeriveMode(Sample, 3));
  EXPECT_FALSE(Form->Fewest->isEnabled());
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  EXPECT_TRUE(Form->Fewest->isEnabled());
  ExpectMode(2);

  QTest::mouseClick(Form->Fewest, Qt::LeftButton);
  ExpectMode(9);
  EXPECT_FALSE(Form->V2->isChecked());
  // The same picture as the screen as loaded, in fewer bits than v2.
  EXPECT_EQ(Shown(), Phases(Sample));
  EXPECT_LT(CountOneBits(Form->Slots().Slot(9).Data), CountOneBits(DeriveMode(Sample, 3)));

  QTest::mouseClick(Form->V2, Qt::LeftButton);
  ExpectMode(3);
  EXPECT_FALSE(Form->Fewest->isChecked());
  const uint8_t* derived = Form->Slots().Slot(9).Data.data();
  QTest::mouseClick(Form->Fewest, Qt::LeftButton);
  ExpectMode(9);
  EXPECT_FALSE(Form->V2->isChecked());
  EXPECT_EQ(Form->Slots().Slot(9).Data.data(), derived);  // derived once per load

  QTest::mouseClick(Form->Monochrome, Qt::LeftButton);
  ExpectMode(10);
  EXPECT_EQ(Shown(), Phases(DeriveMode(Sample, 5)));

  // Like v2, the mark survives a visit to another radio button.
  QTest::mouseClick(Form->Original, Qt::LeftButton);
  ExpectMode(5);
  EXPECT_FALSE(Form->Fewest->isEnabled());
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  ExpectMode(10);

  QTest::mouseClick(Form->Fewest, Qt::LeftButton);
  ExpectMode(6);
}

TEST_F(FewestTest, TheKeyboardReachesItRightAfterV2) {
  LoadSampleTape();
  QTest::mouseClick(Form->Optimized, Qt::LeftButton);
  QApplication::setActiveWindow(Form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  Form->V2->setFocus();
  QTest::keyClick(Form->V2, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Form->Fewest);
  QTest::keyClick(Form->Fewest, Qt::Key_Space);
  ExpectMode(9);
}

TEST_F(FewestTest, PlayRecordAndHexDumpUseItsSlot) {
  LoadSampleTape();
  Form->SetMode(9);
  const Bytes fewest = DeriveMode(Sample, 9);
  const TWaveAudio expected = ScreenSignal(fewest, SpeccyName("LOGO"));

  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);
  ASSERT_EQ(Player.Plays, 1);
  EXPECT_TRUE(Player.Wave->Bytes() == expected.Bytes());
  QTest::mouseClick(Form->PlayBtn, Qt::LeftButton);

  WaveName = Folder.Path("logo.wav");
  QTest::mouseClick(Form->RecBtn, Qt::LeftButton);
  EXPECT_TRUE(ReadBytes(WaveName) == expected.Bytes());

  WhenModal([&] {
    ASSERT_EQ(Hex->HexDump->Size(), fewest.size());
    for (int row = 0; row < Hex->HexDump->RowCount(); ++row)
      ASSERT_EQ(Hex->HexDump->Row(row).toStdString(),
                HexDumpRow(std::span(fewest).subspan(std::size_t(16 * row), 16), uint32_t(0x4000 + 16 * row), 4))
          << row;
    QTest::keyClick(Hex->HexDump, Qt::Key_Escape);
  });
  QTest::mouseDClick(Form->SCR, Qt::LeftButton);
  EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(FewestTest, SaveWritesItIntoTheTapeWithItsChecksum) {
  const QString path = LoadSampleTape();
  Form->SetMode(10);
  QTest::mouseClick(Form->SaveBtn, Qt::LeftButton);
  ASSERT_TRUE(Errors.isEmpty()) << Errors.join("; ").toStdString();

  const TAP tape{std::filesystem::path(path.toStdString())};
  ASSERT_EQ(tape.Count(), 2u);
  const TTAPBlock& block = *tape.GetBlock(2);
  EXPECT_EQ(block.Data(), DeriveMode(Sample, 10));
  uint8_t sum = 0xFF;
  for (uint8_t b : block.Data()) sum ^= b;
  EXPECT_EQ(block.ParityByte, sum);
}

}  // namespace
}  // namespace tessel::test
