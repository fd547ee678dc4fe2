// The week's program as the features editor holds it: twelve feature slots with their titles,
// ratings, lockouts and schedules, read from the site's files and written back to them, and
// the checks every typed or imported value passes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/feature.h"
#include "datafiles/numbering.h"
#include "datafiles/schedule.h"
#include "platform/error.h"

namespace box {

// A new title may be this long: the sale screen centres the title in 20 columns and the pole
// display shows 20 characters. (Boca stubs print the first 11, receipt refund forms 16.)
inline constexpr std::size_t kTitleLimit = 20;
inline constexpr std::size_t kRatingLimit = 10;
// The sale screen shows seats sold and remaining in four digits ("####").
inline constexpr int kCapacityLimit = 9999;
inline constexpr int kAuditoriumLimit = 99;

struct FeatureSlot {
  FeatureInfo info;
  bool locked = false;
  Schedule schedule{};
};

struct WeekProgram {
  std::array<FeatureSlot, kFeatureCount> features;
  RatingTable ratings;
  std::array<bool, kFeatureCount> lockedOut{};
};

// Reads every feature, schedule, the lockout and the rating tables; a missing file is an
// empty slot or table. Gives the worst failure other than a missing or short file.
Status readProgram(WeekProgram& program);
Status readFeatureSlot(int feature, FeatureSlot& slot);

// The number of showings in use and the first and last time ("1:00", "10:45").
int showingsInUse(const Schedule& schedule);

// Whether two schedules sell the same: showings in use with the same time, capacity,
// categories on sale and auditorium; showings not in use are equal whatever they hold.
bool sameSchedule(const Schedule& a, const Schedule& b);
bool sameShowing(const ShowingSlot& a, const ShowingSlot& b);

// What differs between two readings of a slot, in the owner's words: "the title", "the
// rating", "the lockout", "showtime 2 (7:30)", ...; empty when they are the same.
std::vector<std::string> slotChanges(const FeatureSlot& before, const FeatureSlot& now);

// Checks of values in code page 437: "" for a good value, else the reason
// (`"13:75" is not a time`). A value equal to `stored` passes unless it breaks a file: what
// is already on sale stays acceptable.
// A refused time says the form the terminals want, with the time meant where it can tell
// (18:00 and 6:00 PM are 6:00, 07:30 is 7:30).
std::string checkShowTime(std::string_view time, std::string_view stored = {});
// Seats: a whole number 0 to kCapacityLimit, or the stored value.
std::string checkCapacity(std::string_view seats, std::string_view stored = {});
// A showing in use with 0 seats sells nothing: the terminal would say SOLD OUT and sell
// all the same. "" when it has seats or no category on sale.
std::string checkShowingSells(const ShowingSlot& showing);
std::string checkTitle(std::string_view title, std::string_view stored = {});
// A rating: empty, one of the table's names (compared trimmed and in upper case, as the
// terminal matches it), or the stored one.
std::string checkRating(std::string_view rating, const RatingTable& table,
                        std::string_view stored = {});
// A text item of a file: no double quote, no control character.
std::string checkItemText(std::string_view text);
// Showings in use go from showing 1 up: "" or the reason; `gap` is the first showing not
// in use that has one in use after it (1-7).
std::string checkPacked(const Schedule& schedule, int& gap);

// The files of feature n that differ between `before` and `after` are written: the schedule
// first and the feature file after it, so a terminal never finds a new title without its
// showings (the title first when the slot is emptied); then lockout.dat when the lock changed
// (re-read first, so other slots keep theirs). A slot given a new title is a feature put on
// sale: before anything else its ticket numbers never used are seeded (seedTicketNumbers),
// so its first ticket is not number 0. `written` gets the DOS names written. Stops at the
// first failure. The editor and the import both save through here.
Status saveFeatureSlot(int feature, const FeatureSlot& before, const FeatureSlot& after,
                       std::vector<std::string>& written);

}  // namespace box
