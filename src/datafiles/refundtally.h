// data\refund.dat: tickets refunded so far per feature and category, one 16-bit count per
// record. Feature n owns records 20(n-1) .. 20(n-1)+19; feature 1's block starts at record 1
// (there is no record 0). Nothing in the box office clears it.
#pragma once

#include <string_view>

#include "datafiles/counters.h"

namespace box {

inline constexpr std::string_view kRefundTallyFile = "data\\REFUND.DAT";

// A feature outside 1-12 counts as feature 1.
constexpr int refundTallyRecord(int feature, int category) {
  constexpr int kOffset[kCategoryCount] = {0, 5, 10, 15, 16, 17};
  if (feature < 1 || feature > kFeatureCount) feature = 1;
  const int record = 20 * (feature - 1) + kOffset[category - 1];
  return record == 0 ? 1 : record;
}

// Feature n's six counts under the whole-file lock (waited for).
Status readRefundTally(int feature, CategoryCounts& counts);
// Adds each quantity to its count under the whole-file lock; flushed. A count that would pass
// 32,767 is Overflow (6) and nothing is written.
Status bookRefundTally(int feature, const CategoryCounts& quantities);

}  // namespace box
