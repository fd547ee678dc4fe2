#include "siteprog/salesday.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/dosname.h"
#include "siteprog/sitefiles.h"

namespace box {

namespace {

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

// Opens a record file and waits for its whole-file lock, as the terminal does.
Result<File> openLocked(std::string_view name) {
  Result<File> f = File::open(name, OpenMode::Record);
  if (!f) return f;
  if (Status st = f->lockWhole(LockWait::Wait); !st) return st;
  return f;
}

// Makes the writes durable, then releases the lock and closes; the first failure wins.
Status finish(File& f, Status st) {
  if (st) st = f.sync();
  const Status unlocked = f.unlockWhole();
  const Status closed = f.close();
  if (!st) return st;
  return unlocked ? closed : unlocked;
}

Status clearFeature(int n) {
  if (!fileExists(seatsFileName(n)) && !fileExists(attendanceFileName(n))) return Status::ok();
  // Seats first, then attendance, held together: the terminal's order for one booking.
  Result<File> seats = openLocked(seatsFileName(n));
  if (!seats) return seats.status();
  Result<File> hours = openLocked(attendanceFileName(n));
  if (!hours) {
    (void)finish(*seats, Status::ok());
    return hours.status();
  }
  Status st;
  for (int s = 1; s <= kShowings && st; ++s) {
    st = writeInt16Record(*seats, seatsRecord(s), 0);
    for (int c = 1; c <= kCategories && st; ++c) st = writeInt16Record(*hours, attendanceRecord(s, c), 0);
  }
  const Status a = finish(*hours, st);
  const Status b = finish(*seats, st);
  return !a ? a : b;
}

Status clearRefundTally() {
  if (!fileExists("data\\refund.dat")) return Status::ok();
  Result<File> f = openLocked("data\\refund.dat");
  if (!f) return f.status();
  Status st;
  for (int n = 1; n <= kFeatures && st; ++n) {
    for (int c = 1; c <= kCategories && st; ++c) st = writeInt16Record(*f, refundTallyRecord(n, c), 0);
  }
  return finish(*f, st);
}

Status resetShowings() {
  Result<File> f = openLocked("data\\showtime.dat");
  if (!f) return f.status();
  Status st;
  for (int n = 1; n <= kFeatures && st; ++n) st = writeInt16Record(*f, currentShowingRecord(n), 1);
  return finish(*f, st);
}

// The terminal's own file: used without a lock, and the terminal is logged out.
Status clearTerminalTotals() {
  Result<File> f = File::open("data\\station1.dat", OpenMode::Record);
  if (!f) return f.status();
  Status st = writeSingleRecord(*f, 1, 0.0f);
  if (st) st = writeSingleRecord(*f, 10, 0.0f);
  if (st) st = f->sync();
  const Status closed = f->close();
  return st ? closed : st;
}

// Written beside the old pointer and renamed over it, so a reader sees the old day or the
// new one, never half a file.
Status writeJournalPointer(const DayStarted& day) {
  const std::string fresh = "data\\LOG.NEW";
  {
    Result<File> f = File::open(fresh, OpenMode::Output);
    if (!f) return f.status();
    Status st = f->write(day.journal + "\r\n" + day.salesDate + "\r\n");
    if (st) st = f->sync();
    const Status closed = f->close();
    if (!st || !closed) {
      (void)removeFile(fresh);
      return st ? closed : st;
    }
  }
  std::error_code ec;
  std::filesystem::rename(resolveDosPath(fresh), resolveDosPath(kJournalPointerFile), ec);
  if (ec) {
    (void)removeFile(fresh);
    return codeFromErrno(ec.value(), IoContext::Write);
  }
  return Status::ok();
}

}  // namespace

std::string salesDateText(const DateTime& day) {
  return twoDigits(day.month) + "-" + twoDigits(day.day) + "-" + std::to_string(day.year);
}

Result<File> takeTerminalLock() {
  Result<File> f = File::open(kTerminalLockFile, OpenMode::Record);
  if (!f) return f;
  if (Status st = f->lockWhole(LockWait::Try); !st) return st;
  return f;
}

Result<std::string> nextJournalName(const DateTime& day) {
  const std::string base = std::string(kJournalFolder) + "\\" + std::to_string(day.year) +
                           twoDigits(day.month) + twoDigits(day.day);
  if (!fileExists(base + ".JNL")) return base + ".JNL";
  for (int i = 1; i <= 99; ++i) {
    const std::string name = base + ".J" + twoDigits(i);
    if (!fileExists(name)) return name;
  }
  return ErrorCode::TooManyFiles;
}

Status clearDayCounters() {
  for (int n = 1; n <= kFeatures; ++n) {
    if (Status st = clearFeature(n); !st) return st;
  }
  if (Status st = clearRefundTally(); !st) return st;
  if (Status st = clearTerminalTotals(); !st) return st;
  return resetShowings();
}

Result<DayStarted> startSalesDay(const DateTime& day) {
  std::error_code ec;
  std::filesystem::create_directories(resolveDosPath(kJournalFolder), ec);
  if (ec) return codeFromErrno(ec.value(), IoContext::Open);
  Result<std::string> journal = nextJournalName(day);
  if (!journal) return journal.code();
  {
    Result<File> f = File::open(*journal, OpenMode::Append);
    if (!f) return f.code();
    if (Status st = f->close(); !st) return st;
  }
  if (Status st = clearDayCounters(); !st) return st;
  DayStarted started{*journal, salesDateText(day)};
  if (Status st = writeJournalPointer(started); !st) return st;
  return started;
}

Status closeSalesDay() { return removeFile(kJournalPointerFile); }

}  // namespace box
