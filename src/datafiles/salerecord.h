// A sale's records written before its first ticket prints, and the terminal's own note of the
// sale under way, so that a station killed or cut off at any point of a sale can be put
// right when it next starts.
//
// Order of one booking, all under the shared locks in the fixed order (the feature's ticket
// numbers, the journal, the seats and attendance files together):
//
//   1. reserveTicketNumbers, the journal opened, the seats and attendance files held, the
//      terminal totals opened: every refusal (a read-only file, no permission) and every
//      overflow shows here, before anything is written;
//   2. room made for every record still to be written (a full disk shows here);
//   3. the sale note (data\SALEN.DAT, N the terminal) written and flushed: "pending";
//   4. the journal lines, one write, flushed;
//   5. bookSale's seven records, flushed; the note says "seats booked";
//   6. the terminal totals, flushed;
//   7. commitTicketNumbers, flushed;
//   8. the note says "booked"; the locks go; only then does the sale print.
//
// The note is the terminal's own; no other station reads it. What a start finds in it is settled by
// recoverSale: a pending sale whose journal lines are there is finished (seats, totals and
// numbers brought to what the sale books); one whose lines are not there never happened.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "datafiles/counters.h"
#include "datafiles/numbering.h"
#include "datafiles/station.h"
#include "platform/error.h"

namespace box {

// The terminal's sale note: "data\SALE" + terminal + ".DAT".
inline std::string saleNoteFileName(int terminal = stationNumber()) {
  return "data\\SALE" + std::to_string(terminal) + ".DAT";
}

// What a sale books.
struct SaleOrder {
  int terminal = 1;  // the terminal number: its note, totals and column 79
  int feature = 0;
  int showing = 0;
  CategoryCounts counts{};
  std::array<float, kCategoryCount> prices{};
  std::array<std::string, kCategoryCount> categoryNames;
  std::string featureTitle;
  std::string showTimeText;
  std::string journalName;
  std::string time;  // hh:mm:ss written on the journal lines

  int tickets() const;
};

// What the booking gave the sale.
struct BookedSale {
  std::array<float, kCategoryCount> firstNumbers{};  // each category's first ticket number
  float amount = 0.0f;                               // summed ticket by ticket
  SaleTotals totals;
};

// Where a booking stopped: its code and, for a file that refused, that file's DOS name.
struct SaleFault {
  ErrorCode code = ErrorCode::Ok;
  std::string file;
};

// Books the whole sale (steps 1-8 above). On a failure nothing of the sale is written, or,
// past the journal, the note stays pending and the next start finishes it.
Result<BookedSale> bookSaleRecords(const SaleOrder& order, SaleFault& fault);

// The sale's tickets are out: the note is cleared.
Status markSalePrinted(int terminal = stationNumber());

// What a start found in the note and did about it.
enum class SaleRecovery {
  None,         // no sale was under way
  Finished,     // booked, and finished now; its tickets were not printed
  NotBooked,    // it stopped before its journal lines: nothing of it was kept
  PrintingCut,  // booked whole, its printing cut short
};
struct RecoveredSale {
  SaleRecovery what = SaleRecovery::None;
  int tickets = 0;
};

// Settles the note left by a sale under way; a note that cannot be settled now (a file
// still refused) is kept for the next start.
Result<RecoveredSale> recoverSale(int terminal = stationNumber());

}  // namespace box
