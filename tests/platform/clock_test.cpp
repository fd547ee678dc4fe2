/*
 * Steps a fake clock by hand over a leap-day midnight, and checks that ticks convert to whole
 * milliseconds.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace box {
namespace {

TEST(FakeClock, AdvancesThroughMidnightAndMonthEnds) {
  FakeClock clock(DateTime{2000, 2, 28, 23, 59, 59, 500});
  clock.advanceMs(500);
  DateTime t = clock.now();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 0);
  clock.advanceMs(86400000);
  t = clock.now();
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(clock.monotonicMs(), 86400500);
}

TEST(Ticks, EighteenPointTwoPerSecond) {
  EXPECT_EQ(ticksToMs(18.2), 1000);
  // 5 / 18.2 is 0.2747 s, so 274.7 ms has to round up to 275.
  EXPECT_EQ(ticksToMs(5), 275);
}

}  // namespace
}  // namespace box
