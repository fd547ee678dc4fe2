// A sale's records written before its first ticket prints, the tickets that did not print
// taken back again, a refund booked before its form prints, and the terminal's own note of the
// booking under way, so that a station killed or cut off at any point can be put right when it
// next starts.
//
// One booking moves a showing by a sale (tickets sold), a take-back (tickets of a booked sale
// that did not print) or a refund (tickets a customer brings back to the refund program). It
// runs under the shared locks in the fixed order: the feature's ticket numbers, the journal,
// the seats and attendance files together, and for a take-back or refund the refund tally last.
//
//   1. the locks, and the terminal totals opened: every refusal (a read-only file, no
//      permission) and every overflow shows here, before anything is written. A booking of
//      the feature cut off at another terminal (its mark in the ticket-number range) is
//      finished first, so that nothing goes onto counters half written. On a share the
//      journal, seats and attendance locks are asked for side by side, none waiting; one held
//      elsewhere sends the booking back to taking them in order, waiting;
//   2. the journal lines made, with the time read now, after every lock wait;
//   3. room made for every record still to be written (a full disk shows here);
//   4. the note (data\SALEN.DAT, N the terminal) written whole and flushed: "counting", with
//      every counter's value before the booking;
//   5. the booking marked in the feature's ticket-number range, a sale's numbers moved on in
//      the same write, flushed;
//   6. the journal lines, one write, flushed;
//   7. the seats, the attendance, the terminal totals and a take-back's or refund's refund
//      tally, one write each, each flushed (side by side on a share, as each is finished on
//      its own); the journal's lock goes back beside them;
//   8. the mark cleared without a flush, the counters' locks going back beside it, and the
//      ticket-number range given back last;
//   9. the note says "booked", flushed; only then does a sale's ticket or a refund's form
//      print. A take-back's note is cleared.
//
// A take-back is noted as "due" before it waits for its first lock: a station killed while
// it waits, or before its journal lines went out, books it at its next start.
//
// What a start finds in the note is checked before anything of it is applied (recoverSale):
// it must be whole, this terminal's, of the open sales day and its journal (a name inside the
// site), with counts within the counters' limits and journal lines exactly those its items
// make; a booking whose lines are out must still be marked in the ticket-number range, unless
// its note says "counting": the mark goes only once every counter is on the disk, so that
// booking was booked whole and cut off before its note said "booked". A note that fails is
// renamed data\SALEN.BAD (or .B01 ...) for the owner and nothing of it is booked. A pending
// booking whose journal lines are there is finished (each counter still at its value before is
// booked, the totals, the numbers past it); one whose lines are not there never happened; a
// take-back is always finished or booked.
//
// The counters a cut-off booking was writing are looked at only by the first station to hold
// the feature's locks after it: that station (the terminal itself at its start, or another one
// about to book the feature) finds the mark and finishes the booking's shared part, so each
// counter is either still as the note says it was or as the booking leaves it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "datafiles/counters.h"
#include "datafiles/numbering.h"
#include "datafiles/station.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace box {

// The terminal's sale note: "data\SALE" + terminal + ".DAT".
inline std::string saleNoteFileName(int terminal = stationNumber()) {
  return "data\\SALE" + std::to_string(terminal) + ".DAT";
}

// Which way a booking moves the counters.
enum class Movement {
  Sale,      // tickets sold: ticket lines, counters raised, numbers moved on
  TakeBack,  // tickets of a booked sale that did not print: refund lines, counters lowered
  Refund,    // tickets brought back: refund lines, counters lowered, only the money total moved
};

// What one booking books.
struct SaleOrder {
  Movement movement = Movement::Sale;
  int terminal = 1;  // the terminal number: its note, totals and column 79
  int feature = 0;
  int showing = 0;
  CategoryCounts counts{};  // tickets of each category, sold or taken back
  // A sale: the categories on sale at `showing`, from the schedule line the terminal read it
  // with. A sale with tickets of any other category is refused, nothing booked. An order made
  // without a schedule leaves all six open; a take-back gives back what was sold.
  std::array<bool, kCategoryCount> onSale{true, true, true, true, true, true};
  std::array<float, kCategoryCount> prices{};
  std::array<std::string, kCategoryCount> categoryNames;  // as the journal lines carry them
  std::string featureTitle;
  std::string showTimeText;
  std::string journalName;
  std::string salesDate;  // the sales day, mm-dd-yyyy, kept in the note
  // A take-back: each category's first ticket number taken back, for telling the cashier.
  std::array<float, kCategoryCount> firstNumbers{};
  // Gives the journal lines their time once every lock is held; the PC's clock when null.
  const Clock* clock = nullptr;

  int tickets() const;
};

// What the booking gave the order.
struct BookedSale {
  // A sale: each category's first ticket number. A take-back or refund: as the order gave them.
  std::array<float, kCategoryCount> firstNumbers{};
  // A sale: its amount, summed ticket by ticket. A take-back or refund: the money given back,
  // tickets times price for each category.
  float amount = 0.0f;
  SaleTotals totals;
  // The feature's seats sold per showing, as the booking left them.
  SeatCounts seats{};
};

// Where a booking stopped: its code and, for a file that refused, that file's DOS name.
struct SaleFault {
  ErrorCode code = ErrorCode::Ok;
  std::string file;
  // Its journal lines went out: the note keeps the booking and the next start finishes it.
  bool pending = false;
  // An earlier booking's note that was not applied (code BadFile, `file` the note): why, and
  // the name it is kept under (empty when it could not be renamed).
  std::string refused;
  std::string keptAs;
};

// Books the order (steps 1-9 above), after settling what the note still holds of an earlier
// booking, against the sales day the order names. A sale of a category not on sale at its
// showing is refused first (InvalidArgument, no file named), as one of a feature or showing
// outside the numbering. On a failure nothing of the booking is written, or, past the journal,
// the note stays pending (`fault.pending`) and the next start finishes it; a take-back stays due
// until it is booked. An earlier note that fails its checks is kept aside and the booking refused
// (BadFile, `fault.refused`), nothing written.
Result<BookedSale> bookSaleRecords(const SaleOrder& order, SaleFault& fault);

// The sale's tickets (a refund's form) are all out: the note is cleared.
Status markSalePrinted(int terminal = stationNumber());

// A terminal holds its own note open and locked whole for its whole run: its bookings then
// ask the file server nothing for the note but their writes, and a note it left cleared is
// not read again. The note is taken (made when missing) at once and held until
// releaseSaleNote, which the terminal calls before it starts the refund program (that
// program books on the same note) and with the release of its lock file. Another station
// reads the note only to finish a cut-off booking, under the feature's locks, which this
// terminal never needs then.
void holdSaleNote(int terminal);
void releaseSaleNote();

// What a start found in the note and did about it.
enum class SaleRecovery {
  None,         // no booking was under way
  Finished,     // booked, and finished now; its tickets (a refund's form) were not printed
  NotBooked,    // it stopped before its journal lines: nothing of it was kept
  PrintingCut,  // booked whole, its printing cut short
  TakenBack,    // tickets that had not printed were taken back (`takeBack`, `amount`)
  Refused,      // the note failed its checks and was not applied (`reason`, `keptAs`)
};
struct RecoveredSale {
  SaleRecovery what = SaleRecovery::None;
  Movement movement = Movement::Sale;
  int tickets = 0;
  SaleOrder takeBack;   // TakenBack: what was taken back
  float amount = 0.0f;  // TakenBack, and a refund: the money given back
  std::string reason;   // Refused: why the note was not applied
  std::string keptAs;   // Refused: the note's name now; empty when it could not be renamed
};

// Settles the note left by a booking under way, against the sales day data\LOG.DAT opens;
// a note that cannot be settled now (a file still refused, the pointer unreadable) is kept for
// the next start. A take-back booked here takes the time of its journal lines from `clock`
// (the PC's clock when null).
Result<RecoveredSale> recoverSale(int terminal = stationNumber(), const Clock* clock = nullptr);

}  // namespace box
