// The refund screen.
#pragma once

#include <string_view>

#include "console/console.h"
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

// What became of a refund that could not be booked, or of one cut short, on rows 23 and 24 in
// bright white on red (the text goes on over both rows), until a key; the entry loop redraws
// the screen afterwards.
void showRefundFault(Console& console, std::string_view what, std::string_view reason);

// Puts the cursor at the start of the field being typed.
void placeFieldCursor(Screen& screen, const RefundRun& run);

}  // namespace box
