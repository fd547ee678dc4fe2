// What the owner's editors do to a feature's counters when its program changes: a feature put
// on sale gets its ticket numbers seeded, and a showing taken out of use loses its counts.
#pragma once

#include "platform/error.h"

namespace box {

// The first ticket number of each category of a feature put on sale, as the demo site has.
inline constexpr float kSeedTicketNumber = 1000.0f;

// Feature n's ticket numbers that were never written (0) become kSeedTicketNumber, under the
// ticket-number lock a sale takes (records base .. base + 35, waited for), flushed before the
// lock goes. A number already above 0 stays: numbers never move back. Gives how many records
// were seeded (0: the file is not written).
Result<int> seedTicketNumbers(int feature);

// Seats sold and the six attendance counts of feature n's showing s back to 0, under the locks
// of a booking (seats file, then attendance, waited for). Gives the tickets the showing held.
// Missing files stay missing.
Result<int> clearShowingCounters(int feature, int showing);

}  // namespace box
