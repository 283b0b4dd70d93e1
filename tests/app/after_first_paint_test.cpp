// Work held back until the window's first paint runs once, after it, and
// runs all the same when the window is never painted.
#include "app/after_first_paint.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(AfterFirstPaint, RunsOnceAfterThePaintOrLateForAWindowNeverPainted) {
  int runs = 0;
  bool paintedFirst = false;
  QWidget shown;
  CallAfterFirstPaint(shown, [&] {
    ++runs;
    paintedFirst = shown.isVisible();
  });
  shown.show();
  EXPECT_EQ(runs, 0) << "nothing runs before the event loop has painted";
  EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 1500));
  EXPECT_TRUE(paintedFirst);
  shown.repaint();
  QTest::qWait(50);
  EXPECT_EQ(runs, 1);

  int late = 0;
  QWidget hidden;
  CallAfterFirstPaint(hidden, [&] { ++late; });
  QTest::qWait(300);
  EXPECT_EQ(late, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return late == 1; }, 5000));
}

}  // namespace
}  // namespace tessel
