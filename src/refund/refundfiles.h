// The refund program's reads of the shared files; a refund is booked on the terminal's
// booking path (refundcommit.h).
//
// Each shared record file is opened, locked as a whole, read, unlocked and closed within one
// call. A refused lock is waited for like a refused open.
#pragma once

#include <array>
#include <string>

#include "platform/error.h"
#include "refund/refundstate.h"

namespace box {

constexpr bool featureInRange(int feature) { return feature >= 1 && feature <= kFeatureCount; }

// Feature, configuration, title, current showing and schedule. Values of files that are
// missing or short stay empty or 0. A feature outside 1-12 reads nothing of a feature.
void readStartValues(RefundRun& run);

// The six sold counts of show s and the seats sold of all seven shows, each file under its
// whole-file lock; then the seats remaining of show s.
void readShowCounts(RefundRun& run);

}  // namespace box
