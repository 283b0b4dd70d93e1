// The dialog base and the hex dump.
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/hex_form.h"
#include "app/hex_view.h"
#include "app/std_form.h"

namespace tessel {
namespace {

TEST(HexDumpRow, AddressHexColumnsAndCharacters) {
  std::vector<uint8_t> row(16);
  for (int i = 0; i < 16; ++i) row[std::size_t(i)] = uint8_t(0x41 + i);
  row[15] = 0x0A;
  EXPECT_EQ(HexDumpRow(row, 0x4000, 4), "4000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 0A  ABCDEFGHIJKLMNO.");
  const std::vector<uint8_t> tail{0x00, 0x7F, 0x20};
  EXPECT_EQ(HexDumpRow(tail, 0x5AF0, 4), "5AF0  00 7F 20                                          .. ");
}

class HexFormTest : public ::testing::Test {
 protected:
  // Shows `data`, runs `act` while the dump is open; fails when it stays open.
  void ExecuteWith(const std::vector<uint8_t>& data, std::function<void()> act) {
    bool ran = false;
    QTimer::singleShot(0, &Form, [&] {
      ran = true;
      act();
      if (Form.isVisible()) {
        ADD_FAILURE() << "the dump did not close";
        Form.reject();
      }
    });
    Form.Execute(data, 0x4000, 4);
    EXPECT_TRUE(ran);
  }

  THexForm Form{PlainHooks()};
};

TEST_F(HexFormTest, ShowsEveryByteLabelledFromTheScreenAddress) {
  std::vector<uint8_t> screen(6912, 0xAA);
  ExecuteWith(screen, [&] {
    EXPECT_EQ(Form.windowTitle(), "Hex Dump");
    EXPECT_EQ(Form.HexDump->Size(), 6912u);
    EXPECT_EQ(Form.HexDump->RowCount(), 432);
    EXPECT_TRUE(Form.HexDump->Row(0).startsWith("4000  AA AA"));
    EXPECT_TRUE(Form.HexDump->Row(431).startsWith("5AF0  AA"));
    EXPECT_TRUE(Form.CancelBtn->isHidden());
    EXPECT_EQ(Form.OkBtn->text(), "&Close (ESC)");
    QTest::keyClick(Form.HexDump, Qt::Key_Escape);
  });
  EXPECT_EQ(Form.HexDump->Size(), 0u);  // released after closing
}

TEST_F(HexFormTest, AnEmptyArrayShowsNothingAndCloses) {
  ExecuteWith({}, [&] {
    EXPECT_EQ(Form.HexDump->RowCount(), 0);
    Form.OkBtn->click();
  });
}

TEST_F(HexFormTest, F10AndEscapeCloseButNotWithModifiers) {
  ExecuteWith({1, 2, 3}, [&] {
    QTest::keyClick(Form.HexDump, Qt::Key_F10, Qt::ControlModifier);
    QTest::keyClick(Form.HexDump, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(Form.isVisible());
    QTest::keyClick(Form.HexDump, Qt::Key_F10);
  });
}

// Rows are picked with the keys (Shift extends) and copied as shown.
TEST_F(HexFormTest, RowsAreSelectedAndCopiedAsShown) {
  std::vector<uint8_t> screen(6912);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = uint8_t(i);
  ExecuteWith(screen, [&] {
    THexView* dump = Form.HexDump;
    const struct {
      Qt::Key Key;
      Qt::KeyboardModifiers Modifiers;
      int First, Last;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 1, 1},
        {Qt::Key_Down, Qt::ShiftModifier, 1, 2},
        {Qt::Key_End, Qt::NoModifier, 431, 431},
        {Qt::Key_Home, Qt::ShiftModifier, 0, 431},
        {Qt::Key_End, Qt::ControlModifier, 431, 431},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {Qt::Key_PageDown, Qt::ShiftModifier, 0, dump->VisibleRows()},
    };
    for (const auto& step : steps) {
      QTest::keyClick(dump, step.Key, step.Modifiers);
      EXPECT_EQ(dump->FirstSelected(), step.First) << step.Key;
      EXPECT_EQ(dump->LastSelected(), step.Last) << step.Key;
    }
    QTest::keyClick(dump, Qt::Key_End);
    EXPECT_EQ(dump->FirstVisibleRow() + dump->VisibleRows() - 1, 431) << "the last row is in view";
    QTest::keyClick(dump, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(dump, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), dump->Row(430) + "\n" + dump->Row(431) + "\n");
    QTest::keyClick(dump, Qt::Key_Escape);
  });
}

// However tall the window, only whole rows are drawn: the row under the last
// whole one stays blank instead of showing its top half.
TEST_F(HexFormTest, TheLastRowIsNeverCutInHalf) {
  std::vector<uint8_t> screen(6912, 0xFF);
  ExecuteWith(screen, [&] {
    THexView* dump = Form.HexDump;
    const int line = dump->fontMetrics().lineSpacing();
    for (int extra : {0, line / 2, line - 1}) {
      Form.resize(Form.width(), 200 + extra);
      const QImage shot = dump->viewport()->grab().toImage();
      const int rows = dump->VisibleRows();
      // Below the last whole row: nothing but the background.
      const QColor base = dump->palette().color(QPalette::Base);
      for (int y = 2 + rows * line; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          ASSERT_EQ(shot.pixelColor(x, y), base) << "at " << x << "," << y << " with " << extra;
      EXPECT_LE(2 + rows * line, shot.height());
    }
    QTest::keyClick(dump, Qt::Key_Escape);
  });
}

class StdFormTest : public ::testing::Test {
 protected:
  bool ExecuteWith(const QString& caption, std::function<void()> act) {
    QTimer::singleShot(0, &Form, [&] {
      act();
      if (Form.isVisible()) {
        ADD_FAILURE() << "the dialog did not close";
        Form.reject();
      }
    });
    return Form.Execute(caption);
  }
  TStdForm Form{PlainHooks()};
};

TEST_F(StdFormTest, KeysAndButtonsGiveTheResult) {
  EXPECT_TRUE(ExecuteWith({}, [&] { QTest::keyClick(Form.OkBtn, Qt::Key_F10); }));
  EXPECT_FALSE(ExecuteWith({}, [&] { QTest::keyClick(Form.OkBtn, Qt::Key_Escape); }));
  EXPECT_TRUE(ExecuteWith({}, [&] { QTest::mouseClick(Form.OkBtn, Qt::LeftButton); }));
  EXPECT_FALSE(ExecuteWith({}, [&] { QTest::mouseClick(Form.CancelBtn, Qt::LeftButton); }));
}

TEST_F(StdFormTest, DisabledOkIgnoresF10) {
  Form.OkBtn->setEnabled(false);
  EXPECT_FALSE(ExecuteWith({}, [&] {
    QTest::keyClick(Form.CancelBtn, Qt::Key_F10);
    EXPECT_TRUE(Form.isVisible());
    QTest::keyClick(Form.CancelBtn, Qt::Key_Escape);
  }));
}

TEST_F(StdFormTest, ACaptionReplacesTheDesignedOneAndEmptyKeepsIt) {
  ExecuteWith({}, [&] { Form.reject(); });
  EXPECT_EQ(Form.windowTitle(), "StdForm");
  ExecuteWith("Pick one", [&] { Form.reject(); });
  EXPECT_EQ(Form.windowTitle(), "Pick one");
}

TEST_F(StdFormTest, ButtonsKeepTheirDesignedPlaceFromTheRightEdge) {
  Form.resize(635, 336);
  Form.show();
  EXPECT_EQ(Form.OkBtn->geometry(), QRect(528, 8, 98, 25));
  EXPECT_EQ(Form.CancelBtn->geometry(), QRect(424, 8, 98, 25));
  Form.resize(735, 436);
  EXPECT_EQ(Form.OkBtn->geometry(), QRect(628, 8, 98, 25));
  EXPECT_EQ(Form.ButtonPanel->geometry(), QRect(0, 395, 735, 41));
  Form.hide();
}

}  // namespace
}  // namespace tessel
