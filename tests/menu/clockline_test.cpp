/*
 * Checks the texts of the menu's clock line and the count that starts the screen blanker. The text
 * functions take plain numbers, so no clock is needed. The blanker count belongs to the caller and
 * is passed in again at every refresh, which lets the tests run through hours of idling at once or
 * start close to the wrap.
 */
#include "menu/clockline.h"

#include <gtest/gtest.h>

namespace box {
namespace {

// Hours 0 and 12 both show as 12, and a one-digit hour gets a leading blank, so all the texts are
// 11 characters long.
TEST(ClockLine, TwelveHourTime) {
  struct Case {
    int hour, minute;
    const char* text;
  };
  for (const Case& c :
       {Case{0, 5, "12:05 am   "}, Case{13, 9, " 1:09 pm   "}, Case{12, 0, "12:00 pm   "},
        Case{11, 59, "11:59 am   "}, Case{23, 10, "11:10 pm   "}}) {
    EXPECT_EQ(clockTimeText(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
  }
}

TEST(ClockLine, DateText) {
  EXPECT_EQ(clockDateText(2001, 11, 20), "November 20, 2001       ");
  EXPECT_EQ(clockDateText(2026, 3, 4), "March  4, 2026       ");
}

// Day number 0 is a Friday, and names are set flush right in 9 characters, the length of
// "Wednesday". 1900 and 2100 give no number; neither is a leap year, though both divide by 4.
TEST(ClockLine, WeekdayByDayCount) {
  EXPECT_EQ(weekdayNumber(2003, 3, 14), 0);
  EXPECT_EQ(weekdayName(0), "   Friday");
  struct Case {
    int y, m, d;
    const char* name;
  };
  for (const Case& c : {Case{2001, 11, 20, "  Tuesday"}, Case{2024, 2, 29, " Thursday"},
                        Case{2024, 3, 1, "   Friday"}, Case{2026, 12, 23, "Wednesday"},
                        Case{1901, 1, 1, "  Tuesday"}, Case{2099, 12, 31, " Thursday"}}) {
    const auto n = weekdayNumber(c.y, c.m, c.d);
    ASSERT_TRUE(n) << c.y;
    EXPECT_EQ(weekdayName(*n), c.name) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_FALSE(weekdayNumber(1900, 6, 1));
  EXPECT_FALSE(weekdayNumber(2100, 1, 1));
}

// The refresh at which the blanker starts, counted from the first refresh of a run.
int firstBlankingRefresh(int minutes) {
  // Starts at 0 and is carried from call to call. The loop's bound makes a setting that does not
  // blank, such as 0 minutes, end with 0.
  int count = 0;
  for (int refresh = 1; refresh <= 40000; ++refresh) {
    if (countBlankerRefresh(count, minutes)) return refresh;
  }
  return 0;
}

// Blanking starts when refreshes / 30, rounded, reaches the minutes, with halves going to the even
// number: 135 / 30 = 4.5 gives 4, so 5 minutes start at 136.
TEST(ClockLine, BlankerCount) {
  EXPECT_EQ(firstBlankingRefresh(1), 16);  // 15 / 30 = 0.5 rounds to 0
  EXPECT_EQ(firstBlankingRefresh(2), 45);  // 45 / 30 = 1.5 rounds to 2
  EXPECT_EQ(firstBlankingRefresh(5), 136);
  EXPECT_EQ(firstBlankingRefresh(0), 0);
}

TEST(ClockLine, BlankerCountStartsAgainAfterBlanking) {
  int count = 0;
  for (int i = 0; i < 15; ++i) EXPECT_FALSE(countBlankerRefresh(count, 1));
  EXPECT_TRUE(countBlankerRefresh(count, 1));
  EXPECT_EQ(count, 0);
  // Minutes that the count can never reach before it wraps: it wraps from 32,760 back to 3.
  count = 32760;
  EXPECT_FALSE(countBlankerRefresh(count, 2000));
  EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace box
