/*
 * Reads the site's feature, schedule, rating and lockout files into memory, judges typed values
 * and whole schedules, and writes one slot back where two copies of it differ. Reading carries on
 * past a failing file, so the rest of the program is still filled in. The checks touch no file and
 * answer with an empty string or a sentence for the user. Saving works from a before and an after
 * copy, so a caller has to keep what it read, with the lock flag filled in, until it saves.
 */
#include "manage/program.h"

#include <cctype>

#include "datafiles/counters.h"
#include "datafiles/featuresetup.h"
#include "datafiles/timechanges.h"
#include "platform/dosname.h"
#include "platform/text.h"

namespace box {

namespace {

// Failures that count as an empty file when reading: the file is not there, or it ends early.
bool mild(Status st) { return st.is(ErrorCode::FileNotFound) || st.is(ErrorCode::ReadPastEnd); }

// The first failure that is not mild stays in `kept`; later ones do not displace it, so the order
// of the calls decides which one is reported.
void keepWorst(Status& kept, Status st) {
  if (!st && !mild(st) && kept.isOk()) kept = st;
}

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

}  // namespace

// Leaves `locked` false, because the lock is not in either file read here. A caller that compares
// or saves the slot must set it from the lockout file.
Status readFeatureSlot(int feature, FeatureSlot& slot) {
  // Clearing first keeps values of an earlier feature from surviving when a file is missing.
  slot = FeatureSlot{};
  Status kept;
  keepWorst(kept, readFeatureFile(feature, slot.info));
  keepWorst(kept, loadSchedule(feature, slot.schedule));
  return kept;
}

Status readProgram(WeekProgram& program) {
  program = WeekProgram{};
  Status kept;
  keepWorst(kept, readRatings(program.ratings));
  keepWorst(kept, readLockouts(program.lockedOut));
  for (int n = 1; n <= kFeatureCount; ++n) {
    FeatureSlot& slot = program.features[static_cast<std::size_t>(n - 1)];
    keepWorst(kept, readFeatureSlot(n, slot));
    // Has to follow readFeatureSlot, which resets the whole slot and would wipe a lock set
    // earlier.
    slot.locked = program.lockedOut[static_cast<std::size_t>(n - 1)];
  }
  return kept;
}

int showingsInUse(const Schedule& schedule) {
  int n = 0;
  for (const ShowingSlot& s : schedule) n += showingInUse(s.showTime) ? 1 : 0;
  return n;
}

// Times are compared byte for byte, so "7:30" and " 7:30" count as different showings.
bool sameShowing(const ShowingSlot& x, const ShowingSlot& y) {
  const bool used = showingInUse(x.showTime);
  if (used != showingInUse(y.showTime)) return false;
  if (!used) return true;
  if (x.showTime != y.showTime || x.seatCapacity != y.seatCapacity || x.auditorium != y.auditorium)
    return false;
  // Compares what the characters mean for the sale, not the characters: two different codes that
  // are both available are equal.
  for (std::size_t c = 0; c < x.categoryOnSale.size(); ++c)
    if (categoryAvailable(x.categoryOnSale[c]) != categoryAvailable(y.categoryOnSale[c]))
      return false;
  return true;
}

bool sameSchedule(const Schedule& a, const Schedule& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameShowing(a[i], b[i])) return false;
  return true;
}

std::vector<std::string> slotChanges(const FeatureSlot& before, const FeatureSlot& now) {
  std::vector<std::string> out;
  if (before.info.title != now.info.title) out.emplace_back("the title");
  if (before.info.rating != now.info.rating) out.emplace_back("the rating");
  if (before.info.item2 != now.info.item2) out.emplace_back("the film's details kept for others");
  if (before.locked != now.locked) out.emplace_back("the lockout");
  for (int s = 1; s <= kShowingCount; ++s) {
    const ShowingSlot& a = before.schedule[static_cast<std::size_t>(s - 1)];
    const ShowingSlot& b = now.schedule[static_cast<std::size_t>(s - 1)];
    if (sameShowing(a, b)) continue;
    // A showing that was taken out has no time now, so the earlier time names it: 7:30 removed
    // from slot 2 gives "showtime 2 (7:30)".
    const std::string time(trimBlanks(showingInUse(b.showTime) ? b.showTime : a.showTime));
    out.push_back("showtime " + std::to_string(s) + (time.empty() ? "" : " (" + time + ")"));
  }
  return out;
}

std::string checkItemText(std::string_view text) {
  for (char ch : text) {
    // Without the unsigned cast, characters from 128 up could be negative and be refused as
    // control characters.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"') return quoted(text) + " holds a double quote, which the file cannot keep";
    if (b < 32) return quoted(text) + " holds a control character";
  }
  return {};
}

namespace {

// "H:MM" or "HH:MM" with two-digit minutes: the hour and minute; false when not that form.
bool clockDigits(std::string_view t, int& hour, int& minute) {
  const std::size_t colon = t.find(':');
  // The colon sits at index 1 or 2 with exactly two characters after it: "7:05" has colon 1 and
  // size 4, "12:30" colon 2 and size 5.
  if (colon == std::string_view::npos || colon < 1 || colon > 2 || t.size() != colon + 3)
    return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != colon && (t[i] < '0' || t[i] > '9')) return false;
  // Cannot throw: the loop above left nothing but digits, at most two of them. The hour's range is
  // left to the caller.
  hour = std::stoi(std::string(t.substr(0, colon)));
  minute = std::stoi(std::string(t.substr(colon + 1)));
  return minute <= 59;
}

// The remainder by 12 drops the half of the day, and 0 becomes 12: 18:00 gives "6:00", 0:30 gives
// "12:30".
std::string twelveHour(int hour, int minute) {
  const int h = hour % 12 == 0 ? 12 : hour % 12;
  return std::to_string(h) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute);
}

}  // namespace

std::string checkShowTime(std::string_view time, std::string_view stored) {
  // An empty stored time is no excuse for an empty new one, so that case goes on to the checks.
  if (!stored.empty() && time == stored) return {};
  const std::string bad = quoted(time) + " is not a time";
  int hour = 0, minute = 0;
  if (time.size() <= 5 && clockDigits(time, hour, minute)) {
    // The hours 1 to 12 pass unless the text starts with 0. "07:30" falls to the next test and is
    // answered with 7:30, "18:00" to the one after with 6:00.
    if (time[0] != '0' && hour >= 1 && hour <= 12) return {};
    if (hour >= 1 && hour <= 12)
      return bad + ": no leading zero, as the tickets print it: " + twelveHour(hour, minute);
    if (hour <= 23)
      return bad + ": the 12-hour clock without AM or PM, as the tickets print it: " +
             twelveHour(hour, minute);
  }
  // "6:00 PM", "6:00pm", "6:00 p.m."
  std::string rest(trimBlanksRight(time));
  std::string suffix;
  // Takes letters and dots off the end: "6:00 p.m." leaves "6:00 " and the suffix "p.m.", which
  // becomes the mark "PM" once dots are dropped and letters raised.
  while (!rest.empty() &&
         (rest.back() == '.' || std::isalpha(static_cast<unsigned char>(rest.back())))) {
    suffix.insert(suffix.begin(), rest.back());
    rest.pop_back();
  }
  std::string mark;
  for (char c : suffix)
    if (c != '.') mark += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  rest = std::string(trimBlanksRight(rest));
  // The hour must fit the 12-hour clock here as well, so "18:00 PM" gets the general answer below
  // instead of a suggested time.
  if ((mark == "AM" || mark == "PM" || mark == "A" || mark == "P") &&
      clockDigits(rest, hour, minute) && hour >= 1 && hour <= 12)
    return bad +
           ": no AM or PM, the time alone as the tickets print it: " + twelveHour(hour, minute);
  return bad + ": hour 1-12, a colon, two-digit minutes, such as 7:05 or 12:30";
}

std::string checkCapacity(std::string_view seats, std::string_view stored) {
  // Comes before the limit, so a stored number outside the range can be kept unchanged.
  if (!stored.empty() && seats == stored) return {};
  const std::string v(trimBlanks(seats));
  // Five digits at most keep std::stoi from overflowing; "12000" gets through to the limit and is
  // refused there.
  bool digits = !v.empty() && v.size() <= 5;
  for (char c : v) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoi(v) > kCapacityLimit)
    return quoted(v) + " is not a number of seats from 0 to " + std::to_string(kCapacityLimit) +
           " (the sale screen shows four digits)";
  return {};
}

std::string checkShowingSells(const ShowingSlot& showing) {
  if (!showingInUse(showing.showTime) || showing.seatCapacity != 0) return {};
  for (char c : showing.categoryOnSale)
    if (categoryAvailable(c))
      return "showtime " + std::string(trimBlanks(showing.showTime)) +
             " has 0 seats and categories on sale: give it its seats, or take its categories "
             "off sale";
  return {};
}

std::string checkTitle(std::string_view title, std::string_view stored) {
  // Runs ahead of the other checks, so an unchanged title longer than the limit is still accepted.
  if (title == stored) return {};
  if (std::string r = checkItemText(title); !r.empty()) return r;
  if (title.size() > kTitleLimit)
    return quoted(title) + " is longer than " + std::to_string(kTitleLimit) + " characters";
  return {};
}

std::string checkRating(std::string_view rating, const RatingTable& table,
                        std::string_view stored) {
  if (rating == stored) return {};
  if (std::string r = checkItemText(rating); !r.empty()) return r;
  // The typed rating is folded just for the comparison: "pg " matches a table entry "PG", while
  // the caller's text stays as typed.
  const std::string wanted = upperAscii(trimBlanksRight(rating));
  if (wanted.empty()) return {};
  std::string names;
  for (const std::string& n : table.names) {
    if (n.empty()) continue;
    if (n == wanted) return {};
    // Collects the names passed over, so a refusal can list the choices.
    names += (names.empty() ? "" : ", ") + n;
  }
  if (names.empty()) return quoted(rating) + " is not a rating: the rating table is empty";
  return quoted(rating) + " is not one of " + names;
}

// `gap` is set on a refusal and otherwise left as it was. With showings 1 and 3 in use, firstFree
// becomes 2 and showing 3 triggers the refusal with gap 2.
std::string checkPacked(const Schedule& schedule, int& gap) {
  int firstFree = 0;
  for (int s = 1; s <= kShowingCount; ++s) {
    const bool used = showingInUse(schedule[static_cast<std::size_t>(s - 1)].showTime);
    if (!used && firstFree == 0) firstFree = s;
    if (used && firstFree != 0) {
      gap = firstFree;
      return "showing " + std::to_string(s) + " has a time but showing " +
             std::to_string(firstFree) + " has none: showings in use go from showing 1 up";
    }
  }
  return {};
}

Status saveFeatureSlot(int feature, const FeatureSlot& before, const FeatureSlot& after,
                       std::vector<std::string>& written) {
  // Every schedule change of the editor and of the import is written here.
  const auto schedule = [&]() -> Status {
    // Returning early adds nothing to `written`, so a caller can tell from the list's length
    // whether the slot changed.
    if (sameSchedule(before.schedule, after.schedule)) return Status::ok();
    // The day's earlier times first: tickets already sold under them keep their showing.
    Result<std::string> noted = noteShowTimeChanges(feature, after.schedule);
    if (!noted) return noted.status();
    if (!noted->empty()) written.push_back(*noted);
    if (Status st = writeSchedule(feature, after.schedule); !st) return st;
    written.push_back(scheduleFileName(feature));
    bool moved = false;
    if (Status st = keepCurrentShowingInUse(feature, after.schedule, moved); !st) return st;
    if (moved) written.emplace_back(kShowtimeFile);
    return Status::ok();
  };
  // The two steps are lambdas because their order depends on whether the slot is being emptied.
  const auto title = [&]() -> Status {
    if (before.info.title == after.info.title && before.info.rating == after.info.rating &&
        before.info.item2 == after.info.item2)
      return Status::ok();
    const std::string_view newTitle = trimBlanksRight(after.info.title);
    // Trailing blanks do not make a title new, and an emptied title or a changed rating seeds
    // nothing. Seeding comes before the feature file, so if it fails the new title is not written.
    if (!newTitle.empty() && newTitle != trimBlanksRight(before.info.title)) {
      Result<int> seeded = seedTicketNumbers(feature);
      if (!seeded) return seeded.status();
      if (*seeded > 0) written.emplace_back(kTicketNumberFile);
    }
    if (Status st = writeFeatureFile(feature, after.info); !st) return st;
    written.push_back(featureFileName(feature));
    return Status::ok();
  };
  // A slot being emptied loses its title first, so no terminal sells it without showings.
  const bool emptied = trimBlanksRight(after.info.title).empty();
  // A failure in the first step leaves the second undone, so the order protecting the terminals
  // holds then too.
  if (Status st = emptied ? title() : schedule(); !st) return st;
  if (Status st = emptied ? schedule() : title(); !st) return st;
  if (before.locked != after.locked) {
    std::array<bool, kFeatureCount> locks{};
    // The file holds the flags of all features, so the current ones are read and one is replaced.
    // A missing or short file does not stop the save.
    if (Status st = readLockouts(locks); !st && !mild(st)) return st;
    locks[static_cast<std::size_t>(feature - 1)] = after.locked;
    if (Status st = writeLockouts(locks); !st) return st;
    written.emplace_back(kLockoutFile);
  }
  return Status::ok();
}

}  // namespace box
