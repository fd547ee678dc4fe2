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
inline constexpr int kCapacityLimit = 32767;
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

// Checks of values in code page 437: "" for a good value, else the reason
// (`"13:75" is not a time`). A value equal to `stored` passes unless it breaks a file: what
// is already on sale stays acceptable.
std::string checkShowTime(std::string_view time, std::string_view stored = {});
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
// (re-read first, so other slots keep theirs). `written` gets the DOS names written. Stops at the
// first failure.
Status saveFeatureSlot(int feature, const FeatureSlot& before, const FeatureSlot& after,
                       std::vector<std::string>& written);

}  // namespace box
