// Settings a load changes are saved once the changes pause, and never lost.
#include "app/save_soon.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(SaveSoon, ChangesInARowAreSavedOnceAfterThePauseAndThePendingOneAtTheEnd) {
  int saves = 0;
  {
    TSaveSoon soon([&] { ++saves; }, nullptr, 50);
    for (int i = 0; i < 3; ++i) soon.Start();
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 5000));
    QTest::qWait(120);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(soon.Pending());
    soon.Start();
    EXPECT_TRUE(soon.Pending());
  }
  EXPECT_EQ(saves, 2);
}

}  // namespace
}  // namespace tessel
