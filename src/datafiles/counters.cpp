/*
 * Keeps the sales counters in files of fixed-size records: seats and attendance for each feature,
 * ticket numbers in a shared file, and money totals for each terminal. A booking opens a feature's
 * two counter files, locks and reads seats before attendance, checks that the new counts fit,
 * writes them and finishes both files. Ticket numbers are held by locking only the feature's own
 * range of records, from the reservation until it is committed or released. Terminal totals work
 * on an in-memory image of records 1-32, which can come from a copy shared within the program
 * instead of the disk. The held objects carry open files, so every path, failures included, has to
 * end by finishing or closing them.
 */
#include "datafiles/counters.h"

#include <algorithm>
#include <vector>

#include "datafiles/station.h"
#include "datafiles/steps.h"

namespace box {
namespace {

// Records 1..count of an open record file in one read; the ones past the end are zero.
Result<std::vector<std::uint8_t>> readRecords(RecordFile& f, int first, int count) {
  // Zero-filled beforehand, because a read that stops at the end of the file leaves the remaining
  // bytes as they are.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kRecordBytes, 0);
  Result<std::size_t> n = f.file().readAt(recordOffset(first), bytes);
  if (!n) return n.code();
  return bytes;
}

// `first` is the number of the record at the start of `bytes`, so with first = 1, record 10 starts
// nine records in. The caller must have read far enough for `record` to lie inside.
std::span<const std::uint8_t> recordIn(std::span<const std::uint8_t> bytes, int first, int record) {
  return bytes.subspan(static_cast<std::size_t>(record - first) * kRecordBytes, kRecordBytes);
}

// Takes an int so that a sum can be tested before it is narrowed to 16 bits.
bool fits16(int v) { return v >= -32768 && v <= 32767; }

}  // namespace

// One read covers record 1 up to the last showing's record, and the counts are picked out of it.
// If the read fails, seatsSold keeps its values, and the file is still finished with the read's
// status.
Status readSeats(int feature, SeatCounts& seatsSold, bool lock) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  Result<RecordFile> f = lock ? RecordFile::openLocked(seatsFileName(feature), LockWait::Wait)
                              : RecordFile::open(seatsFileName(feature));
  if (!f) return f.code();
  Result<std::vector<std::uint8_t>> bytes = readRecords(*f, 1, seatsRecord(kShowingCount));
  if (bytes)
    for (int s = 1; s <= kShowingCount; ++s)
      seatsSold[static_cast<std::size_t>(s - 1)] = decodeInt16(recordIn(*bytes, 1, seatsRecord(s)));
  return f->finish(bytes.status());
}

Status readTicketsSold(int feature, int& sold) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  // A feature without a seats file has sold nothing, so this is a zero and not an error.
  if (!fileExists(seatsFileName(feature))) {
    sold = 0;
    return Status::ok();
  }
  SeatCounts counts{};
  const Status st = readSeats(feature, counts);
  if (!st) return st;
  // `sold` is touched only once the read has succeeded; after a failure the caller still has its
  // old value. The sum is an int, since the 16-bit counts together may pass 32,767.
  sold = 0;
  for (std::int16_t c : counts) sold += c;
  return st;
}

// Returns the number of seats that stood in the counters before they were set to zero.
Result<int> clearSalesCounters(int feature) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  // With neither file present there is nothing to clear. If just one exists, the work goes on with
  // both.
  if (!fileExists(seatsFileName(feature)) && !fileExists(attendanceFileName(feature))) return 0;
  // Seats file first, then attendance, the same order as holdSeats. Taking them the other way
  // round could leave two stations each waiting for the file the other holds.
  Result<RecordFile> seats = RecordFile::openLocked(seatsFileName(feature), LockWait::Wait);
  if (!seats) return seats.code();
  Result<RecordFile> hours = RecordFile::openLocked(attendanceFileName(feature), LockWait::Wait);
  if (!hours) return seats->finish(hours.status());
  int held = 0;
  Status st;
  // The old count is added to `held` before its record is overwritten. The first failure ends the
  // loop, and showings already cleared stay cleared.
  for (int s = 1; s <= kShowingCount && st; ++s) {
    Result<std::int16_t> v = seats->readInt16(seatsRecord(s));
    if (!v) {
      st = v.status();
      break;
    }
    held += *v;
    st = seats->writeInt16(seatsRecord(s), 0);
    for (int c = 1; c <= kCategoryCount && st; ++c)
      st = hours->writeInt16(attendanceRecord(s, c), 0);
  }
  // Both files are finished whatever happened. The loop's own error is reported first, then the
  // attendance file's, then the seats file's.
  const Status a = hours->finish(st);
  const Status b = seats->finish(st);
  if (!st) return st;
  if (!a) return a;
  if (!b) return b;
  return held;
}

// Opens both files without locking them or reading any counts; takeSeatFile and takeHourFile do
// that, in that order. On failure the file already open is finished, and failedFile, if given,
// receives the name of the one that failed.
Result<HeldSeats> openSeats(int feature, std::string* failedFile) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  HeldSeats held;
  held.feature = feature;
  const auto failed = [&](const std::string& name, Status st) -> Result<HeldSeats> {
    if (failedFile != nullptr) *failedFile = name;
    return held.finish(st);
  };
  Result<RecordFile> seats = RecordFile::open(held.seatsName());
  if (!seats) return failed(held.seatsName(), seats.status());
  held.seatFile_ = std::move(*seats);
  Result<RecordFile> hours = RecordFile::open(held.hoursName());
  if (!hours) return failed(held.hoursName(), hours.status());
  held.hourFile_ = std::move(*hours);
  return held;
}

// Both files are opened before either is locked, so a file that cannot be opened is found without
// making another station wait.
Result<HeldSeats> holdSeats(int feature, std::string* failedFile) {
  Result<HeldSeats> held = openSeats(feature, failedFile);
  if (!held) return held;
  const auto failed = [&](const std::string& name, Status st) -> Result<HeldSeats> {
    if (failedFile != nullptr) *failedFile = name;
    return held->finish(st);
  };
  if (const Status st = held->takeSeatFile(LockWait::Wait); !st)
    return failed(held->seatsName(), st);
  if (const Status st = held->takeHourFile(LockWait::Wait); !st)
    return failed(held->hoursName(), st);
  return held;
}

// Each read into the stack: readRecords fills every byte.
Status HeldSeats::takeSeatFile(LockWait wait) {
  // The lock comes before the read: counts read earlier could be changed by another station before
  // they are written back. On an error the file stays open, and the caller ends it with finish.
  if (const Status st = seatFile_.lockWhole(wait); !st) return st;
  std::array<std::uint8_t, static_cast<std::size_t>(seatsRecord(kShowingCount)) * kRecordBytes>
      bytes;
  Result<std::size_t> got = seatFile_.readRecords(1, bytes);
  if (!got) return got.status();
  // The read starts at record 1, so the number of bytes read is also the offset where the data
  // ended. makeRoomFor compares against it.
  seatEnd_ = *got;
  for (int s = 1; s <= kShowingCount; ++s)
    seats[static_cast<std::size_t>(s - 1)] = decodeInt16(recordIn(bytes, 1, seatsRecord(s)));
  return Status::ok();
}

Status HeldSeats::takeHourFile(LockWait wait) {
  if (const Status st = hourFile_.lockWhole(wait); !st) return st;
  std::array<std::uint8_t,
             static_cast<std::size_t>(attendanceRecord(kShowingCount, kCategoryCount)) *
                 kRecordBytes>
      bytes;
  Result<std::size_t> got = hourFile_.readRecords(1, bytes);
  if (!got) return got.status();
  // Serves makeRoomFor for the attendance file as seatEnd_ does for the seats file.
  hourEnd_ = *got;
  for (int s = 1; s <= kShowingCount; ++s)
    for (int c = 1; c <= kCategoryCount; ++c)
      hours[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(c - 1)] =
          decodeInt16(recordIn(bytes, 1, attendanceRecord(s, c)));
  return Status::ok();
}

// Tests the seat total and each category before anything is written. The sums are ints, so they
// cannot wrap: 32,760 seats plus 8 tickets gives 32,768, which is answered with Overflow. Negative
// quantities are held to the lower limit in the same way.
Status HeldSeats::fits(int showing, const CategoryCounts& quantities) const {
  if (showing < 1 || showing > kShowingCount) return ErrorCode::InvalidArgument;
  const auto i = static_cast<std::size_t>(showing - 1);
  int total = 0;
  for (std::int16_t q : quantities) total += q;
  bool ok = fits16(seats[i] + total);
  for (std::size_t c = 0; c < kCategoryCount; ++c) ok = ok && fits16(hours[i][c] + quantities[c]);
  return ok ? Status::ok() : ErrorCode::Overflow;
}

// Attendance is written only after the seats write has succeeded.
Status HeldSeats::write(int showing, std::int16_t seatsSold, const CategoryCounts& attendance) {
  const Status st = writeSeats(showing, seatsSold);
  return st ? writeHours(showing, attendance) : st;
}

Status HeldSeats::writeSeats(int showing, std::int16_t seatsSold) {
  if (showing < 1 || showing > kShowingCount) return ErrorCode::InvalidArgument;
  const Status st = seatFile_.writeInt16(seatsRecord(showing), seatsSold);
  // The count in memory follows the file only after a successful write, so `seats` does not show a
  // value that failed to reach it.
  if (st) seats[static_cast<std::size_t>(showing - 1)] = seatsSold;
  return st;
}

Status HeldSeats::writeHours(int showing, const CategoryCounts& attendance) {
  if (showing < 1 || showing > kShowingCount) return ErrorCode::InvalidArgument;
  // The six attendance records lie side by side: one write.
  std::array<std::uint8_t, kCategoryCount * kRecordBytes> records{};
  // The buffer starts as zeros, so the bytes of each record beyond its 16-bit count are written as
  // zero.
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    encodeInt16(attendance[c], std::span<std::uint8_t>(records).subspan(c * kRecordBytes));
  const Status st = hourFile_.writeRecords(attendanceRecord(showing, 1), records);
  if (st) hours[static_cast<std::size_t>(showing - 1)] = attendance;
  return st;
}

namespace {
// Records first .. last of `f` as they stand, when the file does not reach the last one.
Status makeRoomIn(RecordFile& f, int first, int last, std::uint64_t end) {
  // `end` is a byte offset. If the last record ends at or before it, the file is long enough and
  // nothing is written.
  if (recordOffset(last) + kRecordBytes <= end) return Status::ok();
  // Reading the records and writing them straight back lengthens the file without changing a
  // count: those present keep their values and those beyond the end become zero.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(last - first + 1) * kRecordBytes);
  Result<std::size_t> n = f.readRecords(first, bytes);
  if (!n) return n.status();
  return f.writeRecords(first, bytes);
}
}  // namespace

// Works on this showing's seat record and its six attendance records. Neither end offset is
// updated, so a second call may write the records again, freshly read and therefore still
// unchanged.
Status HeldSeats::makeRoomFor(int showing) {
  if (showing < 1 || showing > kShowingCount) return ErrorCode::InvalidArgument;
  const Status st = makeRoomIn(seatFile_, seatsRecord(showing), seatsRecord(showing), seatEnd_);
  if (!st) return st;
  return makeRoomIn(hourFile_, attendanceRecord(showing, 1), attendanceRecord(showing, 6),
                    hourEnd_);
}

// Can be called with one file open or none, as openSeats does when an open fails. Both files are
// finished even after an error, and the earliest error is the one returned.
Status HeldSeats::finish(Status st) {
  if (seatFile_.isOpen()) st = seatFile_.finish(st);
  if (hourFile_.isOpen()) {
    const Status h = hourFile_.finish(st);
    if (st) st = h;
  }
  return st;
}

// Two stations booking the same showing each hold both files from their read to their write,
// seats file first, so neither can overwrite the other's counts; a refund takes them one at a
// time and never holds one while waiting for the other.
Status bookSale(int feature, int showing, const CategoryCounts& quantities) {
  if (!steps::validFeature(feature) || showing < 1 || showing > kShowingCount)
    return ErrorCode::InvalidArgument;
  Result<HeldSeats> held = holdSeats(feature);
  if (!held) return held.status();
  // A 16-bit counter cannot pass 32,767: the booking is refused whole.
  Status st = held->fits(showing, quantities);
  // Since fits has accepted the quantities, the casts to 16 bits below cannot change a value.
  if (st) {
    const auto i = static_cast<std::size_t>(showing - 1);
    int total = 0;
    // Starts from the counts read under the lock. With 100 seats sold and quantities of 2 and 1 in
    // the first two categories, 103 is written as the seat count, and those categories rise by 2
    // and 1.
    CategoryCounts counts = held->hours[i];
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
      total += quantities[c];
      counts[c] = static_cast<std::int16_t>(counts[c] + quantities[c]);
    }
    st = held->write(showing, static_cast<std::int16_t>(held->seats[i] + total), counts);
  }
  return held->finish(st);
}

// With `read` false only the range is locked. The caller must then call readTicketNumbers before
// writing or making room, because those write the whole range from memory.
Result<TicketReservation> reserveTicketNumbers(int feature, bool read) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  const int base = ticketNumberBase(feature);
  Result<RecordFile> f = RecordFile::open(kTicketNumberFile);
  if (!f) return f.code();
  // Held while the booking runs: another station booking this feature waits here, others
  // lock ranges of their own.
  if (Status st = f->lockRecords(base, base + kTicketNumberRecords - 1, LockWait::Wait); !st) {
    (void)f->close();
    return st;
  }
  TicketReservation held;
  held.feature = feature;
  // The open file moves into the reservation and the lock goes with it, lasting until
  // commitTicketNumbers or releaseTicketNumbers.
  held.records_ = std::move(*f);
  if (read) {
    if (const Status st = readTicketNumbers(held); !st) {
      (void)held.records_.close();
      return st;
    }
  }
  return held;
}

Status readTicketNumbers(TicketReservation& held) {
  const int base = ticketNumberBase(held.feature);
  Result<std::size_t> got = held.records_.readRecords(base, held.range_);
  if (!got) return got.status();
  // The read starts at `base`, not at record 1, so its offset is added to give the position in the
  // file.
  held.end_ = recordOffset(base) + *got;
  const std::span<const std::uint8_t> range(held.range_);
  const auto record = [&](int r) {
    // Turns a record number of the file into a place in the range: r = base gives record 1 of the
    // buffer, its first byte.
    return range.subspan(recordOffset(r - base + 1), kRecordBytes);
  };
  for (int c = 1; c <= kCategoryCount; ++c)
    held.numbers[static_cast<std::size_t>(c - 1)] =
        decodeSingle(record(ticketNumberRecord(held.feature, c)));
  held.bookingTerminal = decodeInt16(record(bookingMarkRecord(held.feature)));
  return Status::ok();
}

void releaseTicketNumbers(TicketReservation& held) {
  if (!held.records_.isOpen()) return;
  (void)held.records_.close();  // closing releases the range
}

// Puts the numbers and the booking mark into the range and writes it in one piece; its other
// records go back as they were read. The range stays locked, so this can be called again before
// the commit.
Status writeTicketNumbers(TicketReservation& held) {
  if (!held.records_.isOpen()) return ErrorCode::BadFile;
  const int base = ticketNumberBase(held.feature);
  const std::span<std::uint8_t> range(held.range_);
  const auto record = [&](int r) {
    return range.subspan(recordOffset(r - base + 1), kRecordBytes);
  };
  for (int c = 1; c <= kCategoryCount; ++c)
    encodeSingle(held.numbers[static_cast<std::size_t>(c - 1)],
                 record(ticketNumberRecord(held.feature, c)));
  encodeInt16(held.bookingTerminal, record(bookingMarkRecord(held.feature)));
  Status st = held.records_.writeRecords(base, held.range_);
  if (st) {
    // The file may already have reached this far, so the end never moves back.
    held.end_ = std::max<std::uint64_t>(held.end_, recordOffset(base) + held.range_.size());
    st = held.records_.flush();
  }
  return st;
}

// The numbers are written and flushed before the range is unlocked, so a station waiting for it
// goes on to read the new ones. Unlocking and closing happen even after a failed write, and the
// first error is returned.
Status commitTicketNumbers(TicketReservation& held) {
  if (!held.records_.isOpen()) return ErrorCode::BadFile;
  Status st = writeTicketNumbers(held);
  const int base = ticketNumberBase(held.feature);
  const Status un = held.records_.unlockRecords(base, base + kTicketNumberRecords - 1);
  if (st) st = un;
  const Status closed = held.records_.close();
  return st ? closed : st;
}

// Writes and flushes just the mark's record, leaving the ticket numbers in the file alone.
Status writeBookingMark(TicketReservation& held, std::int16_t terminal) {
  if (!held.records_.isOpen()) return ErrorCode::BadFile;
  const int record = bookingMarkRecord(held.feature);
  Status st = held.records_.writeInt16(record, terminal);
  if (st) st = held.records_.flush();
  if (st) {
    held.bookingTerminal = terminal;
    const std::size_t at = recordOffset(record - ticketNumberBase(held.feature) + 1);
    // The range in memory takes the same mark, with the rest of the record zeroed. Otherwise
    // makeRoomForTicketNumbers, which writes the range as it stands, would put the old mark back.
    std::fill_n(held.range_.begin() + static_cast<std::ptrdiff_t>(at), kRecordBytes, 0);
    encodeInt16(terminal, std::span<std::uint8_t>(held.range_).subspan(at, kRecordBytes));
  }
  return st;
}

// Writes the range without encoding `numbers` into it, so numbers changed in memory do not reach
// the file yet. It does nothing when the file already covers the range.
Status makeRoomForTicketNumbers(TicketReservation& held) {
  if (!held.records_.isOpen()) return ErrorCode::BadFile;
  const int base = ticketNumberBase(held.feature);
  if (held.end_ >= recordOffset(base) + held.range_.size()) return Status::ok();
  const Status st = held.records_.writeRecords(base, held.range_);
  if (st) held.end_ = recordOffset(base) + held.range_.size();
  return st;
}

Status clearBookingMark(TicketReservation& held) {
  if (!held.records_.isOpen()) return ErrorCode::BadFile;
  const Status st = held.records_.writeInt16(bookingMarkRecord(held.feature), 0);
  if (st) held.bookingTerminal = 0;
  return st;
}

namespace {

// The records 1-32 of a terminal's total file as this program last read or wrote them, good
// while it keeps its files open and nothing kept was to be read afresh since.
struct TotalsCopy {
  // The file name the copy belongs to; empty means there is no valid copy.
  std::string key;
  // keptContentGeneration() when the copy was filled. Once that has moved on, holdTotals reads the
  // file again.
  std::uint64_t generation = 0;
  std::vector<std::uint8_t> bytes;
  std::uint64_t end = 0;
};
TotalsCopy& totalsCopy() {
  static TotalsCopy copy;
  return copy;
}

}  // namespace

Result<HeldTotals> holdTotals(int terminal) {
  HeldTotals held;
  held.name_ = terminalTotalFileName(terminal);
  Result<RecordFile> f = RecordFile::open(held.name_);
  if (!f) return f.code();
  held.file_ = std::move(*f);
  TotalsCopy& copy = totalsCopy();
  // An empty key means files are not being kept open; the copy is then neither used nor filled.
  const std::string key = keepingFilesOpen() ? held.name_ : std::string();
  if (!key.empty() && copy.key == key && copy.generation == keptContentGeneration()) {
    held.bytes_ = copy.bytes;
    held.end_ = copy.end;
  } else {
    // Dropped before the read, so that a failed read cannot leave an outdated copy for the next
    // call.
    copy.key.clear();
    Result<std::size_t> got = held.file_.readRecords(1, held.bytes_);
    if (!got) return held.finish(got.status());
    held.end_ = *got;
    if (!key.empty()) {
      copy.key = key;
      copy.generation = keptContentGeneration();
      copy.bytes = held.bytes_;
      copy.end = held.end_;
    }
  }
  held.decode();
  return held;
}

// Takes the values out of the image. It runs after loading and after each successful write, so
// `values` shows what the file was last known to hold.
void HeldTotals::decode() {
  const std::span<const std::uint8_t> b(bytes_);
  values.moneyTotal = decodeSingle(recordIn(b, 1, 1));
  values.lastSale = decodeSingle(recordIn(b, 1, 10));
  values.multiSales = decodeInt16(recordIn(b, 1, 28));
  values.multiOpen = decodeInt16(recordIn(b, 1, 29));
  values.multiSubtotal = decodeSingle(recordIn(b, 1, 30));
  values.returnToFeatures = decodeInt16(recordIn(b, 1, 32));
}

namespace {

// The copy kept of the file follows what was written to it, or is dropped when a write
// failed.
void wrote(const std::string& name, const std::vector<std::uint8_t>& bytes, std::uint64_t end,
           const Status& st) {
  TotalsCopy& copy = totalsCopy();
  // A copy belonging to another terminal's file is left alone.
  if (copy.key.empty() || copy.key != name) return;
  if (!st) {
    // After a failed write the file's content is uncertain, so the next holdTotals has to read it.
    copy.key.clear();
    return;
  }
  copy.bytes = bytes;
  copy.end = end;
}

}  // namespace

// Record 30 is the last one `write` covers. A file that ends before it is lengthened with the
// image's records 1-30 as they stand.
Status HeldTotals::makeRoom() {
  constexpr int kLast = 30;
  if (recordOffset(kLast) + kRecordBytes <= end_) return Status::ok();
  const Status st =
      file_.writeRecords(1, std::span<const std::uint8_t>(bytes_).first(kLast * kRecordBytes));
  if (st) end_ = std::max<std::uint64_t>(end_, kLast * kRecordBytes);
  wrote(name_, bytes_, end_, st);
  return st;
}

// Sets records 1, 10 and 30 and writes 1-30 in one piece; the records between go back as they
// stand in the image. `values` changes only if the write succeeds.
Status HeldTotals::write(float moneyTotal, float lastSale, float multiSubtotal) {
  constexpr int kLast = 30;
  const std::span<std::uint8_t> b(bytes_);
  const auto record = [&](int r) { return b.subspan(recordOffset(r), kRecordBytes); };
  encodeSingle(moneyTotal, record(1));
  encodeSingle(lastSale, record(10));
  encodeSingle(multiSubtotal, record(30));
  const Status st = file_.writeRecords(1, b.first(kLast * kRecordBytes));
  if (st) end_ = std::max<std::uint64_t>(end_, kLast * kRecordBytes);
  wrote(name_, bytes_, end_, st);
  if (st) decode();
  return st;
}

Status HeldTotals::writeInt16(int record, std::int16_t value) {
  // The image holds records 1-32 only. Any other number goes straight to the file, and neither the
  // image nor the copy is involved.
  if (record < 1 || record > 32) return file_.writeInt16(record, value);
  const std::span<std::uint8_t> rec =
      std::span<std::uint8_t>(bytes_).subspan(recordOffset(record), kRecordBytes);
  // Clears the whole record first, so that no bytes of an earlier value remain beside the 16-bit
  // one.
  std::fill(rec.begin(), rec.end(), std::uint8_t{0});
  encodeInt16(value, rec);
  const Status st = file_.writeRecords(record, rec);
  if (st) end_ = std::max<std::uint64_t>(end_, recordOffset(record) + kRecordBytes);
  wrote(name_, bytes_, end_, st);
  if (st) decode();
  return st;
}

// Flushes only when all went well so far, but closes in every case. A close error is reported only
// if there was none before it.
Status HeldTotals::finish(Status st) {
  if (st) st = file_.flush();
  const Status closed = file_.close();
  return st ? closed : st;
}

Status readTerminalTotals(TerminalTotals& totals) {
  Result<HeldTotals> held = holdTotals(stationNumber());
  if (!held) return held.status();
  totals = held->values;
  return held->finish();
}

// With a money total of 100, an open multi-sale at 20 and a sale of 12.50, it writes 112.50, last
// sale 12.50 and subtotal 32.50. With no multi-sale open the subtotal becomes 0. The new totals
// are returned only if writing and finishing both succeeded.
Result<SaleTotals> addSaleToTotals(float amount) {
  Result<HeldTotals> held = holdTotals(stationNumber());
  if (!held) return held.status();
  const TerminalTotals& v = held->values;
  SaleTotals t;
  t.moneyTotal = v.moneyTotal + amount;
  t.multiSaleOpen = multiSaleOpen(v.multiOpen);
  t.multiSubtotal = t.multiSaleOpen ? v.multiSubtotal + amount : 0.0f;
  const Status st = held->finish(held->write(t.moneyTotal, amount, t.multiSubtotal));
  if (!st) return st;
  return t;
}

// Only the money total falls; the last sale and the multi-sale subtotal are written back as they
// were, because `write` always sets all three.
Status subtractRefundFromTotal(float amount) {
  Result<HeldTotals> held = holdTotals(stationNumber());
  if (!held) return held.status();
  const TerminalTotals v = held->values;
  return held->finish(held->write(v.moneyTotal - amount, v.lastSale, v.multiSubtotal));
}

Result<std::int16_t> countMultiSale() {
  Result<HeldTotals> held = holdTotals(stationNumber());
  if (!held) return held.status();
  const std::int16_t v = held->values.multiSales;
  // At 32,767 the count is refused with Overflow and the file is still finished.
  if (!fits16(v + 1)) return held->finish(ErrorCode::Overflow);
  const auto next = static_cast<std::int16_t>(v + 1);
  if (Status st = held->finish(held->writeInt16(28, next)); !st) return st;
  return next;
}

// Record 32 lies beyond the 30 records that HeldTotals::write covers, so it is written on its own.
Status writeReturnToFeatures(std::int16_t value) {
  Result<HeldTotals> held = holdTotals(stationNumber());
  if (!held) return held.status();
  return held->finish(held->writeInt16(32, value));
}

}  // namespace box
