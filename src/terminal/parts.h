// The rules behind what the terminal's screens show, apart from the drawing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace box {

// A text of fewer than 20 characters centred in 20 (the odd blank goes behind); a longer
// one unchanged. Blanks around the text are dropped first.
std::string centreIn20(std::string_view text);

// Seats sold as a whole percentage of the capacity, an exact half to the even neighbour.
// A showing without seats (capacity 0 or less) counts as full: 100.
std::int16_t percentOfSeats(std::int16_t sold, std::int16_t capacity);

// Coloured blocks of the seat bar for a percentage: what is still free, 19 for an empty
// house, none from 100 up (or below 0).
int seatBarBlocks(int percentSold);
// Colour of the coloured blocks: light green, yellow from 75, light red above 85.
int seatBarColour(int percentSold);

// Whole minutes of idle seconds as the blanker counts them: idle / 60 rounded to the
// nearest, a half to the even neighbour (31 s is 1 minute, 90 s is 2).
int idleMinutes(int idleSeconds);

// The clock's start-time text: 12-hour hour without leading zero, ":", two-digit minutes.
std::string startTimeText(int hour, int minute);

// The clock line's 24-column date field ("September 21, 2001      ").
std::string clockDateField(int month, int day, int year);
// Hour in 12-hour form and its suffix ("am   " / "pm   ").
void twelveHour(int hour24, int& hour12, std::string& suffix);

// Columns 66-77 of the status line: the free memory in thousands, cut off, ending where
// "k Free" starts at column 72. Below a million bytes this is exactly the "######" byte field
// with its last three places covered ("312k Free" from column 69); a Linux PC has more, and
// its thousands run on to the left instead of overflowing the field.
std::string freeMemoryText(std::int64_t freeBytes);

// The date of a clock reading as mm-dd-yyyy, the form of the sales date.
std::string mmddyyyy(const DateTime& when);

}  // namespace box
