#include "terminal/commit.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/mask.h"
#include "datafiles/salerecord.h"
#include "datafiles/station.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "platform/text.h"
#include "printing/refundform.h"
#include "printing/ticket.h"
#include "terminal/drawer.h"
#include "terminal/pole.h"
#include "terminal/printfault.h"
#include "terminal/salestate.h"
#include "terminal/termdata.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

namespace {

int twoDigits(const std::string& s, std::size_t at) {
  if (s.size() < at + 2) return 0;
  const char a = s[at], b = s[at + 1];
  const int hi = (a >= '0' && a <= '9') ? a - '0' : (a == ' ' ? 0 : -1);
  if (hi < 0 || b < '0' || b > '9') return 0;
  return hi * 10 + (b - '0');
}

// One commit from the space bar to the last printed byte.
struct CommitRun {
  TerminalContext& ctx;
  CommitPrinter printer;
  TicketDate date;
  int auditorium = 0;
  SaleOrder order;
  BookedSale booked;

  explicit CommitRun(TerminalContext& c) : ctx(c), printer(c.console, c.state.noPrint) {}
};

// What the commit changes of the entered sale before anything is booked, so that a sale
// given up at that point is on the screen again as the cashier left it.
struct EnteredSale {
  std::array<bool, static_cast<int>(KeySlot::Count)> keyOn{};
  std::int16_t firstKeyOfSale = 0;
  bool committedInThisRun = false;
};

EnteredSale enteredSale(const TerminalState& st) {
  return {st.keyOn, st.firstKeyOfSale, st.committedInThisRun};
}

// Back to the entered sale, nothing of it written: its keys and prompt as they were.
Continuation backToEnteredSale(TerminalContext& ctx, const EnteredSale& entered) {
  TerminalState& st = ctx.state;
  ctx.console.flushKeys();
  showSalePrompt(ctx);
  st.keyOn = entered.keyOn;
  st.firstKeyOfSale = entered.firstKeyOfSale;
  st.committedInThisRun = entered.committedInThisRun;
  st.sale = SaleState::Entering;
  return Continuation::at(Step::SaleLoop);
}

// Steps 1-3. False when nothing is counted: the commit ends there.
bool startCommit(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  // 1. Nothing but this commit may run from here on.
  for (KeySlot k : {KeySlot::F8, KeySlot::F9, KeySlot::F10, KeySlot::F11, KeySlot::F12})
    setKey(ctx, k, false);
  st.firstKeyOfSale = 0;
  stopTimer(ctx);
  allKeysOff(ctx);
  // 2.
  if (ticketsCounted(st) == 0) return false;
  // 3. No file stays open outside its step, so there is nothing else to close here.
  st.sale = SaleState::Committing;
  st.committedInThisRun = true;
  return true;
}

// Steps 4, 6-9 and 14: the settings the sale prints with, and the printing banner.
std::optional<Continuation> readCommitSettings(CommitRun& run) {
  TerminalContext& ctx = run.ctx;
  TerminalState& st = ctx.state;
  // 4. Any trouble with the printer settings only costs the line-feed count.
  (void)readPrinterInto(ctx);
  st.printerNameRead = true;

  // 6. The ticket carries the business day, not the calendar day.
  JournalPointer jp{st.journalName, st.salesDate};
  const Status read = readJournalPointer(jp);
  st.journalName = jp.journalName;
  st.salesDate = jp.salesDate;
  if (!read) {
    const Continuation c = handleTerminalError(ctx, read.code());
    if (!c.resumes()) return c;
  }
  run.date = ticketDate(st.salesDate);

  // 7., 8. The banner reaches the screen before anything can wait.
  showPrintingBanner(ctx);
  ctx.console.refresh();
  if (st.theatre.adMessageOption != "N") readAdvertLines(st.currentFeature, st.advertLines);

  // 9. The show time comes from the current showing itself: a run started on its stored
  // showing has seen no F10.
  if (const Showing* sh = currentShowingOf(st)) {
    run.auditorium = sh->auditorium;
    st.showTimeText = sh->showTime;
  }

  // 14.
  if (st.currentFeature == 0) {
    Result<int> f = readLastFeature();
    if (f) st.currentFeature = static_cast<std::int16_t>(*f);
  }
  if (ctx.traits.upcaseOptionsPerCommit) {
    st.theatre.screenNumberOption = prepareOptionLine(st.theatre.screenNumberOption);
    st.theatre.adMessageOption = prepareOptionLine(st.theatre.adMessageOption);
    st.theatre.timeSoldOption = prepareOptionLine(st.theatre.timeSoldOption);
    st.theatre.taxOption = prepareOptionLine(st.theatre.taxOption);
  }
  return std::nullopt;
}

// The booking refused a category the showing does not sell: the cashier is told, and the
// terminal starts afresh on the showing as it now stands.
Continuation showCategoryOffSale(TerminalContext& ctx, std::size_t category) {
  TerminalState& st = ctx.state;
  Screen& s = ctx.screen();
  st.sale = SaleState::Idle;
  ctx.console.flushKeys();
  s.showCursor(false);
  s.color(kBrightWhite, kBlack);
  s.cls();
  put(s, 10, 15, kBrightWhite, kBlack,
      upperAscii(std::string(trimBlanks(st.theatre.categoryName[category]))) +
          " IS NOT ON SALE AT " + std::string(trimBlanks(st.showTimeText)));
  put(s, 12, 15, kBrightWhite, kBlack, "NO TICKET WAS SOLD");
  put(s, 14, 15, kBlack, kLightGrey, " PRESS ANY KEY ");
  readKeyWithCursor(ctx.console);
  return Continuation::restart();
}

// A note of a booking that was not applied: named, with why, until a key. Nothing of it was
// booked; the owner finds it under its new name.
void showNoteRefused(TerminalContext& ctx, const std::string& reason, const std::string& keptAs) {
  Screen& s = ctx.screen();
  s.showCursor(false);
  s.color(kBrightWhite, kBlack);
  s.cls();
  int row = 8;
  put(s, row++, 15, kBrightWhite, kBlack,
      "THE NOTE " + upperAscii(saleNoteFileName()) + " WAS NOT APPLIED:");
  for (const std::string& line : wrapText(upperAscii(reason), 64))
    put(s, row++, 15, kBrightWhite, kBlack, line);
  ++row;
  const std::string kept = keptAs.empty()
                               ? "IT STAYS WHERE IT IS FOR THE OWNER"
                               : "IT IS KEPT AS " + upperAscii(keptAs) + " FOR THE OWNER";
  for (const std::string& line : wrapText("NOTHING OF IT WAS BOOKED. " + kept, 64))
    put(s, row++, 15, kBrightWhite, kBlack, line);
  put(s, row + 1, 15, kBlack, kLightGrey, " PRESS ANY KEY ");
  ctx.console.flushKeys();
  readKeyWithCursor(ctx.console);
}

// Steps 10-17 before any ticket prints: reserveTicketNumbers, the journal lines, bookSale,
// the terminal totals and commitTicketNumbers, each flushed. A refusal, an overflow or a
// full disk stops the sale here with nothing printed.
std::optional<Continuation> bookRecords(CommitRun& run) {
  TerminalContext& ctx = run.ctx;
  TerminalState& st = ctx.state;
  st.sale = SaleState::Booking;
  SaleOrder& order = run.order;
  order.terminal = stationNumber();
  order.feature = st.currentFeature;
  order.showing = st.currentShowing;
  order.counts = st.ticketCount;
  // The keys that were lit came from this schedule line.
  if (const Showing* sh = currentShowingOf(st))
    for (std::size_t c = 0; c < kCategories; ++c)
      order.onSale[c] = categoryAvailable(sh->categoryOnSale[c]);
  order.prices = st.theatre.categoryPrice;
  order.categoryNames = st.theatre.categoryName;
  order.featureTitle = st.featureTitle;
  order.showTimeText = st.showTimeText;
  order.journalName = st.journalName;
  order.salesDate = st.salesDate;
  order.clock = &ctx.clock;
  SaleFault fault;
  Result<BookedSale> booked = bookSaleRecords(order, fault);
  if (booked) {
    run.booked = *booked;
    st.bookedSeats = booked->seats;
    return std::nullopt;
  }
  if (fault.code == ErrorCode::InvalidArgument && fault.file.empty())
    for (std::size_t c = 0; c < kCategories; ++c)
      if (order.counts[c] > 0 && !order.onSale[c]) return showCategoryOffSale(ctx, c);
  if (!fault.refused.empty()) {
    showNoteRefused(ctx, fault.refused, fault.keptAs);
    return Continuation::restart();
  }
  return showSaleRefused(ctx, fault.code, fault.file);
}

// Step 12: one ticket after the other, each as its pieces. A ticket is printed when the
// printer took every byte of it, its stub included. N at the fault prompt, or a printer that
// fails without a question, ends the printing there. Gives the tickets printed, in printing
// order (all of them when the printing went through, and always in no-print mode).
int printTickets(CommitRun& run) {
  TerminalContext& ctx = run.ctx;
  TerminalState& st = ctx.state;
  st.sale = SaleState::Printing;
  TicketInput in;
  in.theatreName = st.theatre.theatreName;
  in.headerLine = st.theatre.ticketHeader;
  in.featureTitle = st.featureTitle;
  in.monthAbbrev = run.date.month;
  in.day = run.date.day;
  in.showTimeText = st.showTimeText;
  in.auditorium = run.auditorium;
  in.restrictedFlag = st.restrictedFlag;
  in.options = {st.theatre.stubOption, st.theatre.screenNumberOption, st.theatre.adMessageOption,
                st.theatre.timeSoldOption, st.theatre.taxOption};
  in.advert = st.advertLines;
  if (ctx.traits.printerItemsDriveTickets) {
    in.printerName = st.printer.name;
    in.lineFeeds = st.printer.lineFeeds;
  }
  int printed = 0;
  for (int c = 0; c < kCategories; ++c) {
    for (int i = 0; i < st.ticketCount[c]; ++i, ++printed) {
      in.categoryName = st.theatre.categoryName[c];
      in.price = st.theatre.categoryPrice[c];
      in.tax = st.theatre.categoryTax[c];
      in.ticketNumber = run.booked.firstNumbers[c] + static_cast<float>(i);
      const DateTime now = ctx.clock.now();
      in.timeOfSale = timeOfDayText(now.hour, now.minute, now.second);
      Pieces pieces = ctx.traits.ticket(in);
      for (std::size_t p = 0; p < pieces.size(); ++p) {
        // The time sold is the time its piece goes out, also after the cashier has loaded
        // paper and answered Y; the pieces stay the same, only their clock text moves on.
        const DateTime at = ctx.clock.now();
        if (std::string sold = timeOfDayText(at.hour, at.minute, at.second);
            sold != in.timeOfSale) {
          in.timeOfSale = std::move(sold);
          pieces = ctx.traits.ticket(in);
        }
        const auto rebuilt = [&] {
          const DateTime later = ctx.clock.now();
          in.timeOfSale = timeOfDayText(later.hour, later.minute, later.second);
          pieces = ctx.traits.ticket(in);
          return pieces[p];
        };
        const PieceOutcome out = run.printer.send(pieces[p], rebuilt);
        if (out == PieceOutcome::Abandoned || out == PieceOutcome::Failed) return printed;
      }
    }
  }
  return printed;
}

// The tickets of the booked sale from the `printed`-th on, in printing order, as a take-back
// in the refund lines' form of this station's printer.
SaleOrder notPrinted(const CommitRun& run, int printed) {
  SaleOrder back = run.order;
  back.movement = Movement::TakeBack;
  int before = 0;
  for (std::size_t c = 0; c < kCategories; ++c) {
    const int sold = run.order.counts[c];
    const int out = std::clamp(printed - before, 0, sold);
    back.counts[c] = static_cast<std::int16_t>(sold - out);
    back.firstNumbers[c] = run.booked.firstNumbers[c] + static_cast<float>(out);
    back.categoryNames[c] =
        refundLineCategoryName(run.ctx.state.printer.name, run.order.categoryNames[c]);
    before += sold;
  }
  return back;
}

std::string wholeNumber(float n) { return std::string(trimBlanks(formatMask("##########", n))); }

// The cashier is told what was taken back and what to hand back, until a key.
void showTakenBack(TerminalContext& ctx, const SaleOrder& back, float amount, bool atStart) {
  Screen& s = ctx.screen();
  s.showCursor(false);
  s.color(kBrightWhite, kBlack);
  s.cls();
  if (atStart) put(s, 8, 15, kBrightWhite, kBlack, "THE LAST SALE WAS CUT SHORT");
  put(s, 10, 15, kBrightWhite, kBlack,
      std::to_string(back.tickets()) + " TICKETS NOT PRINTED WERE TAKEN BACK");
  int row = 11;
  for (std::size_t c = 0; c < kCategories; ++c) {
    const int q = back.counts[c];
    if (q <= 0) continue;
    std::string name(trimBlanks(back.categoryNames[c]));
    name.resize(std::max<std::size_t>(name.size(), 11), ' ');
    std::string numbers = "#" + wholeNumber(back.firstNumbers[c]);
    if (q > 1) numbers += " - #" + wholeNumber(back.firstNumbers[c] + static_cast<float>(q - 1));
    put(s, row++, 15, kBrightWhite, kBlack,
        formatMask("###", static_cast<float>(q)) + " " + name + "  " + numbers);
  }
  put(s, row + 1, 15, kBrightWhite, kBlack,
      "GIVE BACK $ " + std::string(trimBlanks(formatMask("######.##", amount))));
  put(s, row + 3, 15, kBlack, kLightGrey, " PRESS ANY KEY ");
  ctx.console.flushKeys();
  readKeyWithCursor(ctx.console);
}

// The take-back could not be booked now: the note holds it for the next start.
void showTakeBackFailed(TerminalContext& ctx, const SaleOrder& back, const SaleFault& fault) {
  Screen& s = ctx.screen();
  s.showCursor(false);
  s.color(kBrightWhite, kBlack);
  s.cls();
  put(s, 10, 15, kBrightWhite, kBlack,
      std::to_string(back.tickets()) + " TICKETS DID NOT PRINT AND ARE NOT TAKEN BACK YET");
  put(s, 11, 15, kBrightWhite, kBlack,
      upperAscii(fault.file.empty() ? describe(fault.code) : fileFault(fault.file, fault.code)));
  put(s, 12, 15, kBrightWhite, kBlack, "THE TERMINAL TRIES AGAIN WHEN IT STARTS");
  put(s, 14, 15, kBlack, kLightGrey, " PRESS ANY KEY ");
  ctx.console.flushKeys();
  readKeyWithCursor(ctx.console);
}

// What did not print is not sold: those tickets are taken back at once, as one booking, and
// the cashier told. The terminal then starts afresh.
Continuation takeBackNotPrinted(CommitRun& run, int printed) {
  TerminalContext& ctx = run.ctx;
  run.printer.close();
  ctx.state.sale = SaleState::Booking;
  const SaleOrder back = notPrinted(run, printed);
  SaleFault fault;
  Result<BookedSale> booked = bookSaleRecords(back, fault);
  ctx.state.sale = SaleState::Idle;
  if (booked)
    showTakenBack(ctx, back, booked->amount, false);
  else
    showTakeBackFailed(ctx, back, fault);
  return Continuation::restart();
}

// Step 16 on the screen: the booked amount as the last sale, and the multi-sale subtotal.
void showBookedSale(CommitRun& run) {
  TerminalContext& ctx = run.ctx;
  TerminalState& st = ctx.state;
  st.ticketCount.fill(0);
  st.lastSale = run.booked.amount;
  st.multiSaleOpen = false;  // the subtotal line waits for the new subtotal
  drawLastSale(ctx);
  st.multiSaleOpen = run.booked.totals.multiSaleOpen;
  st.multiSubtotal = run.booked.totals.multiSubtotal;
  if (st.multiSaleOpen && st.multiSubtotal != 0.0f) drawMultiSaleLine(ctx);
}

// Steps 18-20, and keys typed while the sale was committed are thrown away.
Continuation finishCommit(CommitRun& run) {
  TerminalContext& ctx = run.ctx;
  TerminalState& st = ctx.state;
  // 18.
  ctx.screen().showCursor(false);
  st.sale = SaleState::Idle;
  st.seatDisplaySuspended = false;
  ctx.screen().color(kLightGrey, kBlue);
  // 19.
  if (!st.multiSaleOpen) {
    if (const Status p = showPoleAfterSale(ctx); !p) {
      const Continuation k = handleTerminalError(ctx, p.code());
      if (!k.resumes()) return k;
    }
  }
  // 20.
  ctx.console.flushKeys();
  startTimer(ctx);
  (void)probeDescription(st.currentFeature);
  return Continuation::at(Step::AfterSaleRefresh);
}

}  // namespace

TicketDate ticketDate(const std::string& salesDate) {
  TicketDate d;
  d.month = std::string(monthAbbrev(twoDigits(salesDate, 0)));
  d.day = twoDigits(salesDate, 3);
  return d;
}

void readAdvertLines(int feature, std::array<std::string, 3>& lines) {
  const std::string name = "data\\ADMSG" + std::to_string(feature) + ".TXT";
  // The message is a few lines: read once while its folder is unchanged.
  if (Result<std::string> kept = readWholeKept(name, 32768, KeptRead::Folder); kept) {
    applyAdvertLines(lines, *kept);
    return;
  } else if (kept.code() != ErrorCode::RecordOverflow) {
    return;
  }
  Result<File> f = File::open(name, OpenMode::Input);
  if (!f) return;
  // Only three lines are printed and a line is cut at 32 KiB, so a huge file is not read on.
  std::string bytes;
  std::uint8_t buf[4096];
  for (;;) {
    Result<std::size_t> n = f->read(buf);
    if (!n || *n == 0) break;
    bytes.append(reinterpret_cast<const char*>(buf), *n);
    if (bytes.size() > 3 * 32768) break;
  }
  (void)f->close();
  applyAdvertLines(lines, bytes);
}

void settleInterruptedSale(TerminalContext& ctx) {
  Result<RecoveredSale> r = recoverSale(stationNumber(), &ctx.clock);
  if (!r) {
    // Settled by the next start or the next sale, which refuses to go on until it is.
    (void)showSaleRefused(ctx, r.code(), saleNoteFileName());
    return;
  }
  const bool refund = r->movement == Movement::Refund;
  std::string what;
  std::string then;  // what the cashier does about it
  switch (r->what) {
    case SaleRecovery::None: return;
    case SaleRecovery::TakenBack: showTakenBack(ctx, r->takeBack, r->amount, true); return;
    case SaleRecovery::Refused: showNoteRefused(ctx, r->reason, r->keptAs); return;
    case SaleRecovery::Finished:
      what = refund ? "IT IS BOOKED; ITS FORM WAS NOT PRINTED"
                    : "ITS TICKETS ARE BOOKED BUT WERE NOT PRINTED";
      break;
    case SaleRecovery::NotBooked: what = "NOTHING OF IT WAS BOOKED OR PRINTED"; break;
    case SaleRecovery::PrintingCut:
      what = refund ? "IT IS BOOKED; ITS FORM MAY NOT HAVE PRINTED"
                    : "ITS TICKETS ARE BOOKED; NOT ALL MAY HAVE PRINTED";
      break;
  }
  if (r->what != SaleRecovery::NotBooked)
    then = refund ? "THE CUSTOMER GETS $ " +
                        std::string(trimBlanks(formatMask("######.##", r->amount))) + " BACK"
                  // some tickets may be with no one: the cashier can take them back
                  : "TAKE BACK WITH F7 EVERY TICKET NOT HANDED OUT";
  Screen& s = ctx.screen();
  s.color(kBrightWhite, kBlack);
  s.cls();
  put(s, 10, 15, kBrightWhite, kBlack,
      std::string(refund ? "THE LAST REFUND (" : "THE LAST SALE (") + std::to_string(r->tickets) +
          " TICKETS) WAS CUT SHORT");
  put(s, 11, 15, kBrightWhite, kBlack, what);
  if (!then.empty()) put(s, 12, 15, kBrightWhite, kBlack, then);
  put(s, 14, 15, kBlack, kLightGrey, " PRESS ANY KEY ");
  ctx.console.flushKeys();
  readKeyWithCursor(ctx.console);
}

Continuation commitSale(TerminalContext& ctx) {
  const EnteredSale entered = enteredSale(ctx.state);
  if (!startCommit(ctx)) return Continuation::at(Step::AfterSaleRefresh);
  CommitRun run(ctx);
  if (std::optional<Continuation> stop = readCommitSettings(run)) return *stop;
  // A printer that cannot be opened is asked about before anything is booked.
  if (!run.printer.openForSale()) return backToEnteredSale(ctx, entered);
  if (std::optional<Continuation> stop = bookRecords(run)) return *stop;

  // 5. The drawer opens once the sale is booked.
  if (!openCashDrawer(run.printer, ctx.console, ctx.traits, ctx.state.printer.name,
                      ctx.state.printer.drawerPulse))
    ctx.state.printer.lineFeeds = 5;

  const int printed = printTickets(run);
  if (printed < run.order.tickets()) return takeBackNotPrinted(run, printed);
  // The tickets are out: nothing is left for the next start.
  const Status noted = markSalePrinted();

  // 13. A failure of the reset is reported once the sale is shown: the tickets are out.
  Status resetFailed = Status::ok();
  if (const std::string reset = afterLastTicket(ctx.traits, ctx.state.printer.name);
      !reset.empty()) {
    resetFailed = run.printer.sendPlain(reset);
    if (ctx.state.noPrint &&
        (resetFailed.is(ErrorCode::DeviceFault) || resetFailed.is(ErrorCode::OutOfPaper)))
      resetFailed = Status::ok();
  }
  run.printer.close();

  showBookedSale(run);
  for (const Status failed : {noted, resetFailed}) {
    if (failed) continue;
    ctx.state.sale = SaleState::Idle;
    const Continuation k = handleTerminalError(ctx, failed.code());
    if (!k.resumes()) return k;
  }
  return finishCommit(run);
}

}  // namespace box
