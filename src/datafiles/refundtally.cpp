#include "datafiles/refundtally.h"

namespace box {
namespace {

template <class Body>
Status withTally(Body body) {
  Result<RecordFile> f = RecordFile::openLocked(kRefundTallyFile, LockWait::Wait);
  if (!f) return f.code();
  return f->finish(body(*f));
}

Status readCounts(RecordFile& f, int feature, CategoryCounts& counts) {
  for (int c = 1; c <= kCategoryCount; ++c) {
    Result<std::int16_t> v = f.readInt16(refundTallyRecord(feature, c));
    if (!v) return v.status();
    counts[static_cast<std::size_t>(c - 1)] = *v;
  }
  return Status::ok();
}

}  // namespace

Status readRefundTally(int feature, CategoryCounts& counts) {
  return withTally([&](RecordFile& f) { return readCounts(f, feature, counts); });
}

Status bookRefundTally(int feature, const CategoryCounts& quantities) {
  return withTally([&](RecordFile& f) -> Status {
    CategoryCounts counts{};
    if (Status st = readCounts(f, feature, counts); !st) return st;
    std::array<int, kCategoryCount> next{};
    for (std::size_t i = 0; i < next.size(); ++i) {
      next[i] = counts[i] + quantities[i];
      if (next[i] < -32768 || next[i] > 32767) return ErrorCode::Overflow;
    }
    for (int c = 1; c <= kCategoryCount; ++c)
      if (Status st =
              f.writeInt16(refundTallyRecord(feature, c),
                           static_cast<std::int16_t>(next[static_cast<std::size_t>(c - 1)]));
          !st)
        return st;
    return Status::ok();
  });
}

}  // namespace box
