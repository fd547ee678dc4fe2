#include "datafiles/refundtally.h"

namespace box {
namespace {

Status readCounts(RecordFile& f, int feature, CategoryCounts& counts) {
  for (int c = 1; c <= kCategoryCount; ++c) {
    Result<std::int16_t> v = f.readInt16(refundTallyRecord(feature, c));
    if (!v) return v.status();
    counts[static_cast<std::size_t>(c - 1)] = *v;
  }
  return Status::ok();
}

}  // namespace

Result<HeldRefundTally> holdRefundTally(int feature) {
  Result<RecordFile> f = RecordFile::openLocked(kRefundTallyFile, LockWait::Wait);
  if (!f) return f.code();
  HeldRefundTally held;
  held.feature = feature;
  if (Status st = readCounts(*f, feature, held.counts); !st) return f->finish(st);
  held.file_ = std::move(*f);
  return held;
}

Status HeldRefundTally::fits(const CategoryCounts& quantities) const {
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const int next = counts[i] + quantities[i];
    if (next < -32768 || next > 32767) return ErrorCode::Overflow;
  }
  return Status::ok();
}

Status HeldRefundTally::write(const CategoryCounts& values) {
  for (int c = 1; c <= kCategoryCount; ++c) {
    const Status st =
        file_.writeInt16(refundTallyRecord(feature, c), values[static_cast<std::size_t>(c - 1)]);
    if (!st) return st;
  }
  counts = values;
  return Status::ok();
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
  return held->finish(st);
}

}  // namespace box
