#include "terminal/commit.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/config.h"
#include "datafiles/station.h"
#include "platform/file.h"
#include "printing/ticket.h"
#include "terminal/drawer.h"
#include "terminal/pole.h"
#include "terminal/printfault.h"
#include "terminal/termdata.h"

namespace box {
namespace {

int twoDigits(const std::string& s, std::size_t at) {
  if (s.size() < at + 2) return 0;
  const char a = s[at], b = s[at + 1];
  const int hi = (a >= '0' && a <= '9') ? a - '0' : (a == ' ' ? 0 : -1);
  if (hi < 0 || b < '0' || b > '9') return 0;
  return hi * 10 + (b - '0');
}

// Where a commit stands when it ends early: what has to be written back on the way out.
struct CommitRun {
  TerminalContext& ctx;
  CommitPrinter printer;
  std::optional<TicketReservation> numbers;
  std::optional<Journal> journal;

  explicit CommitRun(TerminalContext& c) : ctx(c), printer(c.console, c.state.noPrint) {}

  void track(File* f) { ctx.openFiles.push_back(f); }
  void untrack(File* f) { std::erase(ctx.openFiles, f); }

  void closeJournal() {
    if (!journal) return;
    untrack(&journal->file());
    (void)journal->close();
    journal.reset();
  }
  Status writeBackNumbers() {
    if (!numbers) return Status::ok();
    untrack(&numbers->file());
    const Status st = commitTicketNumbers(*numbers);
    numbers.reset();
    return st;
  }

  // The sale is given up: its printed tickets stay in the journal, and their numbers are
  // written back as used so that no two tickets in circulation carry one number. Seats,
  // attendance and totals stay as they were.
  Continuation giveUp(Continuation how) {
    closeJournal();
    (void)writeBackNumbers();
    printer.close();
    return how;
  }
};

}  // namespace

TicketDate ticketDate(const std::string& salesDate) {
  TicketDate d;
  d.month = std::string(monthAbbrev(twoDigits(salesDate, 0)));
  d.day = twoDigits(salesDate, 3);
  return d;
}

void readAdvertLines(int feature, std::array<std::string, 3>& lines) {
  Result<File> f = File::open("data\\ADMSG" + std::to_string(feature) + ".TXT", OpenMode::Input);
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

Continuation commitSale(TerminalContext& ctx) {
  TerminalState& st = ctx.state;

  // 1. Nothing but this commit may run from here on.
  for (KeySlot k : {KeySlot::F8, KeySlot::F9, KeySlot::F10, KeySlot::F11, KeySlot::F12})
    setKey(ctx, k, false);
  st.firstKeyOfSale = 0;
  stopTimer(ctx);
  allKeysOff(ctx);

  // 2.
  if (!st.somethingToSell) return Continuation::at(Step::AfterSaleRefresh);

  // 3.
  float saleAmount = 0.0f;
  st.committedInThisRun = true;
  closeAllFilesExceptLock(ctx);

  // 4. Any trouble with the printer settings only costs the line-feed count.
  (void)readPrinterInto(ctx);
  st.printerNameRead = true;

  CommitRun run(ctx);

  // 5.
  if (!openCashDrawer(run.printer, ctx.console, ctx.traits, st.printer.name,
                      st.printer.drawerPulse))
    st.printer.lineFeeds = 5;

  // 6. The ticket carries the business day, not the calendar day.
  {
    JournalPointer jp{st.journalName, st.salesDate};
    const Status read = readJournalPointer(jp);
    st.journalName = jp.journalName;
    st.salesDate = jp.salesDate;
    if (!read) {
      const Continuation c = handleTerminalError(ctx, read.code());
      if (!c.resumes()) return run.giveUp(c);
    }
  }
  const TicketDate date = ticketDate(st.salesDate);

  // 7., 8.
  showPrintingBanner(ctx);
  if (st.theatre.adMessageOption != "N") readAdvertLines(st.currentFeature, st.advertLines);

  // 9.
  // The show time comes from the current showing itself: a run started on its stored
  // showing has seen no F10.
  int auditorium = 0;
  if (const Showing* sh = currentShowingOf(st)) {
    auditorium = sh->auditorium;
    st.showTimeText = sh->showTime;
  }

  // 10. Held until the numbers are written back: another station printing this feature
  // waits here.
  {
    Result<TicketReservation> r = reserveTicketNumbers(st.currentFeature);
    if (!r) {
      const Continuation c = handleTerminalError(ctx, r.code());
      if (!c.resumes()) return run.giveUp(c);
    } else {
      run.numbers = std::move(*r);
      run.track(&run.numbers->file());
    }
  }

  // 11. Held for the whole printing, so the lines of one sale stay together.
  {
    Result<Journal> j = Journal::open(st.journalName);
    if (!j) {
      const Continuation c = handleTerminalError(ctx, j.code());
      if (!c.resumes()) return run.giveUp(c);
    } else {
      run.journal = std::move(*j);
      run.track(&run.journal->file());
    }
  }

  if (ctx.traits.upcaseOptionsPerCommit) {
    st.theatre.screenNumberOption = prepareOptionLine(st.theatre.screenNumberOption);
    st.theatre.adMessageOption = prepareOptionLine(st.theatre.adMessageOption);
    st.theatre.timeSoldOption = prepareOptionLine(st.theatre.timeSoldOption);
    st.theatre.taxOption = prepareOptionLine(st.theatre.taxOption);
  }

  // 12. One ticket at a time: printed, then journalled.
  TicketInput in;
  in.theatreName = st.theatre.theatreName;
  in.headerLine = st.theatre.ticketHeader;
  in.featureTitle = st.featureTitle;
  in.monthAbbrev = date.month;
  in.day = date.day;
  in.showTimeText = st.showTimeText;
  in.auditorium = auditorium;
  in.restrictedFlag = st.restrictedFlag;
  in.options = {st.theatre.stubOption, st.theatre.screenNumberOption,
                st.theatre.adMessageOption, st.theatre.timeSoldOption, st.theatre.taxOption};
  in.advert = st.advertLines;
  if (ctx.traits.printerItemsDriveTickets) {
    in.printerName = st.printer.name;
    in.lineFeeds = st.printer.lineFeeds;
  }
  std::array<float, kCategories> next{};
  if (run.numbers) next = run.numbers->numbers;

  for (int c = 0; c < kCategories; ++c) {
    for (int i = 0; i < st.ticketCount[c]; ++i) {
      const float number = next[c];
      const DateTime now = ctx.clock.now();
      in.categoryName = st.theatre.categoryName[c];
      in.price = st.theatre.categoryPrice[c];
      in.tax = st.theatre.categoryTax[c];
      in.ticketNumber = number;
      in.timeOfSale = timeOfDayText(now.hour, now.minute, now.second);
      const std::uint64_t takenBefore = run.printer.bytesTaken();
      Pieces pieces = ctx.traits.ticket(in);
      for (std::size_t p = 0; p < pieces.size(); ++p) {
        // The time sold is the time its row goes out, also after the cashier has loaded
        // paper; the rows stay the same, only their clock text moves on.
        const DateTime rowAt = ctx.clock.now();
        if (std::string sold = timeOfDayText(rowAt.hour, rowAt.minute, rowAt.second);
            sold != in.timeOfSale) {
          in.timeOfSale = std::move(sold);
          pieces = ctx.traits.ticket(in);
        }
        if (run.printer.send(pieces[p]) == PieceOutcome::Abandoned) {
          // A ticket the printer took any part of may carry its number on paper.
          if (run.printer.bytesTaken() > takenBefore) next[c] = number + 1.0f;
          if (run.numbers) run.numbers->numbers = next;
          return run.giveUp(Continuation::restart());
        }
      }
      next[c] = number + 1.0f;
      if (run.numbers) run.numbers->numbers = next;
      if (run.journal) {
        const DateTime at = ctx.clock.now();
        const Status w = run.journal->append(formatTicketLine(
            timeOfDayText(at.hour, at.minute, at.second), st.featureTitle, st.showTimeText,
            number, st.theatre.categoryName[c], st.theatre.categoryPrice[c], stationNumber()));
        if (!w) {
          const Continuation k = handleTerminalError(ctx, w.code());
          if (!k.resumes()) return run.giveUp(k);
        }
      }
      saleAmount += st.theatre.categoryPrice[c];
    }
  }

  // 13. A failure of the reset is reported once the sale is booked: the tickets are out.
  run.closeJournal();
  Status resetFailed = Status::ok();
  if (const std::string reset = afterLastTicket(ctx.traits, st.printer.name); !reset.empty()) {
    resetFailed = run.printer.sendPlain(reset);
    if (st.noPrint && (resetFailed.is(ErrorCode::DeviceFault) ||
                       resetFailed.is(ErrorCode::OutOfPaper)))
      resetFailed = Status::ok();
  }
  run.printer.close();

  // 14.
  std::array<std::int16_t, kCategories> counts = st.ticketCount;
  if (st.currentFeature == 0) {
    Result<int> f = readLastFeature();
    if (f) st.currentFeature = static_cast<std::int16_t>(*f);
  }

  // 15.
  if (const Status b = bookSale(st.currentFeature, st.currentShowing, counts); !b) {
    const Continuation k = handleTerminalError(ctx, b.code());
    if (!k.resumes()) return run.giveUp(k);
  }

  // 16.
  st.ticketCount.fill(0);
  st.lastSale = saleAmount;
  {
    const bool wasOpen = st.multiSaleOpen;
    st.multiSaleOpen = false;  // the subtotal line waits for the new subtotal
    drawLastSale(ctx);
    st.multiSaleOpen = wasOpen;
  }
  bool multiOpen = false;
  {
    Result<SaleTotals> t = addSaleToTotals(saleAmount);
    if (t) {
      multiOpen = t->multiSaleOpen;
      st.multiSaleOpen = multiOpen;
      st.multiSubtotal = t->multiSubtotal;
      if (multiOpen && st.multiSubtotal != 0.0f) drawMultiSaleLine(ctx);
    } else {
      const Continuation k = handleTerminalError(ctx, t.code());
      if (!k.resumes()) return run.giveUp(k);
    }
  }

  // 17.
  if (const Status w = run.writeBackNumbers(); !w) {
    const Continuation k = handleTerminalError(ctx, w.code());
    if (!k.resumes()) return k;
  }
  if (!resetFailed) {
    const Continuation k = handleTerminalError(ctx, resetFailed.code());
    if (!k.resumes()) return k;
  }

  // 18.
  ctx.screen().showCursor(false);
  st.counting = false;
  st.saleInProgress = false;
  st.seatDisplaySuspended = false;
  ctx.screen().color(kLightGrey, kBlue);

  // 19.
  if (!multiOpen) {
    if (const Status p = showPoleAfterSale(ctx); !p) {
      const Continuation k = handleTerminalError(ctx, p.code());
      if (!k.resumes()) return k;
    }
  }

  // 20.
  startTimer(ctx);
  (void)probeDescription(st.currentFeature);
  return Continuation::at(Step::AfterSaleRefresh);
}

}  // namespace box
