#include "siteprog/salesday.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "datafiles/station.h"
#include "platform/dosname.h"
#include "platform/file.h"

namespace box {

namespace {

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

// Opens a record file and waits for its whole-file lock, as the terminal does.
Result<RecordFile> openLocked(std::string_view name) {
  return RecordFile::openLocked(name, LockWait::Wait);
}

Status clearFeature(int n) {
  if (!fileExists(seatsFileName(n)) && !fileExists(attendanceFileName(n))) return Status::ok();
  // Seats first, then attendance, held together: the terminal's order for one booking.
  Result<RecordFile> seats = openLocked(seatsFileName(n));
  if (!seats) return seats.status();
  Result<RecordFile> hours = openLocked(attendanceFileName(n));
  if (!hours) {
    (void)seats->finish();
    return hours.status();
  }
  Status st;
  for (int s = 1; s <= kShowingCount && st; ++s) {
    st = seats->writeInt16(seatsRecord(s), 0);
    for (int c = 1; c <= kCategoryCount && st; ++c)
      st = hours->writeInt16(attendanceRecord(s, c), 0);
  }
  const Status a = hours->finish(st);
  const Status b = seats->finish(st);
  return !a ? a : b;
}

Status clearRefundTally() {
  if (!fileExists(kRefundTallyFile)) return Status::ok();
  Result<RecordFile> f = openLocked(kRefundTallyFile);
  if (!f) return f.status();
  Status st;
  for (int n = 1; n <= kFeatureCount && st; ++n) {
    for (int c = 1; c <= kCategoryCount && st; ++c) st = f->writeInt16(refundTallyRecord(n, c), 0);
  }
  return f->finish(st);
}

Status resetShowings() {
  Result<RecordFile> f = openLocked(kShowtimeFile);
  if (!f) return f.status();
  Status st;
  for (int n = 1; n <= kFeatureCount && st; ++n) st = f->writeInt16(currentShowingRecord(n), 1);
  return f->finish(st);
}

// Records 1 and 10 of each terminal's own file: used without a lock, and every terminal is
// out. Terminal 1's file is made when missing, as always; the others only where they exist.
Status clearTerminalTotals() {
  for (int n = 1; n <= kStationCount; ++n) {
    const std::string name = terminalTotalFileName(n);
    if (n > 1 && !fileExists(name)) continue;
    Result<RecordFile> f = RecordFile::open(name);
    if (!f) return f.status();
    Status st = f->writeSingle(1, 0.0f);
    if (st) st = f->writeSingle(10, 0.0f);
    if (st) st = f->flush();
    if (st = f->finish(st); !st) return st;
  }
  return Status::ok();
}

// Written beside the old pointer and renamed over it, so a station reading it sees the old
// day or the new one, never half a file.
Status writeDayPointer(const DayStarted& day) {
  const std::string fresh = "data\\LOG.NEW";
  {
    Result<File> f = File::open(fresh, OpenMode::Output);
    if (!f) return f.status();
    Status st = f->write("\"" + day.journal + "\"\r\n\"" + day.salesDate + "\"\r\n");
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
  for (int n = 1; n <= kFeatureCount; ++n) {
    if (Status st = clearFeature(n); !st) return st;
  }
  if (Status st = clearRefundTally(); !st) return st;
  if (Status st = clearTerminalTotals(); !st) return st;
  return resetShowings();
}

std::optional<DayFileRefusal> firstUnwritableDayFile(const DateTime& day) {
  std::vector<std::string> files;
  for (int n = 1; n <= kFeatureCount; ++n) {
    files.push_back(seatsFileName(n));
    files.push_back(attendanceFileName(n));
  }
  files.emplace_back(kRefundTallyFile);
  for (int n = 1; n <= kStationCount; ++n) files.push_back(terminalTotalFileName(n));
  files.emplace_back(kShowtimeFile);
  files.emplace_back(kJournalPointerFile);
  for (const std::string& name : files) {
    if (!fileExists(name)) continue;  // one to be created is tested with its folder below
    Result<File> f = File::open(name, OpenMode::Record);
    if (!f && f.code() == ErrorCode::AccessDenied) return DayFileRefusal{name, f.code()};
    if (f) (void)f->close();
  }
  // The data folder takes the new pointer file and the counters not there yet; the journal
  // folder takes the new journal. A probe file is made and removed in each.
  std::vector<std::string> folders{"data"};
  if (fileExists(kJournalFolder)) folders.emplace_back(kJournalFolder);
  for (const std::string& folder : folders) {
    const std::string probe = folder + "\\LOG.NEW";
    const bool existed = fileExists(probe);
    Result<File> f = File::open(probe, OpenMode::Append);
    if (!f && f.code() == ErrorCode::AccessDenied) return DayFileRefusal{folder, f.code()};
    if (f) (void)f->close();
    if (f && !existed) (void)removeFile(probe);
  }
  if (Result<std::string> journal = nextJournalName(day); journal && fileExists(*journal)) {
    Result<File> f = File::open(*journal, OpenMode::Append);
    if (!f && f.code() == ErrorCode::AccessDenied) return DayFileRefusal{*journal, f.code()};
  }
  return std::nullopt;
}

Result<DayStarted> startSalesDay(const DateTime& day) {
  if (const auto refused = firstUnwritableDayFile(day)) return refused->code;
  if (Status st = makeFolder(kJournalFolder); !st) return st;
  Result<std::string> journal = nextJournalName(day);
  if (!journal) return journal.code();
  {
    Result<File> f = File::open(*journal, OpenMode::Append);
    if (!f) return f.code();
    if (Status st = f->close(); !st) return st;
  }
  if (Status st = clearDayCounters(); !st) return st;
  DayStarted started{*journal, salesDateText(day)};
  if (Status st = writeDayPointer(started); !st) return st;
  return started;
}

Status closeSalesDay() { return removeFile(kJournalPointerFile); }

}  // namespace box
