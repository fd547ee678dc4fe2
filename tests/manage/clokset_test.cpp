// The clock program on the in-memory console with a clock setter double: the real clock is
// never touched.
#include "manage/clokset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/memconsole.h"
#include "datafiles/data_dir.h"
#include "manage/form.h"
#include "reason_text.h"

namespace box {
namespace {

// Stands in for the PC's clock and keeps a record of what it was asked. A call to set() leaves the
// time shown as it was, so tests judge a change by the entries in asked and by the screen, not by
// reading the clock back.
struct FakeSetter final : ClockSetter {
  DateTime shown{2026, 12, 24, 18, 5, 33, 0};
  // Empty lets a change go on to set(); any text here stops it earlier and is shown as the reason.
  std::string refused;
  Status result;
  // Holds the refused attempts too, because set() records the time before it returns result. A
  // count of 1 therefore means one attempt, not one success.
  std::vector<DateTime> asked;
  const Clock* runs = nullptr;  // when set, the time shown goes on with this clock's seconds

  DateTime now() const override {
    DateTime d = shown;
    // Whole seconds only, and none are carried into the minutes: from 18:05:33 a script can
    // advance 26 seconds before the value passes 59.
    if (runs) d.second += static_cast<int>(runs->monotonicMs() / 1000);
    return d;
  }
  std::string zone(const DateTime&) const override { return "CET, UTC+01:00"; }
  std::string refusal() const override { return refused; }
  Status set(const DateTime& local) override {
    asked.push_back(local);
    return result;
  }
};

// Joins the 25 rows with a line end after each, so a text that wraps from one row to the next is
// not found by a search.
std::string screenText(const MemConsole& con) {
  std::string all;
  for (int r = 1; r <= 25; ++r) all += con.rowText(r) + "\n";
  return all;
}
bool shows(const MemConsole& con, std::string_view text) {
  return screenText(con).find(text) != std::string::npos;
}

// The sales date on the second line is the day FakeSetter shows, so typing 12-24-2026 agrees with
// it and 12-25-2026 does not.
constexpr const char* kLog = "data\\JOURNAL\\20261224.JNL\r\n12-24-2026\r\n";

// Tests queue their keys first and then call runClockSet. When the queue runs dry the console
// throws ScriptExhausted, which ends the run with the screen as it stood, ready to be checked.
class ClockSet : public test::DataDir {
 protected:
  // Types a new date (and time when given) and presses F2.
  void typeAndSet(MemConsole& con, const char* date, const char* time = nullptr) {
    // The field starts filled with today's date; without clearing it the typed text would not
    // stand alone.
    con.pushKey(kKeyCtrlY);
    con.pushText(date);
    // Leaving the date field checks it and moves on to the time field.
    con.pushKey(kKeyEnter);
    // With no time given, the time field keeps what the screen put there, 18:05 with the usual
    // double.
    if (time) {
      con.pushKey(kKeyCtrlY);
      con.pushText(time);
    }
    con.pushKey(kKeyF2);
  }
  FakeSetter clock_;
};

TEST_F(ClockSet, ShowsTheDateTimeZoneAndSalesDate) {
  put("data/LOG.DAT", kLog);
  MemConsole con;
  // No key is queued, so the run stops as soon as the first screen waits for input.
  EXPECT_THROW(runClockSet(con, clock_), ScriptExhausted);
  for (const char* text :
       {"12-24-2026", "18:05:33", "CET, UTC+01:00", "Sales date", "F2 sets the PC's clock"})
    EXPECT_TRUE(shows(con, text)) << text << "\n" << screenText(con);
  EXPECT_EQ(con.text(10, 30, 10), "12-24-2026") << "the new date starts as today";
  // The new time is offered without the seconds that the running clock shows.
  EXPECT_EQ(con.text(11, 30, 5), "18:05");
}

TEST_F(ClockSet, ABadDateOrTimeIsRefusedWithItsReason) {
  struct Case {
    const char* date;
    const char* time;  // nullptr: the date is refused as it is left
    const char* reason;
  };
  // The day limit follows the year: 02-30 is told 28 days in 2026 and 29 in 2028, a leap year. A
  // time needs two minute digits, so 7:5 is refused although 7:05 is accepted elsewhere in these
  // tests.
  const Case cases[] = {
      {"13-01-2026", nullptr, "the month is 01 to 12"},
      {"02-30-2026", nullptr, "that month has 28 days"},
      {"02-30-2028", nullptr, "that month has 29 days"},
      {"04-31-2026", nullptr, "that month has 30 days"},
      {"12/25/2026", nullptr, "is not a date: type mm-dd-yyyy"},
      {"12-25-26", nullptr, "is not a date"},
      {"12-25-1979", nullptr, "the year is 1980 to 2099"},
      {"12-25-2026", "24:00", "is not a time: the 24-hour clock"},
      {"12-25-2026", "18:60", "is not a time"},
      {"12-25-2026", "7:5", "is not a time"},
      {"12-25-2026", "7.30", "is not a time"},
  };
  for (const Case& c : cases) {
    // A fresh setter and console for each case, so no key, reason or recorded call carries over
    // from the one before.
    FakeSetter clock;
    MemConsole con;
    typeAndSet(con, c.date, c.time);
    EXPECT_THROW(runClockSet(con, clock), ScriptExhausted) << c.date;
    EXPECT_NE(test::reasonText(con).find(c.reason), std::string::npos)
        << c.date << ": " << test::reasonText(con);
    // A reason on the screen is not enough: F2 was pressed as well, and it must not have reached
    // the setter.
    EXPECT_TRUE(clock.asked.empty()) << c.date;
  }
}

TEST_F(ClockSet, ARefusedChangeIsReportedAndNothingElseIsDone) {
  put("data/LOG.DAT", kLog);
  clock_.refused = "Network time keeps this PC's clock (chronyd is running).";
  MemConsole con;
  typeAndSet(con, "12-25-2026", "09:15");
  // The message box, then the screen again: F10 and "no" to saving leave.
  con.pushKeys({' ', kKeyF10, 'n'});
  // Returns normally here, as F10 and the answer leave the program; a missing key would throw, and
  // a key too many would show in pendingSteps.
  runClockSet(con, clock_);
  EXPECT_EQ(con.pendingSteps(), 0u);
  EXPECT_TRUE(clock_.asked.empty());

  // The second run queues no key to close the message box, so the box is still on the screen when
  // the script ends and its text can be read.
  MemConsole shown;
  typeAndSet(shown, "12-25-2026");
  EXPECT_THROW(runClockSet(shown, clock_), ScriptExhausted);
  EXPECT_TRUE(shows(shown, "The clock was not changed")) << screenText(shown);
  EXPECT_TRUE(shows(shown, "chronyd is running"));
  // The sales date does differ from the date typed, but the clock kept its old date, so the
  // warning would be untrue.
  EXPECT_FALSE(shows(shown, "differs from system date"));
  EXPECT_EQ(get("data/LOG.DAT"), kLog);
}

TEST_F(ClockSet, TheSystemRefusingTheTimeIsReported) {
  // refusal() stays empty, so the program goes as far as set() and the failure comes from there.
  // This is the other path to the same heading.
  clock_.result = ErrorCode::AccessDenied;
  MemConsole con;
  typeAndSet(con, "12-25-2026");
  EXPECT_THROW(runClockSet(con, clock_), ScriptExhausted);
  EXPECT_EQ(clock_.asked.size(), 1u);
  EXPECT_TRUE(shows(con, "The clock was not changed"));
  EXPECT_TRUE(shows(con, "The date and time are as they were."));
}

TEST_F(ClockSet, ANewDateOtherThanTheSalesDateSaysWhatTheTerminalShows) {
  put("data/LOG.DAT", kLog);
  MemConsole con;
  typeAndSet(con, "12-25-2026", "09:15");
  EXPECT_THROW(runClockSet(con, clock_), ScriptExhausted);
  ASSERT_EQ(clock_.asked.size(), 1u);
  // Seconds come out as 0, not the 33 the clock was showing, because the time is typed as hours
  // and minutes only.
  const DateTime& d = clock_.asked[0];
  EXPECT_EQ((std::vector<int>{d.year, d.month, d.day, d.hour, d.minute, d.second}),
            (std::vector<int>{2026, 12, 25, 9, 15, 0}));
  EXPECT_TRUE(shows(con, "Sales Date (12/24/26) differs from system date!")) << screenText(con);
  EXPECT_TRUE(shows(con, "1. Close the Sales Day"));
  EXPECT_TRUE(shows(con, "F5"));
  EXPECT_EQ(get("data/LOG.DAT"), kLog) << "the sales day is the operator's to start";
}

TEST_F(ClockSet, TheSameDateOrNoSalesDayGivesNoWarning) {
  // The first pass has a sales day equal to the typed date, the second has no LOG.DAT at all;
  // neither gives anything to compare as different.
  for (bool started : {true, false}) {
    if (started)
      put("data/LOG.DAT", kLog);
    else
      std::filesystem::remove("data/LOG.DAT");
    FakeSetter clock;
    MemConsole con;
    typeAndSet(con, "12-24-2026", "20:00");
    EXPECT_THROW(runClockSet(con, clock), ScriptExhausted);
    EXPECT_EQ(clock.asked.size(), 1u);
    EXPECT_TRUE(shows(con, "The clock is set")) << started;
    EXPECT_FALSE(shows(con, "differs")) << started;
  }
}

TEST_F(ClockSet, TheClockTicksAndEachMessageGoesBackToTheScreen) {
  MemConsole con;
  // Ties the double to the console's own clock, so the Advance steps in the script move the time
  // shown.
  clock_.runs = &con.clock();
  con.pushAdvance(2000);
  typeAndSet(con, "12-24-2026", "7:05");
  // The space closes the message box and the last second passes on the main screen, which must
  // redraw the time.
  con.pushKeys({' ', MemConsole::Advance{1000}});
  EXPECT_THROW(runClockSet(con, clock_), ScriptExhausted);
  // 33 seconds plus 2 before the keys and 1 after the box makes 36. The hour stays 18 because the
  // double ignores the new time.
  EXPECT_EQ(con.text(4, 30, 8), "18:05:36") << screenText(con);
  ASSERT_EQ(clock_.asked.size(), 1u);
  EXPECT_EQ(clock_.asked[0].hour, 7);
  EXPECT_EQ(clock_.asked[0].minute, 5);
  // Back on the screen after the box, with the time as typed.
  EXPECT_EQ(con.text(11, 30, 5), "7:05 ");
  EXPECT_FALSE(shows(con, "The clock is set"));
}

TEST_F(ClockSet, EscPutsBackTheTimeAfterARefusedOne) {
  MemConsole con;
  // Enter leaves the date as offered and goes to the time field, which is then cleared.
  con.pushKeys({kKeyEnter, kKeyCtrlY});
  con.pushText("7.30");
  // The first key gets 7.30 refused and keeps the cursor in the field; Esc then brings back the
  // offered time.
  con.pushKeys({kKeyEnter, kKeyEsc});
  EXPECT_THROW(runClockSet(con, clock_), ScriptExhausted);
  EXPECT_EQ(con.text(11, 30, 5), "18:05");
  // The reason must go with the refused text, so the whole 80-column row is blank again.
  EXPECT_EQ(con.rowText(kEditorReasonRow), std::string(80, ' '));
  EXPECT_EQ(con.cursorRow(), 11);
}

TEST(ClockSetChecks, DatesAndTimes) {
  EXPECT_TRUE(parseDate("02-29-2028"));
  // 2100 divides by 4 but is a century not divisible by 400, so it has no February 29.
  EXPECT_FALSE(parseDate("02-29-2100"));
  EXPECT_FALSE(parseDate("02-29-2027"));
  // Blanks around the date are passed over, and 1980 is the first year taken.
  EXPECT_TRUE(parseDate(" 01-01-1980 "));
  EXPECT_FALSE(parseDate("1-01-1980"));
  EXPECT_FALSE(parseDate("00-10-2026"));
  EXPECT_FALSE(parseDate("10-00-2026"));
  EXPECT_TRUE(parseTime("00:00"));
  EXPECT_TRUE(parseTime("23:59"));
  for (const char* t : {"7:05", "07:05"}) {
    const std::optional<DateTime> d = parseTime(t);
    ASSERT_TRUE(d) << t;
    // Packs both parts into one number: 7 * 100 + 5 is 705, with or without the leading zero.
    EXPECT_EQ(d->hour * 100 + d->minute, 705) << t;
  }
  EXPECT_FALSE(parseTime("7:5"));
  EXPECT_FALSE(parseTime("123:05"));
  EXPECT_FALSE(parseTime("23-59"));
  EXPECT_FALSE(parseTime(""));
}

}  // namespace
}  // namespace box
