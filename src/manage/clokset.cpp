/*
 * Runs the screen on which the owner sets the PC's date and time, and holds the parsing and
 * checking of what is typed. The field checks and the final conversion use the same parsers, so a
 * text accepted in a field is one that converts. All clock access goes through the ClockSetter
 * passed in, and the system version simply forwards to the platform. After a successful set, the
 * new date is compared with the open sales day, and a warning is shown when they differ.
 */
#include "manage/clokset.h"

#include <cstdio>
#include <vector>

#include "datafiles/journal.h"
#include "manage/form.h"
#include "platform/clockset.h"

namespace box {

namespace {

constexpr int kLowestYear = 1980, kHighestYear = 2099;

// Takes off blanks only; a tab stays and makes the parsers refuse the text.
std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Reads exactly `count` digits and fails when the text ends early. After a failure `value` may
// hold the digits read so far, so it counts only on true.
bool digitsAt(std::string_view s, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year by the 400 rule; 2026 is not, so its February has 28 days.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month indexes the table, so callers must have checked that it is 1 to 12.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string dateText(const DateTime& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
  return buf;
}

std::string timeText(const DateTime& d, bool seconds) {
  char buf[16];
  if (seconds)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.minute, d.second);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d", d.hour, d.minute);
  return buf;
}

// The status line's "(mm/dd/yy)" of a sales date.
std::string shortDate(std::string_view salesDate) {
  // The year's last two digits are at positions 8 and 9: 12-25-2026 becomes 12/25/26. A shorter
  // text has no such positions and is returned as it stands.
  if (salesDate.size() < 10) return std::string(salesDate);
  return std::string(salesDate.substr(0, 2)) + "/" + std::string(salesDate.substr(3, 2)) + "/" +
         std::string(salesDate.substr(8, 2));
}

void put(Screen& s, int row, int col, int fg, std::string_view text) {
  // Columns count from 1 and the text is cut at column 80: from column 30, 51 characters fit.
  putText(s, row, col, fg, kScreenBg, text.substr(0, 80 - col + 1));
}

}  // namespace

DateTime SystemClockSetter::now() const { return systemClock().now(); }
std::string SystemClockSetter::zone(const DateTime& local) const { return localZoneText(local); }
std::string SystemClockSetter::refusal() const { return systemClockRefusal(); }
Status SystemClockSetter::set(const DateTime& local) { return setSystemClock(local); }

std::optional<DateTime> parseDate(std::string_view typed) {
  const std::string v = trimmed(typed);
  DateTime d;
  // The width is fixed, so 1-5-2026 is refused and 01-05-2026 is taken. The length test also makes
  // the two index reads valid.
  if (v.size() != 10 || v[2] != '-' || v[5] != '-') return std::nullopt;
  if (!digitsAt(v, 0, 2, d.month) || !digitsAt(v, 3, 2, d.day) || !digitsAt(v, 6, 4, d.year))
    return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.year < kLowestYear || d.year > kHighestYear)
    return std::nullopt;
  // Comes after the month test because daysInMonth needs a valid month. Only the date fields of
  // the result are filled from the text.
  if (d.day < 1 || d.day > daysInMonth(d.year, d.month)) return std::nullopt;
  return d;
}

std::optional<DateTime> parseTime(std::string_view typed) {
  const std::string v = trimmed(typed);
  DateTime d;
  // 7:05 as the features editor takes it, or 07:05.
  const std::size_t colon = v.find(':');
  // For 7:05 the colon is at 1 and the length 4; for 18:30 they are 2 and 5. 7:5 is too short, and
  // a text without a colon fails the first half.
  if ((colon != 1 && colon != 2) || v.size() != colon + 3) return std::nullopt;
  if (!digitsAt(v, 0, colon, d.hour) || !digitsAt(v, colon + 1, 2, d.minute)) return std::nullopt;
  if (d.hour > 23 || d.minute > 59) return std::nullopt;
  return d;
}

std::string checkDate(std::string_view typed) {
  // An empty answer means the date is good. The rest looks for the most exact reason to give.
  if (parseDate(typed)) return {};
  const std::string v = trimmed(typed);
  DateTime d;
  // Right shape and all digits, so one of the numbers must be out of range; any other text gets
  // the general message at the end.
  if (v.size() == 10 && v[2] == '-' && v[5] == '-' && digitsAt(v, 0, 2, d.month) &&
      digitsAt(v, 3, 2, d.day) && digitsAt(v, 6, 4, d.year)) {
    if (d.month < 1 || d.month > 12) return "\"" + v + "\": the month is 01 to 12";
    if (d.year < kLowestYear || d.year > kHighestYear)
      return "\"" + v + "\": the year is " + std::to_string(kLowestYear) + " to " +
             std::to_string(kHighestYear);
    // Only the day can be wrong by now: 02-30-2026 is told that the month has 28 days.
    return "\"" + v + "\": that month has " + std::to_string(daysInMonth(d.year, d.month)) +
           " days";
  }
  return "\"" + v + "\" is not a date: type mm-dd-yyyy, such as 12-25-2026";
}

std::string checkTime(std::string_view typed) {
  if (parseTime(typed)) return {};
  return "\"" + trimmed(typed) + "\" is not a time: the 24-hour clock, such as 18:30 or 7:05";
}

namespace {

void drawClock(Screen& s, const ClockSetter& clock) {
  const DateTime now = clock.now();
  put(s, 3, 30, kBrightWhite, dateText(now));
  put(s, 4, 30, kBrightWhite, timeText(now, true));
  // The blanks wipe what a longer zone text drawn earlier would leave behind, as the zone can
  // change with the date.
  put(s, 5, 30, kBrightWhite, clock.zone(now) + std::string(20, ' '));
}

}  // namespace

void runClockSet(Console& con, ClockSetter& clock) {
  Screen& s = con.screen();
  // Read once, so both fields start from the same moment even if a minute or midnight passes while
  // the screen is drawn.
  const DateTime now = clock.now();
  drawEditorScreen(s, "Set Date & Time", "F2 Set the clock  F10 Leave");
  put(s, 3, 3, kLabelFg, "System date");
  put(s, 4, 3, kLabelFg, "System time");
  put(s, 5, 3, kLabelFg, "Time zone");
  drawClock(s, clock);

  JournalPointer pointer;
  // A pointer that could not be read in full counts as no sales day, and the date comparison after
  // a set is then skipped.
  const bool initialised = readJournalPointer(pointer).isOk() && !pointer.salesDate.empty();
  put(s, 7, 3, kLabelFg, "Sales date");
  put(s, 7, 30, kBrightWhite, initialised ? pointer.salesDate : "no sales day is started");
  showDetail(s, "The sales date is the one data\\log.dat holds; the day start writes it.");

  Form form(con);
  put(s, 10, 3, kLabelFg, "New date (mm-dd-yyyy)");
  const int date = form.add(textField(10, 30, 10, dateText(now), checkDate,
                                      "The month, day and year, such as 12-25-2026"));
  put(s, 11, 3, kLabelFg, "New time (hh:mm, 24-hour)");
  const int time = form.add(textField(11, 30, 5, timeText(now, false), checkTime,
                                      "Hours 0-23 and minutes, such as 18:30 or 7:05"));
  // Asked at the start so the owner sees the reason before typing; it is asked again on each save,
  // since the answer may have changed by then.
  const std::string refusal = clock.refusal();
  int row = 14;
  for (const std::string& line :
       wrapText(refusal.empty() ? "F2 sets the PC's clock to the new date and time." : refusal, 76))
    put(s, row++, 3, refusal.empty() ? kLightCyan : kYellow, line);
  // The shown clock runs while the owner types.
  form.everyTick(1000, [&] { drawClock(s, clock); });

  // Each message goes back to this screen; F10 (or Esc on nothing changed) leaves.
  for (;;) {
    const FormResult r = form.run();
    if (r.end != FormEnd::Save) return;
    // Saving the untouched fields would put the clock back to the minute at which the screen was
    // opened.
    if (!form.changed()) {
      messageBox(con, "The clock was not changed",
                 {"The date and time typed are the ones shown at the start."});
      continue;
    }
    const std::string why = clock.refusal();
    if (!why.empty()) {
      std::vector<std::string> lines = wrapText(why, 66);
      lines.push_back("The date and time were not changed.");
      messageBox(con, "The clock was not changed", lines);
      continue;
    }
    // Both conversions are used without a test, so they rely on texts that checkDate and checkTime
    // have passed. Each gives half of the result: the date from one, the hour and minute from the
    // other.
    DateTime next = *parseDate(form.text(date));
    const DateTime t = *parseTime(form.text(time));
    next.hour = t.hour;
    next.minute = t.minute;
    // No seconds are typed, so the clock starts at the beginning of the given minute.
    next.second = 0;
    const Status st = clock.set(next);
    if (!st) {
      messageBox(con, "The clock was not changed",
                 {"The system refused the new date and time (" + describe(st.code()) + ").",
                  "The date and time are as they were."});
      continue;
    }
    // Reached only when the clock was really set; after a refusal the typed values still count as
    // unsaved changes.
    form.markSaved();
    drawClock(s, clock);
    const std::string newDate = dateText(next);
    // Compared as text, which works because dateText writes mm-dd-yyyy like the sales date. The
    // sales date is the one read when the screen opened.
    if (!initialised || pointer.salesDate == newDate) {
      messageBox(con, "The clock is set",
                 {"The date is now " + newDate + " and the time " + timeText(next, false) + "."});
      continue;
    }
    messageBox(
        con, "The clock is set: the sales date differs",
        {"The date is now " + newDate + "; the sales day was started on " + pointer.salesDate + ".",
         "The terminal's status line will read, blinking:",
         "  Sales Date (" + shortDate(pointer.salesDate) + ") differs from system date!",
         "and tickets keep the sales date " + pointer.salesDate + ".",
         "To start a new sales day: on the menu choose 3. Utilities Menu,",
         "1. Close the Sales Day, then press F5 to initialize the new day."});
  }
}

}  // namespace box
