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

// Feature n's six counts held under the whole-file lock (waited for), for a booking that
// checks and writes them under the locks it holds with them.
class HeldRefundTally {
 public:
  int feature = 0;
  CategoryCounts counts{};

  // Overflow (6) when adding the quantities would leave a count outside 16 bits.
  Status fits(const CategoryCounts& quantities) const;
  // Writes the six counts as given, in one write of the feature's records.
  Status write(const CategoryCounts& values);
  // Room on the disk for the feature's records: written as they stand where the file does not
  // reach them yet.
  Status makeRoom();
  // Flushes what was written, unlocks and closes.
  Status finish(Status st = Status::ok()) { return file_.finish(st); }
  RecordFile& records() { return file_; }

 private:
  friend Result<HeldRefundTally> holdRefundTally(int feature);
  RecordFile file_;
  // Records refundTallyRecord(feature, 1) .. (feature, 6) as read, and how far the file
  // reached.
  std::vector<std::uint8_t> range_ = std::vector<std::uint8_t>(18 * kRecordBytes, 0);
  std::uint64_t end_ = 0;
};
Result<HeldRefundTally> holdRefundTally(int feature);

}  // namespace box
