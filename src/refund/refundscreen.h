// The refund screen.
#pragma once

#include "console/screen.h"
#include "refund/refundstate.h"

namespace box {

// Clears to bright white on cyan and draws the whole screen with the counts as last read
// and every refund quantity shown as 0.
void drawRefundScreen(Screen& screen, const RefundRun& run);

// Rewrites the counts that follow the shared files: the six sold counts, seats sold and
// seats remaining.
void drawRefundCounts(Screen& screen, const RefundRun& run);

// "Choice >" and its empty field at row 23.
void drawChoicePrompt(Screen& screen);

// Puts the cursor at the start of the field being typed.
void placeFieldCursor(Screen& screen, const RefundRun& run);

}  // namespace box
