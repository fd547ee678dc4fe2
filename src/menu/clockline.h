// The menu's clock line (row 1) and its screen-blanker count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace box {

// Weekday by the menu's own day count: 0 Friday, 1 Saturday, 2 Sunday, ... 6 Thursday.
// Only years 1901 to 2099 have one; outside them the field keeps its previous text.
std::optional<int> weekdayNumber(int year, int month, int day);

// The nine-character, right-aligned weekday name of a weekday number ("Wednesday", "   Friday").
std::string_view weekdayName(int number);

// "November 20, 2001" followed by six blanks.
std::string clockDateText(int year, int month, int day);

// Twelve-hour time at column 70: "12:05 am   ", " 1:09 pm   ".
std::string clockTimeText(int hour, int minute);

// One counted refresh of the blanker. Returns true when the blanker is due (the count then
// starts again from 0). Blanker minutes 0 never count and never blank.
bool countBlankerRefresh(int& refreshCount, int blankerMinutes);

}  // namespace box
