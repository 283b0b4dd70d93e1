#include "foundation/qt/work_area.h"

#include <gtest/gtest.h>

#include "foundation_qt/qt_print_fixture.h"

namespace tessel {
namespace {

// Two monitors side by side; the left one has a 30-pixel panel at its top.
const QList<QRect> Areas = {QRect(0, 30, 1024, 738), QRect(1024, 0, 1280, 1024)};
const QMargins Frame(4, 24, 4, 4);

TEST(WorkArea, TitleBarReachableNeedsAGripOfItsWholeHeight) {
  const struct {
    const char* What;
    QRect Client;
    bool Reachable;
  } cases[] = {
      {"well inside", {100, 100, 600, 400}, true},
      {"title bar under the panel", {100, 40, 600, 400}, false},
      {"title bar just below the panel", {100, 54, 600, 400}, true},
      {"only 38 pixels of title on the left monitor", {-566, 100, 600, 400}, false},
      {"68 pixels of title on the left monitor", {-536, 100, 600, 400}, true},
      {"under the left panel but on the right monitor", {800, 28, 600, 400}, true},
      {"below every monitor", {100, 1100, 600, 400}, false},
      {"in the gap under the smaller monitor", {100, 800, 600, 400}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleBarReachable(c.Client, Frame, Areas), c.Reachable) << c.What;
}

TEST(WorkArea, MovedIntoKeepsTheWholeFrameOrItsTitleBarInside) {
  const QRect work = Areas[0];
  const struct {
    const char* What;
    QRect Client, Moved;
  } cases[] = {
      {"already inside", {100, 100, 600, 400}, {100, 100, 600, 400}},
      {"past the bottom right", {800, 600, 600, 400}, {420, 364, 600, 400}},
      {"above the top left", {-50, 0, 600, 400}, {4, 54, 600, 400}},
      {"larger than the work area", {300, 300, 1100, 800}, {4, 54, 1100, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(MovedInto(c.Client, Frame, work), c.Moved) << c.What;
}

TEST(WorkArea, NearestWorkAreaGoesByTheCentre) {
  EXPECT_EQ(NearestWorkArea({3000, 100, 200, 200}, Areas), Areas[1]);
  EXPECT_EQ(NearestWorkArea({100, 900, 200, 200}, Areas), Areas[0]);
  EXPECT_EQ(NearestWorkArea({900, 100, 400, 200}, Areas), Areas[1]);
}

}  // namespace
}  // namespace tessel
