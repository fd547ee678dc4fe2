// The showtime row, the F10 advance to the next showing and the start-time markers.
#include "platform/text.h"
#include "terminal/parts.h"
#include "terminal/termdata.h"
#include "terminal/terminal.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

namespace {

bool inUse(const std::string& time) { return !time.empty() && time != "     "; }

int showingColumn(int s) { return 9 + 10 * (s - 1); }

}  // namespace

void drawShowtimeRow(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  const TerminalState& st = ctx.state;
  for (int i = 1; i <= kShowings; ++i) {
    const std::string& time = st.showings[static_cast<std::size_t>(i - 1)].showTime;
    // A row drawn again (a cancel, F10) keeps nothing of a time that has changed since.
    putChars(s, 6, showingColumn(i), kLightGrey, kBlue, ' ', 5);
    if (!time.empty()) put(s, 6, showingColumn(i), kLightGrey, kBlue, time);
  }
  if (const Showing* current = currentShowingOf(st)) {
    const std::string& time = current->showTime;
    if (time != "     ")
      put(s, 6, showingColumn(st.currentShowing), kBlack, kLightGrey, trimBlanksRight(time));
  }
}

Continuation advanceShowing(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  stopTimer(ctx);
  st.idleCounter = 0;
  categoryKeysOff(ctx);

  // Both accesses of showtime.dat are tried once: a station holding the file makes this one
  // go on from its own showing, or keep the new showing to itself.
  std::int16_t s = st.currentShowing;
  std::int16_t stored = 0;
  if (checkLibrary(ctx, readSharedShowing(ctx, stored))) s = stored;
  if (s == 0) s = 1;

  ++s;
  if (s >= 2 && s <= kShowings && !inUse(st.showings[static_cast<std::size_t>(s - 1)].showTime))
    s = 1;
  if (s > kShowings || s < 1) s = 1;

  (void)checkLibrary(ctx, writeSharedShowing(ctx, s));

  st.currentShowing = s;
  st.showTimeText = st.showings[static_cast<std::size_t>(s - 1)].showTime;
  return Continuation::at(Step::TitleAndShowtimes);
}

void markStartingShow(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  const TerminalState& st = ctx.state;
  DateTime now = ctx.clock.now();
  std::string clockText = startTimeText(now.hour, now.minute);

  bool matched = false;
  for (int i = 1; i <= kShowings; ++i) {
    const std::string& time = st.showings[static_cast<std::size_t>(i - 1)].showTime;
    if (trimBlanks(time) != clockText) continue;
    int base = 10 * (i - 1);
    put(s, 6, 7 + base, kYellow + kBlink, kBlue, ">");
    put(s, 6, (time.size() == 5 ? 15 : 14) + base, kYellow + kBlink, kBlue, "<");
    matched = true;
  }
  if (matched) return;
  for (int i = 1; i <= kShowings; ++i) {
    const std::string& time = st.showings[static_cast<std::size_t>(i - 1)].showTime;
    int base = 10 * (i - 1);
    put(s, 6, 7 + base, kLightGrey, kBlue, " ");
    put(s, 6, (time.size() == 4 ? 14 : 15) + base, kLightGrey, kBlue, " ");
  }
}

}  // namespace box
