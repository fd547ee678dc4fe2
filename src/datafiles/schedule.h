// Schedule files DATA\TIMESn.DAT: seven lines, one per showing, nine items each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/numbering.h"
#include "platform/error.h"

namespace box {

inline std::string scheduleFileName(int feature) {
  return "data\\TIMES" + std::to_string(feature) + ".DAT";
}

struct ShowingSlot {
  std::string showTime;  // as read, e.g. "7:30"; empty = not in use
  std::int16_t seatCapacity = 0;
  std::array<char, kCategoryCount> categoryOnSale{};  // first character of items 3-8
  std::int16_t auditorium = 0;
};
using Schedule = std::array<ShowingSlot, kShowingCount>;

// Sets the seven show times to empty text, then reads the 63 items in order. Capacities,
// availability and auditoriums are not cleared first: a short file leaves them as they were.
Status loadSchedule(int feature, Schedule& schedule);

// The seven lines as the editors write them: time in quotes, capacity, six "Y" or "N",
// auditorium. A showing not in use is written as "",0,"N","N","N","N","N","N",0.
std::string scheduleFileBytes(const Schedule& schedule);
// Replaces the file whole (replaceFile): a reader sees the old schedule or the new one.
Status writeSchedule(int feature, const Schedule& schedule);

// After a new schedule: when feature n's current showing (showtime.dat) is no longer in use,
// it goes back to showing 1, so no terminal sells a showing without a time; under the
// whole-file lock of showtime.dat, waited for. `moved` tells whether it was changed. A
// missing showtime.dat stays missing (every feature is then on showing 1).
Status keepCurrentShowingInUse(int feature, const Schedule& schedule, bool& moved);

// A showing is in use when its time is neither empty nor exactly five blanks.
bool showingInUse(std::string_view showTime);
// "Y" or "y" as the first character of the item: the category is on sale.
inline bool categoryAvailable(char onSale) { return onSale == 'Y' || onSale == 'y'; }

}  // namespace box
