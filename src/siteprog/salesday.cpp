#include "siteprog/salesday.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "datafiles/station.h"
#include "datafiles/timechanges.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "siteprog/sitefiles.h"

namespace box {

namespace {

// fileExists answers for files only.
bool journalFolderThere() {
  std::error_code ec;
  return std::filesystem::is_directory(resolveDosPath(kJournalFolder), ec);
}

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

// Opens a record file and waits for its whole-file lock, as the terminal does.
Result<RecordFile> openLocked(std::string_view name) {
  return RecordFile::openLocked(name, LockWait::Wait);
}

// Where a step of the day start stopped: the file and its code.
Status failedAt(DayFileRefusal& fault, std::string file, Status st) {
  if (!st && fault.code == ErrorCode::Ok) {
    fault.file = std::move(file);
    fault.code = st.code();
  }
  return st;
}

// Everything the day start changed, kept as it stood before, so that a failure at any later
// step puts back every byte: the records it wrote and the size of each file it wrote them to,
// the files and the folder it made.
class DayUndo {
 public:
  struct Records {
    std::string file;
    std::uint64_t size = 0;
    std::vector<std::pair<int, std::string>> before;  // record, its bytes up to the file's end
  };

  // The record file about to be written, as it stands.
  Status begin(RecordFile& f, const std::string& name) {
    Result<std::uint64_t> size = f.file().size();
    if (!size) return size.status();
    files_.push_back({name, *size, {}});
    return Status::ok();
  }
  // Sets `record` where it holds another value; one beyond the end already reads as 0.
  Status setInt16(RecordFile& f, int record, std::int16_t value) {
    Result<std::int16_t> now = f.readInt16(record);
    if (!now) return now.status();
    if (*now == value) return Status::ok();
    if (Status st = keep(f, record); !st) return st;
    return f.writeInt16(record, value);
  }
  Status setSingle(RecordFile& f, int record, float value) {
    Result<float> now = f.readSingle(record);
    if (!now) return now.status();
    if (*now == value) return Status::ok();
    if (Status st = keep(f, record); !st) return st;
    return f.writeSingle(record, value);
  }
  void made(std::string file) { made_.push_back(std::move(file)); }
  void removed(std::string file, std::string bytes) {
    removed_.emplace_back(std::move(file), std::move(bytes));
  }
  void madeFolder(std::string folder) { folder_ = std::move(folder); }

  // Back as it was, the last change first. Only rewrites what was written, in place, so a
  // full disk does not stop it.
  void restore() {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      if (it->before.empty()) continue;
      Result<RecordFile> f = openLocked(it->file);
      if (!f) continue;
      for (const auto& [record, bytes] : it->before)
        (void)f->file().writeAt(recordOffset(record), bytes);
      if (Result<std::uint64_t> size = f->file().size(); size && *size > it->size)
        (void)f->file().truncate(it->size);
      if (durableCommits()) (void)f->file().sync();
      (void)f->finish();
    }
    files_.clear();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) (void)removeFile(*it);
    made_.clear();
    for (const auto& [file, bytes] : removed_) (void)replaceFile(file, bytes);
    removed_.clear();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove(resolveDosPath(folder_), ec);
    folder_.clear();
  }

 private:
  Status keep(RecordFile& f, int record) {
    std::string bytes(kRecordBytes, '\0');
    Result<std::size_t> n = f.file().readAt(
        recordOffset(record),
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    if (!n) return n.status();
    bytes.resize(*n);
    files_.back().before.emplace_back(record, std::move(bytes));
    return Status::ok();
  }

  std::vector<Records> files_;
  std::vector<std::string> made_;
  std::vector<std::pair<std::string, std::string>> removed_;  // file, its bytes
  std::string folder_;
};

Status clearFeature(int n, DayUndo& undo, DayFileRefusal& fault) {
  const std::string seatsName = seatsFileName(n), hoursName = attendanceFileName(n);
  const bool haveSeats = fileExists(seatsName), haveHours = fileExists(hoursName);
  if (!haveSeats && !haveHours) return Status::ok();
  // The one of the pair that is missing is made, as the terminal would.
  if (!haveSeats) undo.made(seatsName);
  if (!haveHours) undo.made(hoursName);
  // Seats first, then attendance, held together: the terminal's order for one booking.
  Result<RecordFile> seats = openLocked(seatsName);
  if (!seats) return failedAt(fault, seatsName, seats.status());
  Result<RecordFile> hours = openLocked(hoursName);
  if (!hours) {
    (void)seats->finish();
    return failedAt(fault, hoursName, hours.status());
  }
  Status st = undo.begin(*seats, seatsName);
  for (int s = 1; s <= kShowingCount && st; ++s) st = undo.setInt16(*seats, seatsRecord(s), 0);
  st = failedAt(fault, seatsName, st);
  if (st) st = failedAt(fault, hoursName, undo.begin(*hours, hoursName));
  for (int s = 1; s <= kShowingCount && st; ++s) {
    for (int c = 1; c <= kCategoryCount && st; ++c)
      st = failedAt(fault, hoursName, undo.setInt16(*hours, attendanceRecord(s, c), 0));
  }
  const Status a = failedAt(fault, hoursName, hours->finish(st));
  const Status b = failedAt(fault, seatsName, seats->finish(st));
  return !st ? st : !a ? a : b;
}

Status clearRefundTally(DayUndo& undo, DayFileRefusal& fault) {
  const std::string name(kRefundTallyFile);
  if (!fileExists(name)) return Status::ok();
  Result<RecordFile> f = openLocked(name);
  if (!f) return failedAt(fault, name, f.status());
  Status st = undo.begin(*f, name);
  for (int n = 1; n <= kFeatureCount && st; ++n) {
    for (int c = 1; c <= kCategoryCount && st; ++c)
      st = undo.setInt16(*f, refundTallyRecord(n, c), 0);
  }
  return failedAt(fault, name, f->finish(st));
}

// The new journal starts with no show time changes: a file of its name left from an earlier
// journal of that name (removed by hand since) goes.
Status clearShowTimeChanges(const std::string& journal, DayUndo& undo, DayFileRefusal& fault) {
  const std::string name = showTimeChangesFileName(journal);
  if (name.empty() || !fileExists(name)) return Status::ok();
  Result<std::string> bytes = site::readTextFile(name);
  if (!bytes) return failedAt(fault, name, bytes.status());
  if (Status st = removeFile(name); !st) return failedAt(fault, name, st);
  undo.removed(name, std::move(*bytes));
  return Status::ok();
}

// Every feature back to its first showing. Records not there yet are written, so this is done
// before any counter is cleared: a disk that is full shows here, with nothing else changed.
Status resetShowings(DayUndo& undo, DayFileRefusal& fault) {
  const std::string name(kShowtimeFile);
  const bool existed = fileExists(name);
  Result<RecordFile> f = openLocked(name);
  if (!f) return failedAt(fault, name, f.status());
  if (!existed) undo.made(name);
  Status st = undo.begin(*f, name);
  for (int n = 1; n <= kFeatureCount && st; ++n) st = undo.setInt16(*f, currentShowingRecord(n), 1);
  return failedAt(fault, name, f->finish(st));
}

// Records 1 and 10 of each terminal's own file: used without a lock, and every terminal is
// out. A file not there holds 0 already.
Status clearTerminalTotals(DayUndo& undo, DayFileRefusal& fault) {
  for (int n = 1; n <= kStationCount; ++n) {
    const std::string name = terminalTotalFileName(n);
    if (!fileExists(name)) continue;
    Result<RecordFile> f = RecordFile::open(name);
    if (!f) return failedAt(fault, name, f.status());
    Status st = undo.begin(*f, name);
    if (st) st = undo.setSingle(*f, 1, 0.0f);
    if (st) st = undo.setSingle(*f, 10, 0.0f);
    if (st) st = f->flush();
    if (st = f->finish(st); !st) return failedAt(fault, name, st);
  }
  return Status::ok();
}

// The new pointer, written whole and flushed beside the old one; it takes the old one's name
// as the day start's last step.
constexpr std::string_view kNewPointerFile = "data\\LOG.NEW";

Status writeNewPointer(const DayStarted& day) {
  const std::string bytes = "\"" + day.journal + "\"\r\n\"" + day.salesDate + "\"\r\n";
  Result<File> f = File::open(kNewPointerFile, OpenMode::Output);
  if (!f) return f.status();
  Status st = f->write(bytes);
  if (st) st = f->sync();
  const Status closed = f->close();
  return st ? closed : st;
}

// A station reading the pointer sees the old day or the new one, never half a file.
Status renameNewPointer() {
  std::error_code ec;
  std::filesystem::rename(resolveDosPath(kNewPointerFile), resolveDosPath(kJournalPointerFile), ec);
  if (ec) return codeFromErrno(ec.value(), IoContext::Write);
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
  if (journalFolderThere()) folders.emplace_back(kJournalFolder);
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

Result<DayStarted> startSalesDay(const DateTime& day, DayFileRefusal& fault) {
  fault = {};
  if (const auto refused = firstUnwritableDayFile(day)) {
    fault = *refused;
    return refused->code;
  }
  Result<std::string> journal = nextJournalName(day);
  if (!journal) return failedAt(fault, std::string(kJournalFolder), journal.status());
  const DayStarted started{*journal, salesDateText(day)};

  // What takes new room on the disk comes first: the journal, the new pointer and the
  // showings. Then the counters, cleared in place, and the pointer's rename. Any failure puts
  // back everything done before it.
  DayUndo undo;
  const auto fail = [&](const std::string& file, Status st) -> Result<DayStarted> {
    (void)failedAt(fault, file, st);
    undo.restore();
    (void)removeFile(kNewPointerFile);
    return st;
  };
  if (!journalFolderThere()) {
    // Made as every folder of the site is: its group's, for every station's user to write.
    if (Status st = makeFolder(kJournalFolder); !st) return fail(std::string(kJournalFolder), st);
    undo.madeFolder(std::string(kJournalFolder));
  }
  {
    Result<File> f = File::open(*journal, OpenMode::Append);
    if (!f) return fail(*journal, f.status());
    undo.made(*journal);
    if (Status st = f->close(); !st) return fail(*journal, st);
  }
  if (Status st = clearShowTimeChanges(*journal, undo, fault); !st) return fail({}, st);
  if (Status st = writeNewPointer(started); !st) return fail(std::string(kJournalPointerFile), st);
  if (Status st = resetShowings(undo, fault); !st) return fail({}, st);
  for (int n = 1; n <= kFeatureCount; ++n) {
    if (Status st = clearFeature(n, undo, fault); !st) return fail({}, st);
  }
  if (Status st = clearRefundTally(undo, fault); !st) return fail({}, st);
  if (Status st = clearTerminalTotals(undo, fault); !st) return fail({}, st);
  if (Status st = renameNewPointer(); !st) return fail(std::string(kJournalPointerFile), st);
  return started;
}

Status closeSalesDay() { return removeFile(kJournalPointerFile); }

std::vector<SettledSale> settleSaleNotes(std::optional<DayFileRefusal>& refused) {
  refused.reset();
  std::vector<SettledSale> settled;
  for (int n = 1; n <= kStationCount; ++n) {
    Result<RecoveredSale> r = recoverSale(n);
    if (!r) {
      refused = DayFileRefusal{saleNoteFileName(n), r.code()};
      break;
    }
    if (r->what != SaleRecovery::None) settled.push_back({n, *r});
  }
  return settled;
}

}  // namespace box
