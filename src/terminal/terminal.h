// The ticket terminal core shared by vendr1, vendrb1 and vendrp1.
//
// A run keeps everything in one TerminalState, built fresh for each run. The run is the loop
// `step = perform(step)` over the numbered start-up and sale steps; key and timer handlers run
// between two steps and answer where to go on: resume the interrupted work, a named step,
// restart, or end. Restart is in place: runTerminal runs again with a new state, every file
// read again and the terminal lock released and taken again.
//
// The sale commit and the pole display (commitSale, poleGreeting, poleIdleDisplay) are
// declared here for the sale loop and defined in commit.cpp and pole.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/numbering.h"
#include "datafiles/schedule.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "printing/buildtraits.h"
#include "terminal/salestate.h"

namespace box {

class TerminalLock;

// One showing of the current feature, as its schedule line gives it.
using Showing = ShowingSlot;

// Keys a handler can be switched on for. Index by functionKeyNumber for F1..F12.
enum class KeySlot : int {
  F1 = 1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Up,
  Down,
  Left,
  Right,
  Count
};

// A run blanks after one minute until data\QVS.CFG line 24 says otherwise.
inline TheatreConfig theatreBeforeFirstRead() {
  TheatreConfig config;
  config.blankerMinutes = 1;
  return config;
}

struct TerminalState {
  // Command line and settings of the run.
  bool noPrint = false;

  // data\poleN.dat, items 1-7 as read (pole.fitted "Y" exactly: a pole is fitted).
  PoleSettings pole;

  // data\log.dat
  std::string journalName;
  std::string salesDate;  // mm-dd-yyyy

  // data\QVS.CFG. Read again on every screen reset from a fresh TheatreConfig that keeps
  // only the theatre name, ticket header, categoryName and blankerMinutes held before.
  // blankerMinutes 0 = never blank.
  TheatreConfig theatre = theatreBeforeFirstRead();
  // data\admsgN.TXT lines 1-3 as last read by a commit; kept when the file goes missing.
  std::array<std::string, 3> advertLines;

  // data\printerN.dat: printer.name, printer.lineFeeds (5 again before every read),
  // printer.drawerPulse.
  PrinterSettings printer;
  bool printerNameRead = false;  // a printer name was read in this run (step 10 or commit)

  // The feature and its showings.
  std::int16_t currentFeature = 0;
  std::string featureTitle;
  std::string featureRating;
  std::string restrictedFlag;
  std::int16_t currentShowing = 0;
  Schedule showings{};
  std::string showTimeText;

  // Seats of the current showing.
  // The feature's seats as the last sale of this run booked them, for the screen drawn after
  // it; read from the file otherwise.
  std::optional<SeatCounts> bookedSeats;
  std::int16_t seatsSold = 0;
  std::int16_t seatsRemaining = 0;
  std::int16_t percentSold = 0;

  // The sale being entered.
  std::array<std::int16_t, kCategories> ticketCount{};
  std::array<bool, kCategories> categoryDisabled{true, true, true, true, true, true};
  float saleTotal = 0.0f;
  // Where the sale stands (terminal/salestate.h). The counting and sale-in-progress flags are
  // "entering"; the something-to-sell flag is a count above 0.
  SaleState sale = SaleState::Idle;
  std::int16_t firstKeyOfSale = 0;
  bool committedInThisRun = false;
  bool saleTouched = false;  // the last-sale box is no longer redrawn in the sale loop

  // data\stationN.dat
  float lastSale = 0.0f;              // record 10
  bool multiSaleOpen = false;         // record 29 equal to 1
  float multiSubtotal = 0.0f;         // record 30
  std::int16_t returnToFeatures = 0;  // record 32

  // Keys and timer.
  std::array<bool, static_cast<int>(KeySlot::Count)> keyOn{};
  std::int16_t tickCounter = 0;
  std::int16_t idleCounter = 0;
  bool firstTick = true;
  bool featureScreenOpen = false;
  bool seatDisplaySuspended = false;
  bool openedForNoFeature = false;  // feature selection opened because none was chosen

  // Raised by a refused open (70) under the error policies; the opening step tests it.
  bool refused = false;
};

inline int ticketsCounted(const TerminalState& st) {
  int n = 0;
  for (std::int16_t c : st.ticketCount) n += c;
  return n;
}
inline bool saleEntered(const TerminalState& st) { return st.sale == SaleState::Entering; }

// The schedule line of the current showing; none outside 1-7.
inline const Showing* currentShowingOf(const TerminalState& st) {
  if (st.currentShowing < 1 || st.currentShowing > kShowings) return nullptr;
  return &st.showings[static_cast<std::size_t>(st.currentShowing - 1)];
}

enum class Step {
  CommandLine = 1,
  PoleSettings,
  TerminalLock,
  JournalPointer,
  ScreenReset,
  SaleReset,
  FeatureLoad,
  TitleAndShowtimes,
  AfterSaleRefresh,
  KeySetup,
  SaleLoop,
};

enum class Continue {
  Resume,   // go on with the interrupted work (after an error: skip the failed operation)
  AtStep,   // abandon it and go on at `step`
  Restart,  // end the run; a new run starts at step 1
  End,      // end the program
};

struct Continuation {
  Continue how = Continue::Resume;
  Step step = Step::SaleLoop;

  static constexpr Continuation resume() { return {Continue::Resume, Step::SaleLoop}; }
  static constexpr Continuation at(Step s) { return {Continue::AtStep, s}; }
  static constexpr Continuation restart() { return {Continue::Restart, Step::CommandLine}; }
  static constexpr Continuation end() { return {Continue::End, Step::CommandLine}; }
  bool resumes() const { return how == Continue::Resume; }
  friend constexpr bool operator==(const Continuation&, const Continuation&) = default;
};

// Refused: the run could not start (another copy holds the terminal's lock, the lock file
// cannot be opened, the day is not initialised); the program then ends with status 1.
enum class RunEnd { Restart, End, Refused };

// Everything one run works with.
struct TerminalContext {
  TerminalContext(Console& con, const BuildTraits& tr, std::vector<std::string> arguments);
  ~TerminalContext();
  TerminalContext(const TerminalContext&) = delete;
  TerminalContext& operator=(const TerminalContext&) = delete;

  TerminalState state;
  Console& console;
  const BuildTraits& traits;
  const Clock& clock;
  Ticker timer;  // the one-second timer
  // The terminal lock file data\vendrN.dat, locked whole from step 3 to the end of the run.
  std::unique_ptr<TerminalLock> lock;
  // Command-line tail, word by word. Every other file a run opens is owned by the step
  // that uses it and closed with it, whichever way the step is left.
  std::vector<std::string> args;
  // The restart or end an error policy chose deep inside a step (checkTerminal,
  // checkLibrary). The step goes no further than its next question to the cashier and
  // returns it as its continuation; nothing waits for a key once it is set.
  std::optional<Continuation> ending;
  // The run ended at a start-up screen, not by the cashier.
  bool refused = false;

  Screen& screen() { return console.screen(); }
  // `next`, unless the run is ending.
  Continuation proceed(Continuation next) const { return ending ? *ending : next; }
};

// One program of terminal 1: runs until the program ends, restarting in place. Returns the
// exit status of the program.
int runTerminal(TerminalBuild build, int argc, char** argv);

// One run on a given console, from step 1 until it restarts or ends. Tests use it directly.
RunEnd runTerminalOnce(Console& console, const BuildTraits& traits,
                       const std::vector<std::string>& args);

// ---- the sale screen ----
void drawTitleHeader(TerminalContext& ctx);
void drawLastSale(TerminalContext& ctx);
void drawRegisterPanel(TerminalContext& ctx);
void drawPrinterBlock(TerminalContext& ctx);
void drawSeatDisplay(TerminalContext& ctx);
void enableCategoryKeys(TerminalContext& ctx);
void drawPrices(TerminalContext& ctx);
void drawSaleLines(TerminalContext& ctx);
void showSalePrompt(TerminalContext& ctx);
void showPrintingBanner(TerminalContext& ctx);
// The multi-sale line of the last-sale box, drawn by the commit when the new subtotal is not 0.
void drawMultiSaleLine(TerminalContext& ctx);

// ---- keys ----
bool keyOn(const TerminalContext& ctx, KeySlot key);
void setKey(TerminalContext& ctx, KeySlot key, bool on);
void allKeysOff(TerminalContext& ctx);       // F1..F12 and the up and left arrows
void categoryKeysOff(TerminalContext& ctx);  // F1..F6, all six marked not on sale
// F1..F6, F9..F12 and the four arrows; F7 and F8 keep theirs.
void keysOffDuringSale(TerminalContext& ctx);

// ---- the one-second timer ----
void startTimer(TerminalContext& ctx);
void stopTimer(TerminalContext& ctx);
// One tick: seat refresh, blanker, clock line, showtime markers.
Continuation tick(TerminalContext& ctx);
// A key, with the timer's ticks handled while it is awaited. kNoKey when a tick ended the
// wait; `stop` then says where the run goes on.
int waitKeyOrTick(TerminalContext& ctx, Continuation& stop);

// ---- showings ----
void drawShowtimeRow(TerminalContext& ctx);
Continuation advanceShowing(TerminalContext& ctx);
void markStartingShow(TerminalContext& ctx);

// ---- feature selection: ends in a restart, or the end of the program ----
Continuation openFeatureSelection(TerminalContext& ctx);

// ---- clock line ----
void drawClockLine(TerminalContext& ctx);
// The 9-character day name of a date, empty outside 1901..2099.
std::string dayOfWeek(int month, int day, int year);

// ---- status line and message screens ----
void drawStatusLine(TerminalContext& ctx);
// The entered password: 8 characters, blank-padded.
std::string askPassword(TerminalContext& ctx, std::string& storedPassword);
void showSharingViolation(TerminalContext& ctx);
// `reason`, when given, stands on the status line (row 25).
void showNotInitialised(Console& console, std::string_view reason = {});
// `reason` names the file and what is wrong when the refusal is no other station's hold.
void showAlreadyRunning(Console& console, std::string_view reason = {});
// The reason a start-up screen shows for a file it could not open: empty for another
// station's hold (70), else the file and what is wrong with it ("data\VENDR2.DAT is read-only
// or may not be written (77 access denied)", "... its folder data is missing ...").
std::string startupFault(std::string_view dosName, ErrorCode code);

// ---- errors ----
// The terminal's reaction to a failure in one of its steps, the sale commit or the pole.
// Resume means: skip the failed operation and go on.
Continuation handleTerminalError(TerminalContext& ctx, ErrorCode code);
// The reaction inside the screen and data-file operations.
Continuation handleLibraryError(TerminalContext& ctx, ErrorCode code);
// A sale refused before its first ticket printed: the screen of its code (a file the station
// may not write, named; a full disk; any other code by the terminal table), then a restart.
Continuation showSaleRefused(TerminalContext& ctx, ErrorCode code, const std::string& file);
// At start: a sale cut off by a crash is settled, and the cashier told what became of it.
void settleInterruptedSale(TerminalContext& ctx);
// Apply a policy to the outcome of one operation: true when it went well, false when it was
// skipped or ended the run; a reaction that restarts or ends the run is kept in ctx.ending.
bool checkTerminal(TerminalContext& ctx, Status status);
bool checkLibrary(TerminalContext& ctx, Status status);
// Waits `ms` on the console's clock; a key ends the wait early.
void pauseMs(Console& console, std::int64_t ms);

// ---- provided by the selling units ----
// The space bar with tickets counted. Continues at step 9, or restarts.
Continuation commitSale(TerminalContext& ctx);
void poleGreeting(TerminalContext& ctx);
void poleIdleDisplay(TerminalContext& ctx);

}  // namespace box
