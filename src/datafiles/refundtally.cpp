/*
 * Keeps the refund counts of a feature by reading its run of records in one go under the
 * whole-file lock, changing the counts in memory and writing the run back. The lock lasts from
 * holdRefundTally to finish, so no other station can change a count between the read and the
 * write.
 */
#include "datafiles/refundtally.h"

#include <algorithm>

namespace box {
namespace {

// Feature 1 spans records 1 to 17, feature 2 records 20 to 37, so the run is 17 or 18 records
// long.
int firstRecord(int feature) { return refundTallyRecord(feature, 1); }
int lastRecord(int feature) { return refundTallyRecord(feature, kCategoryCount); }

// Position is relative to the run: feature 2, category 2 is record 25, the sixth from 20, at byte
// 640.
std::span<std::uint8_t> recordOf(std::span<std::uint8_t> range, int feature, int category) {
  return range.subspan(
      recordOffset(refundTallyRecord(feature, category) - firstRecord(feature) + 1), kRecordBytes);
}

}  // namespace

Result<HeldRefundTally> holdRefundTally(int feature) {
  Result<RecordFile> f = RecordFile::openLocked(kRefundTallyFile, LockWait::Wait);
  if (!f) return f.code();
  HeldRefundTally held;
  held.feature = feature;
  const int first = firstRecord(feature);
  const std::span<std::uint8_t> range =
      std::span<std::uint8_t>(held.range_)
          .first(static_cast<std::size_t>(lastRecord(feature) - first + 1) * kRecordBytes);
  Result<std::size_t> got = f->readRecords(first, range);
  if (!got) return f->finish(got.status());
  // Where the file stops short of the run, this is the run's start and not the file's true end.
  held.end_ = recordOffset(first) + *got;
  for (int c = 1; c <= kCategoryCount; ++c)
    held.counts[static_cast<std::size_t>(c - 1)] = decodeInt16(recordOf(range, feature, c));
  held.file_ = std::move(*f);
  return held;
}

Status HeldRefundTally::fits(const CategoryCounts& quantities) const {
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Summed as int, so the excess shows before narrowing: 32760 + 8 is 32768 and is refused.
    const int next = counts[i] + quantities[i];
    if (next < -32768 || next > 32767) return ErrorCode::Overflow;
  }
  return Status::ok();
}

// Records between the counts go back as they were read, which is right only while the lock is
// held. The counts member changes only once the write has succeeded.
Status HeldRefundTally::write(const CategoryCounts& values) {
  const int first = firstRecord(feature);
  const std::span<std::uint8_t> range = std::span<std::uint8_t>(range_).first(
      static_cast<std::size_t>(lastRecord(feature) - first + 1) * kRecordBytes);
  for (int c = 1; c <= kCategoryCount; ++c) {
    const std::span<std::uint8_t> rec = recordOf(range, feature, c);
    std::fill(rec.begin(), rec.end(), std::uint8_t{0});
    encodeInt16(values[static_cast<std::size_t>(c - 1)], rec);
  }
  const Status st = file_.writeRecords(first, range);
  if (!st) return st;
  end_ = std::max<std::uint64_t>(end_, recordOffset(first) + range.size());
  counts = values;
  return Status::ok();
}

Status HeldRefundTally::makeRoom() {
  const int first = firstRecord(feature);
  const std::size_t bytes =
      static_cast<std::size_t>(lastRecord(feature) - first + 1) * kRecordBytes;
  // For feature 2 the run ends at byte 2432 + 2304 = 4736; a file reaching that far needs no
  // write.
  if (end_ >= recordOffset(first) + bytes) return Status::ok();
  const Status st = file_.writeRecords(first, std::span<std::uint8_t>(range_).first(bytes));
  if (st) end_ = recordOffset(first) + bytes;
  return st;
}

Status readRefundTally(int feature, CategoryCounts& counts) {
  Result<HeldRefundTally> held = holdRefundTally(feature);
  if (!held) return held.status();
  counts = held->counts;
  return held->finish();
}

Status bookRefundTally(int feature, const CategoryCounts& quantities) {
  Result<HeldRefundTally> held = holdRefundTally(feature);
  if (!held) return held.status();
  Status st = held->fits(quantities);
  if (st) {
    CategoryCounts next = held->counts;
    for (std::size_t i = 0; i < next.size(); ++i)
      next[i] = static_cast<std::int16_t>(next[i] + quantities[i]);
    st = held->write(next);
  }
  // An Overflow from fits passes through here too: the file is closed, nothing having been
  // written, and the error is returned.
  return held->finish(st);
}

}  // namespace box
