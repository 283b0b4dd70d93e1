#include <gtest/gtest.h>

#include "app/anchor_layout.h"

namespace tessel {
namespace {

struct TPlaceCase {
  QRect Design;
  unsigned Anchors;
  QSize Client;
  double Dpi;
  QRect Expected;
};

TEST(AnchorLayout, ControlsKeepTheirDistanceToAnchoredEdges) {
  const QSize design(690, 517);
  const TPlaceCase cases[] = {
      {{16, 80, 23, 22}, AnchorsDefault, {946, 709}, 96, {16, 80, 23, 22}},
      {{160, 80, 512, 384}, AnchorsAll, {690, 517}, 96, {160, 80, 512, 384}},
      {{160, 80, 512, 384}, AnchorsAll, {946, 709}, 96, {160, 80, 768, 576}},
      {{160, 13, 515, 23}, AnchorLeft | AnchorTop | AnchorRight, {790, 600}, 96, {160, 13, 615, 23}},
      {{597, 476, 75, 25}, AnchorRight | AnchorBottom, {790, 617}, 96, {697, 576, 75, 25}},
      {{160, 480, 350, 17}, AnchorLeft | AnchorBottom, {790, 617}, 96, {160, 580, 350, 17}},
      // At 144 dpi every design length is half as long again.
      {{160, 80, 512, 384}, AnchorsAll, {1035, 776}, 144, {240, 120, 768, 576}},
      {{16, 80, 23, 22}, AnchorsDefault, {1035, 776}, 144, {24, 120, 35, 33}},
  };
  for (const TPlaceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Design.x() << "," << c.Design.y() << " at " << c.Dpi);
    EXPECT_EQ(TAnchorLayout::Place(c.Design, c.Anchors, design, c.Client, c.Dpi), c.Expected);
  }
}

TEST(AnchorLayout, ScaleRoundsHalvesAwayFromZero) {
  EXPECT_EQ(ScaleAt(16, 96), 16);
  EXPECT_EQ(ScaleAt(16, 120), 20);
  EXPECT_EQ(ScaleAt(23, 144), 35);  // 34.5
  EXPECT_EQ(ScaleAt(21, 120), 26);  // 26.25
}

}  // namespace
}  // namespace tessel
