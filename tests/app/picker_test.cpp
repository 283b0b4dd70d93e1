// The tape picker: its list, its preview and how it closes.
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/frame_image.h"
#include "app/picker_entries.h"
#include "app/picker_form.h"
#include "app/picture_view.h"
#include "app/window_fixture.h"

namespace tessel {
namespace {

using namespace tessel::test;

TAP TapeOf(const Bytes& bytes) { return TAP(std::span<const uint8_t>(bytes)); }

TEST(PickerEntries, ListScreensWithOffsetAndThePrecedingHeaderName) {
  const Bytes bytes = Join({TapeBlock(0, Header(3, "TITLE")), TapeBlock(0xFF, PatternScreen(1)),
                            TapeBlock(0, Header(3, "MAIN")), TapeBlock(0xFF, PatternScreen(2))});
  const TAP tape = TapeOf(bytes);
  const auto entries = PickerEntries(tape);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Text, "OFS 00000018 TITLE     ");
  EXPECT_EQ(entries[1].Text, "OFS 00001B31 MAIN      ");
  EXPECT_EQ(entries[0].Block, tape.GetBlock(2));
  EXPECT_EQ(entries[1].Block, tape.GetBlock(4));
}

TEST(PickerEntries, NamesFollowOnlyTheBlockDirectlyBefore) {
  const Bytes bytes = Join({
      TapeBlock(0, Bytes(5, 0)),  // a flag-0 block of another length: "??"
      TapeBlock(0xFF, PatternScreen(1)),
      TapeBlock(0xFF, PatternScreen(2)),  // after a data block: no name
      TapeBlock(0, PatternScreen(3)),     // flag 0 but no header: not listed, "??"
      TapeBlock(0x80, PatternScreen(4)),
  });
  const auto entries = PickerEntries(TapeOf(bytes));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Text.substr(13), "??");
  EXPECT_EQ(entries[1].Text.substr(12), " ");
  EXPECT_EQ(entries[2].Text.substr(12), " ??");
  EXPECT_EQ(entries[1].Text.size(), 13u);
}

// The window names one block as the picker does: the same text for each
// block listed, nothing for any other.
TEST(PickerText, IsTheEntryTextOfAListedBlockAndEmptyForAnyOther) {
  const Bytes bytes = Join({
      TapeBlock(0xFF, PatternScreen(1)),  // first on the tape: no name
      TapeBlock(0, Header(3, "TITLE")),
      TapeBlock(0xFF, PatternScreen(2)),
      TapeBlock(0, Bytes(5, 0)),
      TapeBlock(0xFF, PatternScreen(3)),
      TapeBlock(0xFF, PatternScreen(4)),
      TapeBlock(0, PatternScreen(5)),
      TapeBlock(0xFF, Bytes(100, 1)),
  });
  const TAP tape = TapeOf(bytes);
  const auto entries = PickerEntries(tape);
  std::size_t listed = 0;
  for (std::size_t i = 0; i < tape.Blocks.size(); ++i) {
    SCOPED_TRACE(i);
    if (listed < entries.size() && entries[listed].Block == tape.GetBlock(int32_t(i + 1)))
      EXPECT_EQ(PickerText(tape, i), entries[listed++].Text);
    else
      EXPECT_EQ(PickerText(tape, i), "");
  }
  EXPECT_EQ(listed, 4u);
  EXPECT_EQ(PickerText(tape, tape.Blocks.size()), "");
}

class PickerFormTest : public ::testing::Test {
 protected:
  // Runs `act` once the picker is showing, then returns what Pick returned.
  const TTAPBlock* PickWith(const TAP& tape, std::function<void()> act) {
    QTimer::singleShot(0, &Form, [this, act] {
      if (!Form.isVisible()) ADD_FAILURE() << "picker not shown";
      act();
    });
    return Form.Pick(tape);
  }

  TPickerForm Form{PlainHooks()};
  Bytes Bytes2 = Join({TapeBlock(0, Header(3, "TITLE")), TapeBlock(0xFF, PatternScreen(1)),
                       TapeBlock(0, Header(3, "MAIN")), TapeBlock(0xFF, PatternScreen(2))});
  TAP Tape = TapeOf(Bytes2);
};

TEST_F(PickerFormTest, OkReturnsTheSelectedEntryAndThePreviewFollowsTheSelection) {
  const TTAPBlock* chosen = PickWith(Tape, [this] {
    EXPECT_EQ(Form.Screens->count(), 2);
    EXPECT_EQ(Form.Screens->currentRow(), 0);
    std::optional<Frame> b1, b2;
    ScreenToBitmaps(Tape.GetBlock(2)->Data(), b1, b2);
    EXPECT_EQ(Form.SCR->Picture(), FrameImage(*b1));
    Form.Screens->setCurrentRow(1);
    ScreenToBitmaps(Tape.GetBlock(4)->Data(), b1, b2);
    EXPECT_EQ(Form.SCR->Picture(), FrameImage(*b1));
    QTest::mouseClick(Form.OkBtn, Qt::LeftButton);
  });
  EXPECT_EQ(chosen, Tape.GetBlock(4));
  EXPECT_FALSE(Form.isVisible());
}

TEST_F(PickerFormTest, DoubleClickOnAnEntryPicksIt) {
  const TTAPBlock* chosen = PickWith(Tape, [this] {
    QListWidgetItem* item = Form.Screens->item(1);
    const QPoint at = Form.Screens->visualItemRect(item).center();
    QTest::mouseClick(Form.Screens->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Form.Screens->viewport(), Qt::LeftButton, {}, at);
  });
  EXPECT_EQ(chosen, Tape.GetBlock(4));
}

TEST_F(PickerFormTest, EscapeAndCancelReturnNone) {
  EXPECT_EQ(PickWith(Tape, [this] { QTest::keyClick(Form.Screens, Qt::Key_Escape); }), nullptr);
  EXPECT_EQ(PickWith(Tape, [this] { Form.CancelBtn->click(); }), nullptr);
}

TEST_F(PickerFormTest, AListWithoutEntriesCannotBeConfirmed) {
  const Bytes bytes = Join({TapeBlock(0, PatternScreen(1)), TapeBlock(0, PatternScreen(2))});
  const TAP flagZero = TapeOf(bytes);
  const TTAPBlock* chosen = PickWith(flagZero, [this] {
    EXPECT_EQ(Form.Screens->count(), 0);
    EXPECT_TRUE(Form.SCR->Empty());
    EXPECT_FALSE(Form.OkBtn->isEnabled());
    Form.CancelBtn->click();
  });
  EXPECT_EQ(chosen, nullptr);
}

TEST_F(PickerFormTest, PreviewZoomIsTheLargestWholeMultipleThatFits) {
  const std::tuple<int, int, int> cases[] = {{532, 389, 200}, {900, 600, 300}, {700, 600, 200}, {255, 400, 0}};
  Form.show();
  for (auto [w, h, zoom] : cases) {
    Form.SCR->resize(w, h);
    EXPECT_EQ(Form.SCR->Zoom(), zoom) << w << "x" << h;
  }
  Form.hide();
}

}  // namespace
}  // namespace tessel
