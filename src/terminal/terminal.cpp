// The terminal's run: start-up, screen build and the sale loop as numbered steps, with the
// key handlers between them.
#include "terminal/terminal.h"

#include <cstdio>
#include <stdexcept>

#include "datafiles/config.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/mask.h"
#include "datafiles/salerecord.h"
#include "datafiles/station.h"
#include "datafiles/termlock.h"
#include "platform/device.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"
#include "printing/ticket.h"
#include "terminal/termdata.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

TerminalContext::TerminalContext(Console& con, const BuildTraits& tr,
                                 std::vector<std::string> arguments)
    : console(con),
      traits(tr),
      clock(con.clock()),
      timer(con.clock(), 1000),
      args(std::move(arguments)) {}

TerminalContext::~TerminalContext() = default;

// ---- keys ----

bool keyOn(const TerminalContext& ctx, KeySlot key) {
  return ctx.state.keyOn[static_cast<std::size_t>(key)];
}

void setKey(TerminalContext& ctx, KeySlot key, bool on) {
  ctx.state.keyOn[static_cast<std::size_t>(key)] = on;
}

void allKeysOff(TerminalContext& ctx) {
  for (int k = 1; k <= 12; ++k) setKey(ctx, static_cast<KeySlot>(k), false);
  setKey(ctx, KeySlot::Up, false);
  setKey(ctx, KeySlot::Left, false);
}

void categoryKeysOff(TerminalContext& ctx) {
  for (int c = 1; c <= kCategories; ++c) {
    setKey(ctx, static_cast<KeySlot>(c), false);
    ctx.state.categoryDisabled[static_cast<std::size_t>(c - 1)] = true;
  }
}

void keysOffDuringSale(TerminalContext& ctx) {
  for (int k : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12}) setKey(ctx, static_cast<KeySlot>(k), false);
  for (KeySlot k : {KeySlot::Up, KeySlot::Down, KeySlot::Left, KeySlot::Right})
    setKey(ctx, k, false);
}

namespace {

// Hands the screen to another program of the box office and takes it back.
void runOutside(TerminalContext& ctx, std::string_view program) {
  ctx.console.suspend();
  (void)runDosCommand(program);
  ctx.console.resume();
}

void deleteSystemUp() {
  (void)removeFile(systemUpFileName(stationNumber()));  // a missing file is no error
}

void showWrongPassword(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  s.showCursor(false);
  ctx.console.beep();
  put(s, 21, 20, kBrightWhite + kBlink, kBrown, "   INCORRECT PASSWORD!  ");
  put(s, 21, 44, kYellow, kBrown, "  Press Any Key      ");
  ctx.console.readKey();
}

bool passwordMatches(TerminalContext& ctx) {
  std::string stored;
  std::string entered = askPassword(ctx, stored);
  return upperAscii(entered) == upperAscii(stored);
}

void clearAndEnd(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  s.color(kLightGrey, kBlack);
  s.viewPrint();
  s.clsAll();
}

// F8: leave the terminal, with the password where the build asks for it.
Continuation exitTerminal(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  allKeysOff(ctx);
  if (st.pole.fitted == "Y") poleIdleDisplay(ctx);
  (void)checkTerminal(ctx, saveLastFeatureForExit(st.currentFeature));

  std::string flag;
  (void)checkTerminal(ctx, readExitPasswordOption(flag));
  if (ctx.ending) return *ctx.ending;
  bool guarded = isYesAnyCase(trimBlanksRight(flag));
  if (!guarded && ctx.traits.asksExitPassword) {
    clearAndEnd(ctx);
    return Continuation::end();
  }
  if (guarded) {
    Screen& s = ctx.screen();
    put(s, 23, 12, kDarkGrey, kBlack,
        "IT       [F10] = SHOWTIME     [F12] = MENU       [ 4] = FLAS");
    put(s, 23, 22, kLightGrey, kBlack, "F10");
    put(s, 23, 43, kLightGrey, kBlack, "F12");
    put(s, 23, 62, kLightGrey, kBlack,
        "\x1b"
        "4");
  }
  const bool allowed = !guarded || !ctx.traits.asksExitPassword || passwordMatches(ctx);
  if (ctx.ending) return *ctx.ending;
  if (allowed) {
    (void)checkTerminal(ctx, saveLastFeature(st.currentFeature));
    deleteSystemUp();
    clearAndEnd(ctx);
    return ctx.proceed(Continuation::end());
  }
  showWrongPassword(ctx);
  return Continuation::restart();
}

// F7 with no sale: the refund program, with the password where the build asks for it.
Continuation refunds(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  allKeysOff(ctx);
  (void)checkTerminal(ctx, saveLastFeature(st.currentFeature));
  std::string options, refundsNeedIt;
  (void)checkTerminal(ctx, readExitPasswordOption(options));
  (void)checkTerminal(ctx, readRefundPasswordOption(refundsNeedIt));
  if (ctx.ending) return *ctx.ending;
  if (isYesAnyCase(trimBlanksRight(options)) && isYesAnyCase(trimBlanksRight(refundsNeedIt))) {
    const bool allowed = !ctx.traits.asksRefundPassword || passwordMatches(ctx);
    if (ctx.ending) return *ctx.ending;
    if (!allowed) {
      showWrongPassword(ctx);
      return Continuation::restart();
    }
    (void)checkTerminal(ctx, saveLastFeature(st.currentFeature));
    deleteSystemUp();
  }
  if (ctx.ending) return *ctx.ending;
  releaseSaleNote();  // the refund program books on the same note
  runOutside(ctx, "retka1");
  return Continuation::restart();
}

// F1..F6: one more ticket of category c.
Continuation categoryKey(TerminalContext& ctx, int c) {
  TerminalState& st = ctx.state;
  showSalePrompt(ctx);
  st.saleTouched = true;
  stopTimer(ctx);
  st.sale = SaleState::Entering;  // the counting flag
  if (st.pole.greeting != "N") {
    if (st.firstKeyOfSale < 32767) ++st.firstKeyOfSale;
    if (st.pole.fitted == "Y" && st.firstKeyOfSale == 1) poleGreeting(ctx);
  }
  keysOffDuringSale(ctx);
  setKey(ctx, static_cast<KeySlot>(c), true);
  if (c == 6) setKey(ctx, KeySlot::F8, false);
  auto& count = st.ticketCount[static_cast<std::size_t>(c - 1)];
  // The counts are 16-bit: one more than 32,767 is an overflow, as it always was.
  if (count == 32767) return handleTerminalError(ctx, ErrorCode::Overflow);
  ++count;
  return Continuation::at(Step::SaleLoop);
}

// F7 during a sale: nothing of it is written anywhere. No file is open outside its step, so
// "close all open files except the terminal lock file" has nothing to close.
Continuation cancelSale(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  st.seatDisplaySuspended = false;
  putChars(ctx.screen(), 14, 54, kBlue, kBrown, ' ', 23);
  st.saleTotal = 0.0f;
  st.sale = SaleState::Idle;
  return Continuation::at(Step::SaleReset);
}

// Step 11's wait: the space bar, or a handler's continuation. What a key does is the sale
// state's table; a key switched off does nothing.
Continuation waitForSale(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  for (;;) {
    Continuation stop;
    const int key = waitKeyOrTick(ctx, stop);
    if (key == kNoKey) return stop;
    const int fk = functionKeyNumber(key);
    const bool on = fk != 0 && keyOn(ctx, static_cast<KeySlot>(fk));
    switch (saleKeyAction(st.sale, key)) {
      case SaleKey::Commit:
        for (KeySlot k : {KeySlot::F8, KeySlot::F9, KeySlot::F10, KeySlot::F11, KeySlot::F12})
          setKey(ctx, k, false);
        return commitSale(ctx);
      case SaleKey::ToggleReturn:
        if (ctx.traits.rightArrowToggle && keyOn(ctx, KeySlot::Right)) toggleReturnToFeatures(ctx);
        continue;
      case SaleKey::CountTicket:
        if (on) return categoryKey(ctx, fk);
        continue;
      case SaleKey::Cancel:
        if (on) return cancelSale(ctx);
        continue;
      case SaleKey::Refunds:
        if (on) return refunds(ctx);
        continue;
      case SaleKey::Exit:
        if (on) return exitTerminal(ctx);
        continue;
      case SaleKey::Features:
        if (on) return openFeatureSelection(ctx);
        continue;
      case SaleKey::NextShowing:
        if (on) return advanceShowing(ctx);
        continue;
      default: continue;  // thrown away
    }
  }
}

// The ESC/POS receipt printers are reset at every screen build.
void resetReceiptPrinter(TerminalContext& ctx) {
  const std::string reset = escPosReset(ctx.state.printer.name);
  if (reset.empty()) return;
  Result<Printer> printer = Printer::open();
  Status st = printer ? printer->write(reset) : printer.status();
  (void)checkTerminal(ctx, st);
}

Continuation performStep(TerminalContext& ctx, Step step) {
  TerminalState& st = ctx.state;
  Screen& s = ctx.screen();
  switch (step) {
    case Step::CommandLine: {
      std::string tail;
      for (const std::string& a : ctx.args) tail += (tail.empty() ? "" : " ") + a;
      st.noPrint = upperAscii(trimBlanks(tail)) == "/NOPRINT";
      return Continuation::at(Step::PoleSettings);
    }
    case Step::PoleSettings:
      (void)checkTerminal(ctx, readPoleInto(ctx, 7));
      return Continuation::at(Step::TerminalLock);
    case Step::TerminalLock:
      if (const Status lock = acquireTerminalLock(ctx); !lock) {
        s.cls();
        ctx.console.beep();
        showAlreadyRunning(ctx.console,
                           startupFault(terminalLockFileName(stationNumber()), lock.code()));
        ctx.refused = true;
        return Continuation::end();
      }
      settleInterruptedSale(ctx);
      return Continuation::at(Step::JournalPointer);
    case Step::JournalPointer:
      if (const Status day = readJournalPointerInto(ctx); !day) {
        JournalPointer pointer;
        std::string refused;
        (void)readJournalPointer(pointer, &refused);
        s.cls();
        showNotInitialised(ctx.console, !refused.empty()
                                            ? journalPointerFault(refused)
                                            : startupFault(kJournalPointerFile, day.code()));
        ctx.refused = true;
        return Continuation::end();
      }
      return Continuation::at(Step::ScreenReset);
    case Step::ScreenReset: {
      st.sale = SaleState::Idle;
      s.showCursor(false);
      categoryKeysOff(ctx);
      s.color(kLightGrey, kBlue);
      s.viewPrint();
      s.cls();
      s.viewPrint(1, 24);
      st.idleCounter = 0;
      st.theatre.blankerMinutes = 1;
      drawStatusLine(ctx);
      (void)checkTerminal(ctx, readTheatreInto(ctx));
      st.firstTick = true;
      if (const Continuation c = tick(ctx); !c.resumes()) return c;
      startTimer(ctx);
      return Continuation::at(Step::SaleReset);
    }
    case Step::SaleReset:
      st.lastSale = 0.0f;
      st.multiSubtotal = 0.0f;
      put(s, 19, 67, kBrightWhite, kBlue, formatMask("$ #####.##", 0.0f));
      st.ticketCount = {};
      return Continuation::at(Step::FeatureLoad);
    case Step::FeatureLoad:
      startTimer(ctx);
      st.currentFeature = 0;
      (void)checkTerminal(ctx, readLastFeatureInto(ctx));
      if (ctx.ending) return *ctx.ending;
      if (st.currentFeature < 1 || st.currentFeature > kFeatures) {
        st.currentFeature = 0;
        st.openedForNoFeature = true;
        return openFeatureSelection(ctx);
      }
      (void)checkLibrary(ctx, loadFeatureInto(ctx));
      if (ctx.ending) return *ctx.ending;
      if (trimBlanksRight(st.featureTitle).empty()) {
        st.openedForNoFeature = true;
        return openFeatureSelection(ctx);
      }
      (void)checkLibrary(ctx, readCurrentShowingInto(ctx));
      if (st.currentShowing == 0) st.currentShowing = 1;
      return Continuation::at(Step::TitleAndShowtimes);
    case Step::TitleAndShowtimes:
      (void)checkLibrary(ctx, readRatingsInto(ctx));
      (void)checkLibrary(ctx, loadScheduleInto(ctx));
      drawShowtimeRow(ctx);
      drawTitleHeader(ctx);
      return Continuation::at(Step::AfterSaleRefresh);
    case Step::AfterSaleRefresh: {
      startTimer(ctx);
      (void)checkTerminal(ctx, readPoleInto(ctx, 5));
      (void)checkLibrary(ctx, readLastSaleInto(ctx));
      drawLastSale(ctx);
      if (st.printerNameRead) resetReceiptPrinter(ctx);
      if (ctx.ending) return *ctx.ending;
      if (st.committedInThisRun) {
        std::int16_t back = 0;
        if (checkTerminal(ctx, readReturnToFeatures(ctx, back)) && back == 1) {
          st.committedInThisRun = false;
          return openFeatureSelection(ctx);
        }
      }
      return Continuation::at(Step::KeySetup);
    }
    case Step::KeySetup:
      if (ctx.traits.rightArrowToggle) setKey(ctx, KeySlot::Right, true);
      setKey(ctx, KeySlot::F8, true);
      setKey(ctx, KeySlot::F9, true);
      setKey(ctx, KeySlot::F10, true);
      stopTimer(ctx);
      drawRegisterPanel(ctx);
      (void)checkTerminal(ctx, readPrinterInto(ctx));
      st.printerNameRead = true;
      drawPrinterBlock(ctx);
      (void)checkTerminal(ctx, readPoleGreetingFlag(ctx));
      drawSeatDisplay(ctx);
      if (st.currentShowing == 0) return Continuation::restart();
      enableCategoryKeys(ctx);
      drawPrices(ctx);
      setKey(ctx, KeySlot::F7, true);
      st.saleTouched = false;
      // Keys typed while the run started or the last sale went out are not for this screen;
      // those typed once it shows are.
      ctx.console.flushKeys();
      ctx.console.refresh();
      return Continuation::at(Step::SaleLoop);
    case Step::SaleLoop: {
      for (int c = 1; c <= kCategories; ++c)
        if (!st.categoryDisabled[static_cast<std::size_t>(c - 1)])
          setKey(ctx, static_cast<KeySlot>(c), true);
      (void)checkLibrary(ctx, readLastSaleInto(ctx));
      if (!st.saleTouched) drawLastSale(ctx);
      drawSaleLines(ctx);
      if (saleEntered(st))
        stopTimer(ctx);
      else
        startTimer(ctx);
      return waitForSale(ctx);
    }
  }
  return Continuation::at(Step::SaleLoop);
}

// One step. An error policy that ended the run inside it decides where the run goes,
// whatever the step meant to do next.
Continuation perform(TerminalContext& ctx, Step step) {
  return ctx.proceed(performStep(ctx, step));
}

}  // namespace

RunEnd runTerminalOnce(Console& console, const BuildTraits& traits,
                       const std::vector<std::string>& args) {
  // Every value is read again at a restart: the files kept open are asked about once, and
  // nothing read of them before is taken as it was.
  checkKeptFiles();
  forgetKeptContents();
  TerminalContext ctx(console, traits, args);
  // Whatever the run drew is on the screen before it waits for a lock or a device.
  setBeforeBlockingWait([&console] { console.refresh(); });
  struct Unhook {
    ~Unhook() { setBeforeBlockingWait({}); }
  } unhook;
  RunEnd end = RunEnd::Restart;
  Step step = Step::CommandLine;
  for (;;) {
    const Continuation c = perform(ctx, step);
    if (c.how == Continue::Restart) break;
    if (c.how == Continue::End) {
      end = ctx.refused ? RunEnd::Refused : RunEnd::End;
      break;
    }
    // Resume after a step's own work: its next step is the sale loop's wait again.
    step = c.how == Continue::AtStep ? c.step : Step::SaleLoop;
  }
  releaseTerminalLock(ctx);
  return end;
}

int runTerminal(TerminalBuild build, int argc, char** argv) {
  if (stationRefused(argc > 0 ? argv[0] : "vendr1")) return kStationRefusedStatus;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::unique_ptr<Console> console;
  try {
    console = openTerminalConsole();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "vendr1", e.what());
    return 1;
  }
  const BuildTraits& traits = buildTraits(build);
  // The terminal works on the same few files all day: they stay open between sales.
  keepFilesOpen(true);
  RunEnd end = RunEnd::Restart;
  try {
    while ((end = runTerminalOnce(*console, traits, args)) == RunEnd::Restart) {
    }
  } catch (const std::exception& e) {
    console.reset();  // the terminal is given back before the message
    std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "vendr1", e.what());
    return 1;
  }
  return end == RunEnd::Refused ? 1 : 0;
}

}  // namespace box
