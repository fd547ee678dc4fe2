// The refund program's reads and writes of the shared files.
//
// Each shared record file is opened, locked as a whole, read and written, flushed, unlocked
// and closed within one call, and the counts a commit changes are re-read under that lock,
// so a sale made at another station meanwhile is not overwritten. A refused lock is waited
// for like a refused open.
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

// data\refund.dat: adds each quantity to feature n's tally of its category.
Status addRefundTally(int feature, const std::array<int, kCategories>& quantities);

// The attendance of show s: takes each quantity off its category's count.
Status takeBackAttendance(int feature, int show, const std::array<int, kCategories>& quantities);

// The seats sold of show s: takes `quantity` off. The count may go negative.
Status takeBackSeats(int feature, int show, int quantity);

// Record 1 of data\stationN.dat, the money total of the terminal that started the refunds,
// less `amount`. The file is the terminal's own and is used without a lock.
Status lowerTerminalTotal(float amount);

}  // namespace box
