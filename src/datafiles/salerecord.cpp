#include "datafiles/salerecord.h"

#include "datafiles/station.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/station.h"
#include "platform/file.h"

namespace box {
namespace {

// The note's first byte says how far the sale got.
constexpr char kNoSale = '-';
constexpr char kPending = 'P';
constexpr char kSeatsBooked = 'S';
constexpr char kBooked = 'B';

// Terminal-total records a sale writes.
constexpr int kMoneyRecord = 1;
constexpr int kLastSaleRecord = 10;
constexpr int kMultiOpenRecord = 29;
constexpr int kSubtotalRecord = 30;

// Everything the next start needs to finish or drop the sale.
struct SaleNote {
  char phase = kNoSale;
  int feature = 0;
  int showing = 0;
  CategoryCounts counts{};
  std::array<float, kCategoryCount> numbersAfter{};
  std::int16_t seatsBefore = 0;
  CategoryCounts hoursBefore{};
  float moneyBefore = 0.0f;
  std::int16_t multiOpen = 0;
  float subtotalBefore = 0.0f;
  float amount = 0.0f;
  std::uint64_t journalAt = 0;
  std::string journalName;
  std::string lines;  // the journal lines, as written
};

std::string floatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::string encode(const SaleNote& n) {
  std::string s;
  s += n.phase;
  s += "\r\n" + std::to_string(n.feature) + ' ' + std::to_string(n.showing) + "\r\n";
  for (std::int16_t c : n.counts) s += std::to_string(c) + ' ';
  s += "\r\n";
  for (float v : n.numbersAfter) s += floatText(v) + ' ';
  s += "\r\n" + std::to_string(n.seatsBefore) + ' ';
  for (std::int16_t h : n.hoursBefore) s += std::to_string(h) + ' ';
  s += "\r\n" + floatText(n.moneyBefore) + ' ' + std::to_string(n.multiOpen) + ' ' +
       floatText(n.subtotalBefore) + ' ' + floatText(n.amount) + "\r\n";
  s += std::to_string(n.journalAt) + ' ' + std::to_string(n.lines.size()) + "\r\n";
  s += n.journalName + "\r\n";
  s += n.lines;
  return s;
}

std::optional<SaleNote> decode(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  SaleNote n;
  n.phase = bytes[0];
  if (n.phase != kPending && n.phase != kSeatsBooked && n.phase != kBooked) return std::nullopt;
  std::istringstream in(bytes.substr(1));
  in >> n.feature >> n.showing;
  for (std::int16_t& c : n.counts) in >> c;
  for (float& v : n.numbersAfter) in >> v;
  in >> n.seatsBefore;
  for (std::int16_t& h : n.hoursBefore) in >> h;
  std::size_t length = 0;
  in >> n.moneyBefore >> n.multiOpen >> n.subtotalBefore >> n.amount >> n.journalAt >> length;
  if (!in) return std::nullopt;
  in.ignore(2);  // CR LF
  if (!std::getline(in, n.journalName)) return std::nullopt;
  if (!n.journalName.empty() && n.journalName.back() == '\r') n.journalName.pop_back();
  const std::size_t start = 1 + static_cast<std::size_t>(in.tellg());
  if (start > bytes.size() || bytes.size() - start < length) return std::nullopt;
  n.lines = bytes.substr(start, length);
  if (n.feature < 1 || n.feature > kFeatureCount) return std::nullopt;
  if (n.showing < 1 || n.showing > kShowingCount) return std::nullopt;
  return n;
}

Status flushed(File& f) { return durableCommits() ? f.sync() : Status::ok(); }

Result<std::string> readWhole(File& f) {
  std::string bytes;
  std::uint8_t buf[4096];
  for (std::uint64_t at = 0;;) {
    Result<std::size_t> n = f.readAt(at, buf);
    if (!n) return n.status();
    if (*n == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(buf), *n);
    at += *n;
  }
}

// Only the pending note must reach the disk before the journal lines do; a later phase lost
// in a power cut leaves an earlier one, which the next start settles the same way (it only
// looks at what the shared files hold). A kill keeps every write.
Status setPhase(File& note, char phase) { return note.writeAt(0, std::string_view(&phase, 1)); }

// A whole record written back as it stands, so that the later write of it takes no new room
// on the disk. Only records past the end of the file need it.
Status makeRoom(RecordFile& f, int record, std::uint64_t size) {
  if (recordOffset(record) + kRecordBytes <= size) return Status::ok();
  std::array<std::uint8_t, kRecordBytes> rec{};
  Result<std::size_t> n = f.file().readAt(recordOffset(record), rec);
  if (!n) return n.status();
  return f.file().writeAt(recordOffset(record), rec);
}

// Bytes of the journal from `at` on, as many as `want`.
Result<std::string> journalBytes(File& journal, std::uint64_t at, std::size_t want) {
  std::string bytes(want, '\0');
  Result<std::size_t> n = journal.readAt(
      at, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), want));
  if (!n) return n.status();
  bytes.resize(*n);
  return bytes;
}

struct TotalsFile {
  RecordFile file;
  float money = 0.0f;
  std::int16_t multiOpen = 0;
  float subtotal = 0.0f;
};

Result<TotalsFile> openTotals(int terminal) {
  Result<RecordFile> f = RecordFile::open(terminalTotalFileName(terminal));
  if (!f) return f.status();
  TotalsFile t;
  Result<float> money = f->readSingle(kMoneyRecord);
  Result<std::int16_t> open = f->readInt16(kMultiOpenRecord);
  Result<float> sub = f->readSingle(kSubtotalRecord);
  if (!money) return money.status();
  if (!open) return open.status();
  if (!sub) return sub.status();
  t.money = *money;
  t.multiOpen = *open;
  t.subtotal = *sub;
  t.file = std::move(*f);
  return t;
}

// The terminal totals as the sale leaves them, from the values before it.
SaleTotals totalsAfter(const SaleNote& n) {
  SaleTotals t;
  t.moneyTotal = n.moneyBefore + n.amount;
  t.multiSaleOpen = multiSaleOpen(n.multiOpen);
  t.multiSubtotal = t.multiSaleOpen ? n.subtotalBefore + n.amount : 0.0f;
  return t;
}

Status writeTotals(TotalsFile& f, const SaleNote& n) {
  const SaleTotals t = totalsAfter(n);
  Status st = f.file.writeSingle(kMoneyRecord, t.moneyTotal);
  if (st) st = f.file.writeSingle(kSubtotalRecord, t.multiSubtotal);
  if (st) st = f.file.writeSingle(kLastSaleRecord, n.amount);
  if (st) st = f.file.flush();
  return st;
}

Status writeSeats(HeldSeats& seats, const SaleNote& n) {
  int total = 0;
  CategoryCounts hours = n.hoursBefore;
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    total += n.counts[c];
    hours[c] = static_cast<std::int16_t>(hours[c] + n.counts[c]);
  }
  return seats.write(n.showing, static_cast<std::int16_t>(n.seatsBefore + total), hours);
}

// The locks of one sale, taken in the fixed order and given back in reverse, numbers last.
struct SaleLocks {
  std::optional<TicketReservation> numbers;
  std::optional<Journal> journal;
  std::optional<HeldSeats> seats;

  ~SaleLocks() { release(); }
  void release() {
    if (seats) (void)seats->finish();
    seats.reset();
    if (journal) (void)journal->close();
    journal.reset();
    if (numbers) releaseTicketNumbers(*numbers);
    numbers.reset();
  }

  Status take(int feature, const std::string& journalName, SaleFault& fault) {
    Result<TicketReservation> r = reserveTicketNumbers(feature);
    if (!r) return failed(r.status(), std::string(kTicketNumberFile), fault);
    numbers = std::move(*r);
    Result<Journal> j = Journal::open(journalName);
    if (!j) return failed(j.status(), journalName, fault);
    journal = std::move(*j);
    std::string name;
    Result<HeldSeats> s = holdSeats(feature, &name);
    if (!s) return failed(s.status(), name, fault);
    seats = std::move(*s);
    return Status::ok();
  }

  static Status failed(Status st, std::string file, SaleFault& fault) {
    fault.code = st.code();
    fault.file = std::move(file);
    return st;
  }
};

// The note, locked whole while a sale is booked or settled: one terminal's programs never
// book over each other's note.
// A booking creates it; settling only looks at one that is there.
Result<File> openNote(int terminal, OpenMode mode = OpenMode::Record) {
  return File::openLocked(saleNoteFileName(terminal), mode, LockWait::Wait);
}

// Settles the note open in `noteFile`. A sale booked whole is only reported at a start
// (`atStart`); a booking goes on over it.
Result<RecoveredSale> settle(File& noteFile, int terminal, bool atStart, SaleFault& fault);

}  // namespace

int SaleOrder::tickets() const {
  int n = 0;
  for (std::int16_t c : counts) n += c;
  return n;
}

Result<RecoveredSale> recoverSale(int terminal) {
  Result<File> note = openNote(terminal, OpenMode::Input);
  if (!note) {
    if (note.code() == ErrorCode::FileNotFound) return RecoveredSale{};
    return note.status();
  }
  SaleFault fault;
  Result<RecoveredSale> r = settle(*note, terminal, true, fault);
  const Status closed = note->close();
  if (r && !closed) return closed;
  return r;
}

namespace {

Result<RecoveredSale> settle(File& noteFile, int terminal, bool atStart, SaleFault& fault) {
  Result<std::string> bytes = readWhole(noteFile);
  if (!bytes) return bytes.status();
  const std::optional<SaleNote> note = decode(*bytes);
  if (!note) return RecoveredSale{};
  RecoveredSale found;
  for (std::int16_t c : note->counts) found.tickets += c;
  if (note->phase == kBooked) {
    if (!atStart) return RecoveredSale{};
    found.what = SaleRecovery::PrintingCut;
    if (Status st = setPhase(noteFile, kNoSale); !st) return st;
    return found;
  }

  SaleLocks locks;
  if (Status st = locks.take(note->feature, note->journalName, fault); !st) return st;
  Result<std::uint64_t> size = locks.journal->file().size();
  if (!size) return size.status();
  // The journal is held for appending only; it is read through a second open of its own,
  // under the lock this station holds.
  Result<File> reader = File::open(note->journalName, OpenMode::Input);
  if (!reader) return reader.status();
  Result<std::string> there = journalBytes(*reader, note->journalAt, note->lines.size());
  (void)reader->close();
  if (!there) return there.status();

  if (*there != note->lines) {
    // The lines never went out whole. A piece of them at the very end of the journal is cut
    // off; lines of other stations after it are left alone.
    if (*size > note->journalAt && *size - note->journalAt < note->lines.size() &&
        note->lines.compare(0, there->size(), *there) == 0) {
      if (Status st = locks.journal->file().truncate(note->journalAt); !st) return st;
    }
    found.what = SaleRecovery::NotBooked;
  } else {
    found.what = SaleRecovery::Finished;
    // Each of the seven records still as before the sale was not booked yet: the sale may
    // have been cut off between any two of them.
    HeldSeats& seats = *locks.seats;
    const auto i = static_cast<std::size_t>(note->showing - 1);
    Status st;
    if (note->phase == kPending) {
      int total = 0;
      CategoryCounts hours = seats.hours[i];
      for (std::size_t c = 0; c < kCategoryCount; ++c) {
        total += note->counts[c];
        if (hours[c] == note->hoursBefore[c])
          hours[c] = static_cast<std::int16_t>(hours[c] + note->counts[c]);
      }
      const std::int16_t sold = seats.seats[i] == note->seatsBefore
                                    ? static_cast<std::int16_t>(note->seatsBefore + total)
                                    : seats.seats[i];
      st = seats.write(note->showing, sold, hours);
    }
    if (st) st = seats.finish();
    locks.seats.reset();
    if (!st) return st;
    // The totals belong to this terminal alone: unchanged means not booked, and the total
    // already moved on may have been cut off before the last sale and the subtotal. All three
    // are written as the sale leaves them.
    Result<TotalsFile> totals = openTotals(terminal);
    if (!totals) return totals.status();
    if (totals->money == note->moneyBefore || totals->money == totalsAfter(*note).moneyTotal)
      st = writeTotals(*totals, *note);
    st = totals->file.finish(st);
    if (!st) return st;
    // Numbers only grow.
    TicketReservation& numbers = *locks.numbers;
    for (std::size_t c = 0; c < kCategoryCount; ++c)
      if (numbers.numbers[c] < note->numbersAfter[c]) numbers.numbers[c] = note->numbersAfter[c];
    st = commitTicketNumbers(numbers);
    locks.numbers.reset();
    if (!st) return st;
  }
  if (Status st = setPhase(noteFile, kNoSale); !st) return st;
  return found;
}

}  // namespace

Result<BookedSale> bookSaleRecords(const SaleOrder& order, SaleFault& fault) {
  fault = {};
  const auto stop = [&fault](Status st, std::string file = {}) -> Result<BookedSale> {
    if (fault.code == ErrorCode::Ok) {
      fault.code = st.code();
      fault.file = std::move(file);
    }
    return st;
  };
  if (order.feature < 1 || order.feature > kFeatureCount || order.showing < 1 ||
      order.showing > kShowingCount)
    return stop(ErrorCode::InvalidArgument);

  // A sale left unsettled (a disk that was full, a file that was refused) is settled first:
  // its note must not be written over.
  Result<File> noteFile = openNote(order.terminal);
  if (!noteFile) return stop(noteFile.status(), saleNoteFileName(order.terminal));
  if (Result<RecoveredSale> before = settle(*noteFile, order.terminal, false, fault); !before)
    return stop(before.status(), saleNoteFileName(order.terminal));

  // 1. The locks, and every check that can refuse the sale.
  SaleLocks locks;
  if (Status st = locks.take(order.feature, order.journalName, fault); !st) return stop(st);
  HeldSeats& seats = *locks.seats;
  if (Status st = seats.fits(order.showing, order.counts); !st) return stop(st);
  Result<TotalsFile> totals = openTotals(order.terminal);
  if (!totals) return stop(totals.status(), terminalTotalFileName(order.terminal));
  SaleNote note;
  note.feature = order.feature;
  note.showing = order.showing;
  note.counts = order.counts;
  note.journalName = order.journalName;
  const auto i = static_cast<std::size_t>(order.showing - 1);
  note.seatsBefore = seats.seats[i];
  note.hoursBefore = seats.hours[i];
  note.moneyBefore = totals->money;
  note.multiOpen = totals->multiOpen;
  note.subtotalBefore = totals->subtotal;

  BookedSale booked;
  TicketReservation& numbers = *locks.numbers;
  booked.firstNumbers = numbers.numbers;
  note.numbersAfter = numbers.numbers;
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    for (int t = 0; t < order.counts[c]; ++t) {
      note.lines +=
          formatTicketLine(order.time, order.featureTitle, order.showTimeText, note.numbersAfter[c],
                           order.categoryNames[c], order.prices[c], order.terminal);
      note.numbersAfter[c] += 1.0f;
      note.amount += order.prices[c];
    }
  }
  booked.amount = note.amount;
  booked.totals = totalsAfter(note);

  // 2. Room on the disk for every record the sale writes.
  {
    Status st;
    const auto room = [&st](RecordFile& f, std::initializer_list<int> records) {
      Result<std::uint64_t> size = f.file().size();
      if (!size) st = size.status();
      for (int r : records)
        if (st) st = makeRoom(f, r, *size);
    };
    const int base = ticketNumberBase(order.feature);
    room(numbers.records(), {base, base + 10, base + 20, base + 25, base + 30, base + 35});
    if (!st) return stop(st, std::string(kTicketNumberFile));
    room(seats.seatRecords(), {seatsRecord(order.showing)});
    if (!st) return stop(st, seats.seatsName());
    room(seats.hourRecords(),
         {attendanceRecord(order.showing, 1), attendanceRecord(order.showing, 6)});
    if (!st) return stop(st, seats.hoursName());
    room(totals->file, {kMoneyRecord, kLastSaleRecord, kSubtotalRecord});
    if (!st) return stop(st, terminalTotalFileName(order.terminal));
  }

  // 3. The note.
  note.phase = kPending;
  Result<std::uint64_t> journalEnd = locks.journal->file().size();
  if (!journalEnd) return stop(journalEnd.status(), order.journalName);
  note.journalAt = *journalEnd;
  if (Status st = noteFile->writeAt(0, encode(note)); !st || !(st = flushed(*noteFile))) {
    (void)setPhase(*noteFile, kNoSale);
    return stop(st, saleNoteFileName(order.terminal));
  }

  // 4. The journal, flushed as it is closed: a disk full here leaves no piece of a line and
  // no sale.
  if (Status st = locks.journal->append(note.lines); !st) {
    (void)setPhase(*noteFile, kNoSale);
    return stop(st, order.journalName);
  }
  const Status journalled = locks.journal->close();
  locks.journal.reset();
  if (!journalled) {
    // The lines may not have reached the disk: the note stays pending, and the next start
    // finds out which.
    return stop(journalled, order.journalName);
  }

  // 5. bookSale. From here on a failure leaves the note pending for the next start.
  if (Status st = writeSeats(seats, note); !st || !(st = seats.finish())) {
    locks.seats.reset();
    return stop(st, seats.seatsName());
  }
  locks.seats.reset();
  if (Status st = setPhase(*noteFile, kSeatsBooked); !st)
    return stop(st, saleNoteFileName(order.terminal));

  // 6. The terminal totals.
  if (Status st = writeTotals(*totals, note); !st || !(st = totals->file.finish()))
    return stop(st, terminalTotalFileName(order.terminal));

  // 7. commitTicketNumbers.
  numbers.numbers = note.numbersAfter;
  const Status written = commitTicketNumbers(numbers);
  locks.numbers.reset();
  if (!written) return stop(written, std::string(kTicketNumberFile));

  // 8. Booked: the tickets may print.
  if (Status st = setPhase(*noteFile, kBooked); !st)
    return stop(st, saleNoteFileName(order.terminal));
  locks.release();
  (void)noteFile->close();
  return booked;
}

Status markSalePrinted(int terminal) {
  Result<File> f = openNote(terminal);
  if (!f) return f.status();
  const Status st = setPhase(*f, kNoSale);
  const Status closed = f->close();
  return st ? closed : st;
}

}  // namespace box
