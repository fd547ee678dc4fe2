// The terminal's reads and writes of the shared files: the data-file operations, with their
// results moved into the run state.
#include "terminal/termdata.h"

#include <algorithm>
#include <utility>

#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/salerecord.h"
#include "datafiles/schedule.h"
#include "datafiles/termlock.h"
#include "platform/file.h"
#include "terminal/parts.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

Status readPoleInto(TerminalContext& ctx, int lastItem) {
  // Items not read keep the values the run holds.
  return readPoleSettings(ctx.state.pole, lastItem);
}

Status readPoleGreetingFlag(TerminalContext& ctx) {
  // Item 7 is read only behind items 1 to 6; the others are read again as they stand.
  return readPoleInto(ctx, 7);
}

Status acquireTerminalLock(TerminalContext& ctx) {
  Result<TerminalLock> lock = TerminalLock::acquire();
  if (!lock) return lock.status();
  ctx.lock = std::make_unique<TerminalLock>(std::move(*lock));
  // The terminal's own sale note is held beside its lock for the run.
  holdSaleNote(stationNumber());
  return Status::ok();
}

void releaseTerminalLock(TerminalContext& ctx) {
  releaseSaleNote();  // the note goes with the lock: a day start may settle it now
  if (!ctx.lock) return;
  (void)ctx.lock->release();
  ctx.lock.reset();
}

Status readJournalPointerInto(TerminalContext& ctx) {
  JournalPointer pointer;
  Status s = readJournalPointer(pointer);
  if (!s) return s;
  ctx.state.journalName = pointer.journalName;
  ctx.state.salesDate = pointer.salesDate;
  return s;
}

Status readTheatreInto(TerminalContext& ctx) {
  // Only the theatre name, ticket header, category names and blanker minutes carry over
  // what the run held; every other line not read (prices and taxes included) starts fresh.
  TheatreConfig& held = ctx.state.theatre;
  TheatreConfig fresh;
  fresh.theatreName = std::move(held.theatreName);
  fresh.ticketHeader = std::move(held.ticketHeader);
  fresh.categoryName = std::move(held.categoryName);
  fresh.blankerMinutes = held.blankerMinutes;
  held = std::move(fresh);
  return readTheatreConfig(held);
}

Status readPrinterInto(TerminalContext& ctx) {
  // The name and drawer pulse carry over when not read; the line-feed count starts at 5.
  PrinterSettings& printer = ctx.state.printer;
  printer.lineFeeds = PrinterSettings{}.lineFeeds;
  return readPrinterSettings(printer);
}

Status readLastFeatureInto(TerminalContext& ctx) {
  Result<int> feature = readLastFeature();
  if (!feature) return feature.status();
  ctx.state.currentFeature = static_cast<std::int16_t>(std::clamp(*feature, -32768, 32767));
  return Status::ok();
}

Status loadFeatureInto(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  FeatureInfo info;
  std::int16_t showing = st.currentShowing;
  Status s = loadFeature(st.currentFeature, info, showing);
  st.featureTitle = info.title;
  st.featureRating = info.rating;
  st.currentShowing = showing;
  return s;
}

Status readCurrentShowingInto(TerminalContext& ctx) {
  std::int16_t showing = ctx.state.currentShowing;
  Status s = readCurrentShowing(ctx.state.currentFeature, showing);
  ctx.state.currentShowing = showing;
  return s;
}

Status readRatingsInto(TerminalContext& ctx) {
  RatingTable table;
  Status s = readRatings(table);
  applyRestrictedFlag(table, ctx.state.featureRating, ctx.state.restrictedFlag);
  return s;
}

Status loadScheduleInto(TerminalContext& ctx) {
  return loadSchedule(ctx.state.currentFeature, ctx.state.showings);
}

bool refreshSeats(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  SeatCounts sold{};
  if (st.bookedSeats) {
    // Just booked by this terminal: the sale's own figures, read under its locks.
    sold = *st.bookedSeats;
    st.bookedSeats.reset();
  } else if (!checkLibrary(ctx, readSeats(st.currentFeature, sold, false))) {
    return false;
  }
  const Showing* sh = currentShowingOf(st);
  std::int16_t capacity = sh != nullptr ? sh->seatCapacity : 0;
  st.seatsSold = sh != nullptr ? sold[static_cast<std::size_t>(st.currentShowing - 1)] : 0;
  int remaining = seatsRemaining(capacity, st.seatsSold);
  st.seatsRemaining = static_cast<std::int16_t>(std::clamp(remaining, -32768, 32767));
  st.percentSold = percentOfSeats(st.seatsSold, capacity);
  return true;
}

Status readSharedShowing(TerminalContext& ctx, std::int16_t& showing) {
  return readShowingForAdvance(ctx.state.currentFeature, showing);
}

Status writeSharedShowing(TerminalContext& ctx, std::int16_t showing) {
  return writeShowingForAdvance(ctx.state.currentFeature, showing);
}

Status readLastSaleInto(TerminalContext& ctx) {
  TerminalTotals t;
  Status s = readTerminalTotals(t);
  if (!s) return s;
  ctx.state.lastSale = t.lastSale;
  ctx.state.multiSaleOpen = multiSaleOpen(t.multiOpen);
  ctx.state.multiSubtotal = t.multiSubtotal;
  return s;
}

Status readMultiSaleFlag(TerminalContext& ctx) {
  TerminalTotals t;
  Status s = readTerminalTotals(t);
  if (s) ctx.state.multiSaleOpen = multiSaleOpen(t.multiOpen);
  return s;
}

Status readReturnToFeatures(TerminalContext&, std::int16_t& value) {
  TerminalTotals t;
  t.returnToFeatures = value;
  Status s = readTerminalTotals(t);
  if (s) value = t.returnToFeatures;
  return s;
}

void toggleReturnToFeatures(TerminalContext& ctx) {
  TerminalTotals t;
  if (checkTerminal(ctx, readTerminalTotals(t))) {
    std::int16_t v = t.returnToFeatures;
    std::int16_t flipped = v == 1 ? 0 : v == 0 ? 1 : v;
    (void)checkTerminal(ctx, writeReturnToFeatures(flipped));
  }
  ctx.screen().color(kLightGrey, kBlue);
}

}  // namespace box
