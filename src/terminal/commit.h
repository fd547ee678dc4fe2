// The sale commit: the space bar with tickets counted.
//
// The drawer opens, every ticket prints and is journalled as it prints, then the seats and
// attendance of the showing are booked, the terminal totals move on and the ticket numbers are
// written back. The order of the locks is fixed for every station (ticket numbers of the
// feature, then the journal, then seats with attendance), so two stations never wait for each
// other in a circle; the ticket numbers stay locked from before the first ticket to the end.
//
// A sale given up at the printer-fault prompt keeps its printed tickets in the journal and
// books nothing, but the numbers of the tickets already printed are written back as used:
// the next sale must not print them again.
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
