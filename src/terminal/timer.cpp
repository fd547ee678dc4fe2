// The one-second timer: seat refresh, screen blanker, clock line and showtime markers.
#include <array>

#include "datafiles/mask.h"
#include "platform/file.h"
#include "platform/process.h"
#include "terminal/parts.h"
#include "terminal/termdata.h"
#include "terminal/terminal.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

namespace {

// Indexed by month less one; the longest name has 9 letters, which the padding in clockDateField
// relies on.
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
// Seven right-aligned names of 9 characters each, Friday first because a day count divisible by 7
// falls on a Friday in dayOfWeek.
constexpr std::string_view kDays =
    "   Friday Saturday   Sunday   Monday  TuesdayWednesday Thursday ";
// Days of the months before month m, less 28 for each, in a common year.
constexpr std::string_view kMonthOffsets = "000303060811131619212426";

// 16-bit counters of the timer run up to here and start again at 2.
constexpr std::int16_t kCounterTop = 32760;

}  // namespace

// Counts days up to the date and takes the remainder by 7 as an index into kDays. For 1 March
// 2024: 738760 + 505 + 56 + 3 + 1 + 1 = 739326, remainder 0, a Friday. The year limits keep out
// 1900 and 2100, where the plain every-fourth-year leap rule fails. The day itself is not checked.
std::string dayOfWeek(int month, int day, int year) {
  if (year < 1901 || year > 2099 || month < 1 || month > 12) return {};
  auto m = static_cast<std::size_t>(month - 1);
  int t = (kMonthOffsets[2 * m] - '0') * 10 + (kMonthOffsets[2 * m + 1] - '0');
  int leap = (month > 2 && year % 4 == 0) ? 1 : 0;
  long n = 365L * year + (year - 1) / 4 + 28L * (month - 1) + t + leap + day;
  long at = ((n % 7) + 7) % 7;
  return std::string(kDays.substr(static_cast<std::size_t>(at) * 9, 9));
}

// The name and the trailing blanks always add up to 14 characters, so the field's width does not
// depend on the month and a shorter date wipes out a longer one. A month outside 1-12 leaves the
// name empty.
std::string clockDateField(int month, int day, int year) {
  std::string_view name = (month >= 1 && month <= 12) ? kMonths[static_cast<std::size_t>(month - 1)]
                                                      : std::string_view();
  std::string field(name);
  field += formatMask(" ##", static_cast<float>(day));
  field += ",";
  field += plainNumber(static_cast<float>(year));
  field += std::string(14 - name.size(), ' ');
  return field;
}

// Hour 0 becomes 12 am, 12 stays 12 pm and 13 becomes 1 pm. Both suffixes are five characters
// long.
void twelveHour(int hour24, int& hour12, std::string& suffix) {
  if (hour24 == 0) {
    hour12 = 12;
    suffix = "am   ";
  } else if (hour24 < 12) {
    hour12 = hour24;
    suffix = "am   ";
  } else if (hour24 == 12) {
    hour12 = 12;
    suffix = "pm   ";
  } else {
    hour12 = hour24 - 12;
    suffix = "pm   ";
  }
}

// Drops the am/pm suffix: 19 and 5 give "7:05".
std::string startTimeText(int hour, int minute) {
  int h = 0;
  std::string suffix;
  twelveHour(hour, h, suffix);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", h, minute % 100);
  return buf;
}

// Rounds to the nearest minute, a half going to the even one: 30 gives 0, 31 gives 1, 90 and 150
// both give 2. A blanker time of 1 is therefore reached at a count of 31, not 60.
int idleMinutes(int idleSeconds) {
  int q = idleSeconds / 60;
  int twiceRest = (idleSeconds % 60) * 2;
  if (twiceRest > 60 || (twiceRest == 60 && q % 2 == 1)) ++q;
  return q;
}

void drawClockLine(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  DateTime now = ctx.clock.now();
  int hour = 0;
  std::string suffix;
  twelveHour(now.hour, hour, suffix);

  // The date blinks yellow when the clock's date differs from the sales date of the journal.
  int dateFg = mmddyyyy(now) == ctx.state.salesDate ? kBrightWhite : kYellow + kBlink;
  put(s, 1, 1, dateFg, kBrown, "   ");
  put(s, 1, 4, dateFg, kBrown, clockDateField(now.month, now.day, now.year));
  put(s, 1, 70, kBrightWhite, kBrown,
      formatMask("##:## &", {static_cast<float>(hour), static_cast<float>(now.minute),
                             std::string_view(suffix)}));
  // The mask leaves a blank for the tens of a minute below 10; column 73 is that place, so 9:05
  // does not show as "9: 5".
  if (now.minute < 10) put(s, 1, 73, kBrightWhite, kBrown, "0");
  put(s, 1, 28, kBrightWhite, kBrown, " Quorvane Cinema Software       ");
  put(s, 1, 60, kBrightWhite, kBrown, dayOfWeek(now.month, now.day, now.year) + " ");
  putChars(s, 2, 1, kLightGrey, kBlue, ' ', 50);
}

void startTimer(TerminalContext& ctx) {
  if (!ctx.timer.running()) ctx.timer.start();
}

void stopTimer(TerminalContext& ctx) { ctx.timer.stop(); }

namespace {

// The screen blanker: hands the screen to scrnoff1 and comes back through a restart.
Continuation runBlanker(TerminalContext& ctx) {
  if (ctx.state.pole.fitted == "Y") poleIdleDisplay(ctx);
  releaseTerminalLock(ctx);
  ctx.console.suspend();
  (void)runDosCommand("scrnoff1");
  ctx.console.resume();
  ctx.state.idleCounter = 0;
  return Continuation::restart();
}

}  // namespace

// The order matters: an ending raised by the seat display, or the blanker's restart, returns
// before the clock line and markers are drawn.
Continuation tick(TerminalContext& ctx) {
  TerminalState& st = ctx.state;

  if (!st.seatDisplaySuspended && !st.featureScreenOpen) {
    if (st.tickCounter > kCounterTop) st.tickCounter = 2;
    ++st.tickCounter;
    // Counting from 0, the first tick draws no seats and the second does. The counter restarts at
    // 2, not 0, so the refresh then goes on at every tick.
    if (st.tickCounter >= 2) {
      // The timer is halted while the seats are drawn and started again only if it was running
      // before.
      bool wasRunning = ctx.timer.running();
      stopTimer(ctx);
      // One request tells whether a file kept open was replaced meanwhile.
      checkKeptFiles();
      drawSeatDisplay(ctx);
      if (wasRunning) startTimer(ctx);
      if (ctx.ending) return *ctx.ending;
    }
  }

  if (st.theatre.blankerMinutes != 0) {
    if (st.idleCounter > kCounterTop) st.idleCounter = 2;
    ++st.idleCounter;
    if (idleMinutes(st.idleCounter) == st.theatre.blankerMinutes) return runBlanker(ctx);
  }

  drawClockLine(ctx);

  // The first tick of a run leaves the showtime markers alone.
  if (st.firstTick) {
    st.firstTick = false;
  } else if (!st.featureScreenOpen) {
    markStartingShow(ctx);
  }
  return ctx.proceed(Continuation::resume());
}

// A tick that resumes goes back to waiting, so the caller sees only keys and real changes of
// course. `stop` is written only when kNoKey is returned.
int waitKeyOrTick(TerminalContext& ctx, Continuation& stop) {
  for (;;) {
    // Tested before every wait, so an ending already set is returned without waiting for a key.
    if (ctx.ending) {
      stop = *ctx.ending;
      return kNoKey;
    }
    const int key = ctx.timer.waitKey(ctx.console);
    if (key != kNoKey) return key;
    // The wait can end without a key and without a tick being due; it is then simply taken up
    // again.
    if (!ctx.timer.fire()) continue;
    if (Continuation c = tick(ctx); !c.resumes()) {
      stop = c;
      return kNoKey;
    }
  }
}

}  // namespace box
