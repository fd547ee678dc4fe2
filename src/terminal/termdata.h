// The terminal's reads and writes of the shared data files, filling the run state.
//
// Each returns the failure of its file operation; the caller chooses the error policy.
// Values that a failed read did not reach keep what they held.
#pragma once

#include <cstdint>

#include "platform/error.h"
#include "terminal/terminal.h"

namespace box {

// data\poleN.dat: item 1, and items 2..`lastItem` when item 1 is "Y" in any case.
Status readPoleInto(TerminalContext& ctx, int lastItem);
// Item 7 of data\poleN.dat alone.
Status readPoleGreetingFlag(TerminalContext& ctx);
// data\vendrN.dat opened and locked for the run; released by releaseTerminalLock.
Status acquireTerminalLock(TerminalContext& ctx);
void releaseTerminalLock(TerminalContext& ctx);
Status readJournalPointerInto(TerminalContext& ctx);
Status readTheatreInto(TerminalContext& ctx);
Status readPrinterInto(TerminalContext& ctx);

Status readLastFeatureInto(TerminalContext& ctx);
Status loadFeatureInto(TerminalContext& ctx);  // title, rating and current showing
Status readCurrentShowingInto(TerminalContext& ctx);
Status readRatingsInto(TerminalContext& ctx);
Status loadScheduleInto(TerminalContext& ctx);

// Seats of the current feature: seatsSold, seatsRemaining and percentSold of the current
// showing. False when the read was skipped under the error policy.
bool refreshSeats(TerminalContext& ctx);

// showtime.dat record 2n - 1 of the current feature, each access tried once.
Status readSharedShowing(TerminalContext& ctx, std::int16_t& showing);
Status writeSharedShowing(TerminalContext& ctx, std::int16_t showing);

// Records 10, 29 and 30 into lastSale, multiSaleOpen and multiSubtotal.
Status readLastSaleInto(TerminalContext& ctx);
// Record 29 alone into multiSaleOpen.
Status readMultiSaleFlag(TerminalContext& ctx);
Status readReturnToFeatures(TerminalContext& ctx, std::int16_t& value);
// The right-arrow key of vendrp1: record 32 flips between 0 and 1; other values stay.
void toggleReturnToFeatures(TerminalContext& ctx);

}  // namespace box
