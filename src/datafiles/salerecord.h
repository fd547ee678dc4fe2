// A sale's records written before its first ticket prints, the tickets that did not print
// taken back again, and the terminal's own note of the booking under way, so that a station
// killed or cut off at any point can be put right when it next starts.
//
// One booking moves a showing by a sale (tickets sold) or a take-back (tickets of a booked
// sale that did not print: refund lines, and the refund tally raised). It runs under the
// shared locks in the fixed order: the feature's ticket numbers, the journal, the seats and
// attendance files together, and for a take-back the refund tally last.
//
//   1. the locks, and the terminal totals opened: every refusal (a read-only file, no
//      permission) and every overflow shows here, before anything is written;
//   2. the journal lines made, with the time read now, after every lock wait;
//   3. room made for every record still to be written (a full disk shows here);
//   4. the note (data\SALEN.DAT, N the terminal) written and flushed: "pending";
//   5. the journal lines, one write, flushed;
//   6. the note says "counting"; seats and attendance (a take-back also the refund tally);
//      the note says "seats booked"; they are flushed;
//   7. the terminal totals, flushed;
//   8. commitTicketNumbers, flushed: a take-back gives no number back;
//   9. the locks go; a sale's note says "booked" and only then does it print; a take-back's
//      note is cleared.
//
// A take-back is noted as "due" before it waits for its first lock: a station killed while
// it waits, or before its journal lines went out, books it at its next start.
//
// The note is the terminal's own; no other station reads it. What a start finds in it is
// settled by recoverSale: a pending sale whose journal lines are there is finished (seats,
// totals and numbers brought to what the sale books: a pending one onto the counters as they
// stand, one cut off while counting where each counter is still as before it); one whose lines
// are not there never happened; a take-back is always finished or booked.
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
  // A sale: each category's first ticket number. A take-back: as the order gave them.
  std::array<float, kCategoryCount> firstNumbers{};
  // A sale: its amount, summed ticket by ticket. A take-back: the money given back, tickets
  // times price for each category, as a refund reckons it.
  float amount = 0.0f;
  SaleTotals totals;
};

// Where a booking stopped: its code and, for a file that refused, that file's DOS name.
struct SaleFault {
  ErrorCode code = ErrorCode::Ok;
  std::string file;
};

// Books the order (steps 1-9 above), after settling what the note still holds of an earlier
// booking. A sale of a category not on sale at its showing is refused first (InvalidArgument,
// no file named), as one of a feature or showing outside the numbering. On a failure nothing of a
// sale is written, or, past the journal, the note stays pending and the next start finishes it; a
// take-back stays due until it is booked.
Result<BookedSale> bookSaleRecords(const SaleOrder& order, SaleFault& fault);

// The sale's tickets are all out: the note is cleared.
Status markSalePrinted(int terminal = stationNumber());

// What a start found in the note and did about it.
enum class SaleRecovery {
  None,         // no sale was under way
  Finished,     // booked, and finished now; its tickets were not printed
  NotBooked,    // it stopped before its journal lines: nothing of it was kept
  PrintingCut,  // booked whole, its printing cut short
  TakenBack,    // tickets that had not printed were taken back (`takeBack`, `amount`)
};
struct RecoveredSale {
  SaleRecovery what = SaleRecovery::None;
  int tickets = 0;
  SaleOrder takeBack;   // TakenBack: what was taken back
  float amount = 0.0f;  // TakenBack: the money given back
};

// Settles the note left by a booking under way; a note that cannot be settled now (a file
// still refused) is kept for the next start. A take-back booked here takes the time of its
// journal lines from `clock` (the PC's clock when null).
Result<RecoveredSale> recoverSale(int terminal = stationNumber(), const Clock* clock = nullptr);

}  // namespace box
