#include "datafiles/counters.h"

#include <vector>

#include "datafiles/station.h"
#include "datafiles/steps.h"

namespace box {
namespace {

// Records 1..count of an open record file in one read; the ones past the end are zero.
Result<std::vector<std::uint8_t>> readRecords(RecordFile& f, int first, int count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kRecordBytes, 0);
  Result<std::size_t> n = f.file().readAt(recordOffset(first), bytes);
  if (!n) return n.code();
  return bytes;
}

std::span<const std::uint8_t> recordIn(const std::vector<std::uint8_t>& bytes, int first,
                                       int record) {
  return std::span<const std::uint8_t>(bytes).subspan(
      static_cast<std::size_t>(record - first) * kRecordBytes, kRecordBytes);
}

bool fits16(int v) { return v >= -32768 && v <= 32767; }

}  // namespace

Status readSeats(int feature, SeatCounts& seatsSold) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  Result<RecordFile> f = RecordFile::openLocked(seatsFileName(feature), LockWait::Wait);
  if (!f) return f.code();
  Result<std::vector<std::uint8_t>> bytes = readRecords(*f, 1, seatsRecord(kShowingCount));
  if (bytes)
    for (int s = 1; s <= kShowingCount; ++s)
      seatsSold[static_cast<std::size_t>(s - 1)] = decodeInt16(recordIn(*bytes, 1, seatsRecord(s)));
  return f->finish(bytes.status());
}

Status readTicketsSold(int feature, int& sold) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  if (!fileExists(seatsFileName(feature))) {
    sold = 0;
    return Status::ok();
  }
  SeatCounts counts{};
  const Status st = readSeats(feature, counts);
  if (!st) return st;
  sold = 0;
  for (std::int16_t c : counts) sold += c;
  return st;
}

Result<int> clearSalesCounters(int feature) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  if (!fileExists(seatsFileName(feature)) && !fileExists(attendanceFileName(feature))) return 0;
  Result<RecordFile> seats = RecordFile::openLocked(seatsFileName(feature), LockWait::Wait);
  if (!seats) return seats.code();
  Result<RecordFile> hours = RecordFile::openLocked(attendanceFileName(feature), LockWait::Wait);
  if (!hours) return seats->finish(hours.status());
  int held = 0;
  Status st;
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
  const Status a = hours->finish(st);
  const Status b = seats->finish(st);
  if (!st) return st;
  if (!a) return a;
  if (!b) return b;
  return held;
}

Result<HeldSeats> holdSeats(int feature, std::string* failedFile) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  HeldSeats held;
  held.feature = feature;
  const auto failed = [&](const std::string& name, Status st) -> Result<HeldSeats> {
    if (failedFile != nullptr) *failedFile = name;
    return held.finish(st);
  };
  Result<RecordFile> seats = RecordFile::openLocked(held.seatsName(), LockWait::Wait);
  if (!seats) return failed(held.seatsName(), seats.status());
  held.seatFile_ = std::move(*seats);
  Result<RecordFile> hours = RecordFile::openLocked(held.hoursName(), LockWait::Wait);
  if (!hours) return failed(held.hoursName(), hours.status());
  held.hourFile_ = std::move(*hours);

  Result<std::vector<std::uint8_t>> seatBytes =
      readRecords(held.seatFile_, 1, seatsRecord(kShowingCount));
  if (!seatBytes) return failed(held.seatsName(), seatBytes.status());
  const int lastHour = attendanceRecord(kShowingCount, kCategoryCount);
  Result<std::vector<std::uint8_t>> hourBytes = readRecords(held.hourFile_, 1, lastHour);
  if (!hourBytes) return failed(held.hoursName(), hourBytes.status());
  for (int s = 1; s <= kShowingCount; ++s) {
    const auto i = static_cast<std::size_t>(s - 1);
    held.seats[i] = decodeInt16(recordIn(*seatBytes, 1, seatsRecord(s)));
    for (int c = 1; c <= kCategoryCount; ++c)
      held.hours[i][static_cast<std::size_t>(c - 1)] =
          decodeInt16(recordIn(*hourBytes, 1, attendanceRecord(s, c)));
  }
  return held;
}

Status HeldSeats::fits(int showing, const CategoryCounts& quantities) const {
  if (showing < 1 || showing > kShowingCount) return ErrorCode::InvalidArgument;
  const auto i = static_cast<std::size_t>(showing - 1);
  int total = 0;
  for (std::int16_t q : quantities) total += q;
  bool ok = fits16(seats[i] + total);
  for (std::size_t c = 0; c < kCategoryCount; ++c) ok = ok && fits16(hours[i][c] + quantities[c]);
  return ok ? Status::ok() : ErrorCode::Overflow;
}

Status HeldSeats::write(int showing, std::int16_t seatsSold, const CategoryCounts& attendance) {
  if (showing < 1 || showing > kShowingCount) return ErrorCode::InvalidArgument;
  Status st = seatFile_.writeInt16(seatsRecord(showing), seatsSold);
  // The six attendance records lie side by side: one write.
  std::array<std::uint8_t, kCategoryCount * kRecordBytes> records{};
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    encodeInt16(attendance[c], std::span<std::uint8_t>(records).subspan(c * kRecordBytes));
  if (st) st = hourFile_.writeRecords(attendanceRecord(showing, 1), records);
  if (st) {
    const auto i = static_cast<std::size_t>(showing - 1);
    seats[i] = seatsSold;
    hours[i] = attendance;
  }
  return st;
}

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
  if (st) {
    const auto i = static_cast<std::size_t>(showing - 1);
    int total = 0;
    CategoryCounts counts = held->hours[i];
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
      total += quantities[c];
      counts[c] = static_cast<std::int16_t>(counts[c] + quantities[c]);
    }
    st = held->write(showing, static_cast<std::int16_t>(held->seats[i] + total), counts);
  }
  return held->finish(st);
}

Result<TicketReservation> reserveTicketNumbers(int feature) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  const int base = ticketNumberBase(feature);
  Result<RecordFile> f = RecordFile::open(kTicketNumberFile);
  if (!f) return f.code();
  // Held while the tickets print: another station selling this feature waits here, others
  // lock ranges of their own.
  if (Status st = f->lockRecords(base, base + 35, LockWait::Wait); !st) {
    (void)f->close();
    return st;
  }
  Result<std::vector<std::uint8_t>> bytes = readRecords(*f, base, 36);
  if (!bytes) {
    (void)f->unlockRecords(base, base + 35);
    (void)f->close();
    return bytes.code();
  }
  TicketReservation held;
  held.feature = feature;
  for (int c = 1; c <= kCategoryCount; ++c)
    held.numbers[static_cast<std::size_t>(c - 1)] =
        decodeSingle(recordIn(*bytes, base, ticketNumberRecord(feature, c)));
  held.bookingTerminal = decodeInt16(recordIn(*bytes, base, bookingMarkRecord(feature)));
  held.records_ = std::move(*f);
  return held;
}

void releaseTicketNumbers(TicketReservation& held) {
  if (!held.records_.isOpen()) return;
  (void)held.records_.close();  // closing releases the range
}

Status commitTicketNumbers(TicketReservation& held) {
  if (!held.records_.isOpen()) return ErrorCode::BadFile;
  const int base = ticketNumberBase(held.feature);
  // Category 1's number and the booking mark beside it in one write.
  std::array<std::uint8_t, 2 * kRecordBytes> first{};
  encodeSingle(held.numbers[0], first);
  encodeInt16(held.bookingTerminal, std::span<std::uint8_t>(first).subspan(kRecordBytes));
  Status st = held.records_.writeRecords(base, first);
  for (int c = 2; st && c <= kCategoryCount; ++c)
    st = held.records_.writeSingle(ticketNumberRecord(held.feature, c),
                                   held.numbers[static_cast<std::size_t>(c - 1)]);
  if (st) st = held.records_.flush();
  const Status un = held.records_.unlockRecords(base, base + 35);
  if (st) st = un;
  const Status closed = held.records_.close();
  return st ? closed : st;
}

Status writeBookingMark(TicketReservation& held, std::int16_t terminal) {
  if (!held.records_.isOpen()) return ErrorCode::BadFile;
  Status st = held.records_.writeInt16(bookingMarkRecord(held.feature), terminal);
  if (st) st = held.records_.flush();
  if (st) held.bookingTerminal = terminal;
  return st;
}

Status readTerminalTotals(TerminalTotals& totals) {
  Result<RecordFile> f = RecordFile::open(terminalTotalFileName(stationNumber()));
  if (!f) return f.code();
  Result<std::vector<std::uint8_t>> b = readRecords(*f, 1, 32);
  if (b) {
    totals.moneyTotal = decodeSingle(recordIn(*b, 1, 1));
    totals.lastSale = decodeSingle(recordIn(*b, 1, 10));
    totals.multiSales = decodeInt16(recordIn(*b, 1, 28));
    totals.multiOpen = decodeInt16(recordIn(*b, 1, 29));
    totals.multiSubtotal = decodeSingle(recordIn(*b, 1, 30));
    totals.returnToFeatures = decodeInt16(recordIn(*b, 1, 32));
  }
  return f->finish(b.status());
}

Result<SaleTotals> addSaleToTotals(float amount) {
  Result<RecordFile> f = RecordFile::open(terminalTotalFileName(stationNumber()));
  if (!f) return f.code();
  SaleTotals t;
  Status st;
  Result<float> money = f->readSingle(1);
  Result<std::int16_t> open = f->readInt16(29);
  Result<float> sub = f->readSingle(30);
  if (!money)
    st = money.status();
  else if (!open)
    st = open.status();
  else if (!sub)
    st = sub.status();
  if (st) {
    t.moneyTotal = *money + amount;
    t.multiSaleOpen = multiSaleOpen(*open);
    t.multiSubtotal = t.multiSaleOpen ? *sub + amount : 0.0f;
    st = f->writeSingle(1, t.moneyTotal);
    if (st) st = f->writeSingle(30, t.multiSubtotal);
    if (st) st = f->writeSingle(10, amount);
    if (st) st = f->flush();
  }
  st = f->finish(st);
  if (!st) return st;
  return t;
}

Status subtractRefundFromTotal(float amount) {
  Result<RecordFile> f = RecordFile::open(terminalTotalFileName(stationNumber()));
  if (!f) return f.code();
  Result<float> money = f->readSingle(1);
  Status st = money.status();
  if (st) st = f->writeSingle(1, *money - amount);
  if (st) st = f->flush();
  return f->finish(st);
}

Result<std::int16_t> countMultiSale() {
  Result<RecordFile> f = RecordFile::open(terminalTotalFileName(stationNumber()));
  if (!f) return f.code();
  Result<std::int16_t> v = f->readInt16(28);
  Status st = v.status();
  std::int16_t next = 0;
  if (st) {
    if (!fits16(*v + 1))
      st = ErrorCode::Overflow;
    else
      next = static_cast<std::int16_t>(*v + 1);
  }
  if (st) st = f->writeInt16(28, next);
  st = f->finish(st);
  if (!st) return st;
  return next;
}

Status writeReturnToFeatures(std::int16_t value) {
  return writeInt16Record(terminalTotalFileName(stationNumber()), 32, value, false);
}

}  // namespace box
