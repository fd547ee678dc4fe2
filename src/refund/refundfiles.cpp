#include "refund/refundfiles.h"

#include <cstdint>
#include <string>

#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "datafiles/schedule.h"
#include "platform/text.h"

namespace box {

namespace {

// One counter file opened and locked whole (the lock waited for) for one read or one
// read-modify-write; what was written is flushed before the lock goes.
class LockedCounters {
 public:
  explicit LockedCounters(const std::string& dosName, bool forReading = false) {
    Result<RecordFile> f = forReading ? RecordFile::openLockedForReading(dosName, LockWait::Wait)
                                      : RecordFile::openLocked(dosName, LockWait::Wait);
    if (f.isOk()) file_ = std::move(*f);
    status_ = f.status();
  }
  ~LockedCounters() { (void)finish(); }
  LockedCounters(const LockedCounters&) = delete;
  LockedCounters& operator=(const LockedCounters&) = delete;

  bool usable() const { return status_.isOk(); }
  Status status() const { return status_; }
  RecordFile& records() { return file_; }

  // Takes `quantity` off one count. A count that would leave the 16-bit range is an
  // overflow and stays as it is.
  Status takeOff(int record, int quantity) {
    Result<std::int16_t> v = file_.readInt16(record);
    if (!v.isOk()) return v.status();
    const int left = *v - quantity;
    if (left < INT16_MIN || left > INT16_MAX) return ErrorCode::Overflow;
    return file_.writeInt16(record, static_cast<std::int16_t>(left));
  }

  Status finish() { return file_.isOpen() ? file_.finish() : status_; }

 private:
  RecordFile file_;
  Status status_;
};

constexpr std::size_t idx(int oneBased) { return static_cast<std::size_t>(oneBased - 1); }

}  // namespace

void readStartValues(RefundRun& run) {
  run.feature = readLastFeature().valueOr(0);

  TheatreConfig config;
  (void)readTheatreConfig(config);
  run.categoryName = config.categoryName;
  run.categoryPrice = config.categoryPrice;
  run.theatreName = config.theatreName;
  run.printTimeFlag = config.timeSoldOption;
  if (!featureInRange(run.feature)) return;

  FeatureInfo info;
  (void)readFeatureFile(run.feature, info);
  run.title = info.title;

  std::int16_t showing = 1;
  (void)readCurrentShowing(run.feature, showing);
  // A number the schedule has no line for would point past the seven shows.
  run.show = showing >= 1 && showing <= kShows ? showing : 1;

  Schedule schedule;
  (void)loadSchedule(run.feature, schedule);
  for (int s = 1; s <= kShows; ++s) {
    run.showTime[idx(s)] = std::string(trimBlanksRight(schedule[idx(s)].showTime));
    run.capacity[idx(s)] = schedule[idx(s)].seatCapacity;
  }
}

void readShowCounts(RefundRun& run) {
  {
    LockedCounters hour(attendanceFileName(run.feature), true);
    if (hour.usable()) {
      for (int c = 1; c <= kCategories; ++c) {
        Result<std::int16_t> v = hour.records().readInt16(attendanceRecord(run.show, c));
        if (v.isOk()) run.soldInCategory[idx(c)] = *v;
      }
    }
  }
  {
    LockedCounters seats(seatsFileName(run.feature), true);
    if (seats.usable()) {
      for (int s = 1; s <= kShows; ++s) {
        Result<std::int16_t> v = seats.records().readInt16(seatsRecord(s));
        if (v.isOk()) run.seatsSold[idx(s)] = *v;
      }
    }
  }
  run.seatsRemaining = seatsRemaining(run.capacity[idx(run.show)], run.seatsSold[idx(run.show)]);
}

Status addRefundTally(int feature, const std::array<int, kCategories>& quantities) {
  CategoryCounts q{};
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = static_cast<std::int16_t>(quantities[i]);
  return bookRefundTally(feature, q);
}

Status takeBackAttendance(int feature, int show, const std::array<int, kCategories>& quantities) {
  LockedCounters hour(attendanceFileName(feature));
  if (!hour.usable()) return hour.status();
  Status first;
  for (int c = 1; c <= kCategories; ++c) {
    const Status st = hour.takeOff(attendanceRecord(show, c), quantities[idx(c)]);
    if (first.isOk()) first = st;
  }
  const Status done = hour.finish();
  return first.isOk() ? done : first;
}

Status takeBackSeats(int feature, int show, int quantity) {
  LockedCounters seats(seatsFileName(feature));
  if (!seats.usable()) return seats.status();
  const Status st = seats.takeOff(seatsRecord(show), quantity);
  const Status done = seats.finish();
  return st.isOk() ? done : st;
}

Status lowerTerminalTotal(float amount) { return subtractRefundFromTotal(amount); }

}  // namespace box
