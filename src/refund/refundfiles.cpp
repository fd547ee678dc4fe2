/*
 * Fills a RefundRun from the shared files in two stages. readStartValues settles the feature, its
 * showing and the seat capacities, and readShowCounts then uses these to pick its files and
 * records, so it has to come second. Counter files are read through LockedCounters, whose
 * destructor finishes the file when its block ends. Values that can't be read keep what the run
 * already held.
 */
#include "refund/refundfiles.h"

#include <cstdint>
#include <string>

#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/recordfile.h"
#include "datafiles/schedule.h"
#include "platform/text.h"

namespace box {

namespace {

// One counter file opened and locked whole (the lock waited for) for one read.
class LockedCounters {
 public:
  explicit LockedCounters(const std::string& dosName) {
    Result<RecordFile> f = RecordFile::openLockedForReading(dosName, LockWait::Wait);
    if (f.isOk()) file_ = std::move(*f);
    status_ = f.status();
  }
  ~LockedCounters() { (void)finish(); }
  LockedCounters(const LockedCounters&) = delete;
  LockedCounters& operator=(const LockedCounters&) = delete;

  bool usable() const { return status_.isOk(); }
  Status status() const { return status_; }
  RecordFile& records() { return file_; }

  // If the open failed there is no file to finish, so the status of that failed open is returned.
  Status finish() { return file_.isOpen() ? file_.finish() : status_; }

 private:
  RecordFile file_;
  Status status_;
};

// Showing 7 becomes index 6. A 0 would wrap to a huge index, so callers must pass 1 or more.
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
  // Leaving here keeps `show` at its default of 1, so it is still a valid index.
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
    // The block ends before the seats file is opened, so the two locks are not held together.
    LockedCounters hour(attendanceFileName(run.feature));
    if (hour.usable()) {
      for (int c = 1; c <= kCategories; ++c) {
        Result<std::int16_t> v = hour.records().readInt16(attendanceRecord(run.show, c));
        if (v.isOk()) run.soldInCategory[idx(c)] = *v;
      }
    }
  }
  {
    LockedCounters seats(seatsFileName(run.feature));
    if (seats.usable()) {
      for (int s = 1; s <= kShows; ++s) {
        Result<std::int16_t> v = seats.records().readInt16(seatsRecord(s));
        if (v.isOk()) run.seatsSold[idx(s)] = *v;
      }
    }
  }
  run.seatsRemaining = seatsRemaining(run.capacity[idx(run.show)], run.seatsSold[idx(run.show)]);
}

}  // namespace box
