// The sale commit: the space bar with tickets counted.
//
// The sale's records come first, then its tickets: the numbers are reserved and written
// back, the journal lines appended, the seats and attendance booked and the terminal totals
// moved on, all flushed under the shared locks in the fixed order (ticket numbers of the
// feature, the journal, seats with attendance), and released before the drawer opens and the
// first ticket prints. So no lock is held across printing or the printer-fault prompt, no
// number is printed twice, and a refusal, an overflow or a full disk stops the sale with
// nothing printed (datafiles/salerecord.h has the order and the recovery of a cut-off sale).
//
// What did not print is not sold: when the printing ends before the last ticket (N at the
// fault prompt, a printer that fails without a question), the tickets not printed are taken
// back at once as one booking on the same path, and the cashier is told which and the money
// to hand back. A printer that cannot be opened is asked about before the sale is booked.
#pragma once

#include <array>
#include <string>

#include "terminal/terminal.h"

namespace box {

// Month abbreviation and day of the ticket date, from the sales date "mm-dd-yyyy". A month
// outside 1-12 gives an empty abbreviation.
struct TicketDate {
  std::string month;
  int day = 0;
};
TicketDate ticketDate(const std::string& salesDate);

// The first three lines of the advertising message of feature n, data\admsgN.TXT, replacing
// `lines` where the file has them; a missing file leaves them all.
void readAdvertLines(int feature, std::array<std::string, 3>& lines);

}  // namespace box
