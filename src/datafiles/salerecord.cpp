#include "datafiles/salerecord.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <vector>

#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "platform/file.h"

namespace box {
namespace {

// The note's first byte says how far the booking got.
constexpr char kNoSale = '-';
constexpr char kDue = 'D';       // a take-back decided, not yet under its locks
constexpr char kPending = 'P';   // the journal lines may be out; no counter is written yet
constexpr char kCounting = 'W';  // seats, attendance (and tally) are being written
constexpr char kSeatsBooked = 'S';
constexpr char kBooked = 'B';  // a sale booked whole; its tickets print

// Terminal-total records a booking writes.
constexpr int kMoneyRecord = 1;
constexpr int kLastSaleRecord = 10;
constexpr int kMultiOpenRecord = 29;
constexpr int kSubtotalRecord = 30;

// Everything the next start needs to finish, drop or book again what was under way.
struct SaleNote {
  char phase = kNoSale;
  SaleOrder order;
  CategoryCounts change{};  // added to each category's attendance: below 0 for a take-back
  std::array<float, kCategoryCount> numbersAfter{};
  std::int16_t seatsBefore = 0;
  CategoryCounts hoursBefore{};
  CategoryCounts tallyBefore{};  // a take-back's refund tally
  float moneyBefore = 0.0f;
  std::int16_t multiOpen = 0;
  float subtotalBefore = 0.0f;
  float amount = 0.0f;    // what the terminal total moves by: below 0 for a take-back
  float lastSale = 0.0f;  // record 10 as the booking leaves it
  std::uint64_t journalAt = 0;
  std::string lines;  // the journal lines, as written
  // Written with its items (the layout since the counters got a phase of their own): a
  // pending note then certainly precedes every counter write.
  bool itemized = false;
};

bool takesBack(const SaleOrder& o) { return o.movement == Movement::TakeBack; }

// What the booking adds to each category's attendance.
CategoryCounts changeOf(const SaleOrder& o) {
  CategoryCounts change = o.counts;
  if (takesBack(o))
    for (std::int16_t& c : change) c = static_cast<std::int16_t>(-c);
  return change;
}

std::string floatText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

std::string timeText(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

template <class T, std::size_t N>
std::string listText(const std::array<T, N>& values) {
  std::string s;
  for (const T& v : values) {
    if constexpr (std::is_floating_point_v<T>)
      s += floatText(v) + ' ';
    else
      s += std::to_string(v) + ' ';
  }
  return s;
}

// The note: the positional lines the first notes had, then the journal lines, then one
// "key value" line per further item up to "end". A reader passes over keys it does not know,
// so later items can be added without a new layout.
std::string encode(const SaleNote& n) {
  const SaleOrder& o = n.order;
  std::string s;
  s += n.phase;
  s += "\r\n" + std::to_string(o.feature) + ' ' + std::to_string(o.showing) + "\r\n";
  s += listText(n.change) + "\r\n";
  s += listText(n.numbersAfter) + "\r\n";
  s += std::to_string(n.seatsBefore) + ' ' + listText(n.hoursBefore) + "\r\n";
  s += floatText(n.moneyBefore) + ' ' + std::to_string(n.multiOpen) + ' ' +
       floatText(n.subtotalBefore) + ' ' + floatText(n.amount) + "\r\n";
  s += std::to_string(n.journalAt) + ' ' + std::to_string(n.lines.size()) + "\r\n";
  s += o.journalName + "\r\n";
  s += n.lines;
  const auto item = [&s](std::string_view key, const std::string& value) {
    s.append(key).append(" ").append(value).append("\r\n");
  };
  item("movement", takesBack(o) ? "TAKEBACK" : "SALE");
  item("terminal", std::to_string(o.terminal));
  item("day", o.salesDate);
  item("counts", listText(o.counts));
  item("lastsale", floatText(n.lastSale));
  item("tally", listText(n.tallyBefore));
  item("title", o.featureTitle);
  item("show", o.showTimeText);
  for (int c = 1; c <= kCategoryCount; ++c)
    item("name" + std::to_string(c), o.categoryNames[static_cast<std::size_t>(c - 1)]);
  item("prices", listText(o.prices));
  item("first", listText(o.firstNumbers));
  s += "end\r\n";
  return s;
}

template <class T, std::size_t N>
void readList(const std::string& text, std::array<T, N>& values) {
  std::istringstream in(text);
  for (T& v : values) in >> v;
}

// The items after the journal lines, up to "end"; a note without them (written before
// they were kept) is a sale of the counts it changed.
void decodeItems(std::string_view rest, SaleNote& n) {
  SaleOrder& o = n.order;
  o.counts = n.change;
  n.lastSale = n.amount;
  std::vector<std::pair<std::string, std::string>> items;
  bool ended = false;
  while (!rest.empty()) {
    const std::size_t eol = rest.find("\r\n");
    if (eol == std::string_view::npos) break;
    const std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
    if (line == "end") {
      ended = true;
      break;
    }
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) break;
    items.emplace_back(std::string(line.substr(0, blank)), std::string(line.substr(blank + 1)));
  }
  if (!ended) return;
  n.itemized = true;
  for (const auto& [key, value] : items) {
    if (key == "movement")
      o.movement = value == "TAKEBACK" ? Movement::TakeBack : Movement::Sale;
    else if (key == "terminal")
      o.terminal = std::atoi(value.c_str());
    else if (key == "day")
      o.salesDate = value;
    else if (key == "counts")
      readList(value, o.counts);
    else if (key == "lastsale")
      n.lastSale = std::strtof(value.c_str(), nullptr);
    else if (key == "tally")
      readList(value, n.tallyBefore);
    else if (key == "title")
      o.featureTitle = value;
    else if (key == "show")
      o.showTimeText = value;
    else if (key == "prices")
      readList(value, o.prices);
    else if (key == "first")
      readList(value, o.firstNumbers);
    else if (key.size() == 5 && key.compare(0, 4, "name") == 0 && key[4] >= '1' && key[4] <= '6')
      o.categoryNames[static_cast<std::size_t>(key[4] - '1')] = value;
  }
}

std::optional<SaleNote> decode(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  SaleNote n;
  n.phase = bytes[0];
  if (n.phase != kDue && n.phase != kPending && n.phase != kCounting && n.phase != kSeatsBooked &&
      n.phase != kBooked)
    return std::nullopt;
  std::istringstream in(bytes.substr(1));
  in >> n.order.feature >> n.order.showing;
  for (std::int16_t& c : n.change) in >> c;
  for (float& v : n.numbersAfter) in >> v;
  in >> n.seatsBefore;
  for (std::int16_t& h : n.hoursBefore) in >> h;
  std::size_t length = 0;
  in >> n.moneyBefore >> n.multiOpen >> n.subtotalBefore >> n.amount >> n.journalAt >> length;
  if (!in) return std::nullopt;
  in.ignore(2);  // CR LF
  if (!std::getline(in, n.order.journalName)) return std::nullopt;
  if (!n.order.journalName.empty() && n.order.journalName.back() == '\r')
    n.order.journalName.pop_back();
  const std::size_t start = 1 + static_cast<std::size_t>(in.tellg());
  if (start > bytes.size() || bytes.size() - start < length) return std::nullopt;
  n.lines = bytes.substr(start, length);
  decodeItems(std::string_view(bytes).substr(start + length), n);
  if (n.order.feature < 1 || n.order.feature > kFeatureCount) return std::nullopt;
  if (n.order.showing < 1 || n.order.showing > kShowingCount) return std::nullopt;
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

// A whole note, flushed.
Status writeNote(File& note, const SaleNote& n) {
  const Status written = note.writeAt(0, encode(n));
  if (!written) return written;
  return flushed(note);
}

// A whole record written back as it stands, so that the later write of it takes no new room
// on the disk. Only records past the end of the file need it.
Status makeRoom(RecordFile& f, std::initializer_list<int> records) {
  Result<std::uint64_t> size = f.file().size();
  if (!size) return size.status();
  for (int record : records) {
    if (recordOffset(record) + kRecordBytes <= *size) continue;
    std::array<std::uint8_t, kRecordBytes> rec{};
    Result<std::size_t> n = f.file().readAt(recordOffset(record), rec);
    if (!n) return n.status();
    const Status written = f.file().writeAt(recordOffset(record), rec);
    if (!written) return written;
  }
  return Status::ok();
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
  float lastSale = 0.0f;
  std::int16_t multiOpen = 0;
  float subtotal = 0.0f;
};

// Records 1-30 in one read; those past the end of the file read as 0.
Result<TotalsFile> openTotals(int terminal) {
  Result<RecordFile> f = RecordFile::open(terminalTotalFileName(terminal));
  if (!f) return f.status();
  std::array<std::uint8_t, kSubtotalRecord * kRecordBytes> bytes{};
  Result<std::size_t> n = f->file().readAt(0, bytes);
  if (!n) return n.status();
  const auto record = [&bytes](int r) {
    return std::span<const std::uint8_t>(bytes).subspan(recordOffset(r), kRecordBytes);
  };
  TotalsFile t;
  t.money = decodeSingle(record(kMoneyRecord));
  t.lastSale = decodeSingle(record(kLastSaleRecord));
  t.multiOpen = decodeInt16(record(kMultiOpenRecord));
  t.subtotal = decodeSingle(record(kSubtotalRecord));
  t.file = std::move(*f);
  return t;
}

// The terminal totals as the booking leaves them, from the values before it.
SaleTotals totalsAfter(const SaleNote& n) {
  SaleTotals t;
  t.moneyTotal = n.moneyBefore + n.amount;
  t.multiSaleOpen = multiSaleOpen(n.multiOpen);
  t.multiSubtotal = t.multiSaleOpen ? n.subtotalBefore + n.amount : 0.0f;
  return t;
}

Status writeTotals(TotalsFile& f, const SaleNote& n) {
  const SaleTotals t = totalsAfter(n);
  const std::pair<int, float> records[] = {{kMoneyRecord, t.moneyTotal},
                                           {kSubtotalRecord, t.multiSubtotal},
                                           {kLastSaleRecord, n.lastSale}};
  for (const auto& [record, value] : records) {
    const Status st = f.file.writeSingle(record, value);
    if (!st) return st;
  }
  return f.file.flush();
}

Status writeSeats(HeldSeats& seats, const SaleNote& n) {
  int total = 0;
  CategoryCounts hours = n.hoursBefore;
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    total += n.change[c];
    hours[c] = static_cast<std::int16_t>(hours[c] + n.change[c]);
  }
  return seats.write(n.order.showing, static_cast<std::int16_t>(n.seatsBefore + total), hours);
}

CategoryCounts tallyAfter(const SaleNote& n) {
  CategoryCounts t = n.tallyBefore;
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    t[c] = static_cast<std::int16_t>(t[c] + n.order.counts[c]);
  return t;
}

// The locks of one booking, taken in the fixed order and given back in reverse, numbers last.
struct SaleLocks {
  std::optional<TicketReservation> numbers;
  std::optional<Journal> journal;
  std::optional<HeldSeats> seats;
  std::optional<HeldRefundTally> tally;

  ~SaleLocks() { release(); }
  void release() {
    if (tally) (void)tally->finish();
    tally.reset();
    if (seats) (void)seats->finish();
    seats.reset();
    if (journal) (void)journal->close();
    journal.reset();
    if (numbers) releaseTicketNumbers(*numbers);
    numbers.reset();
  }

  Status take(const SaleOrder& order, SaleFault& fault) {
    Result<TicketReservation> r = reserveTicketNumbers(order.feature);
    if (!r) return failed(r.status(), std::string(kTicketNumberFile), fault);
    numbers = std::move(*r);
    Result<Journal> j = Journal::open(order.journalName);
    if (!j) return failed(j.status(), order.journalName, fault);
    journal = std::move(*j);
    std::string name;
    Result<HeldSeats> s = holdSeats(order.feature, &name);
    if (!s) return failed(s.status(), name, fault);
    seats = std::move(*s);
    if (takesBack(order)) {
      Result<HeldRefundTally> t = holdRefundTally(order.feature);
      if (!t) return failed(t.status(), std::string(kRefundTallyFile), fault);
      tally = std::move(*t);
    }
    return Status::ok();
  }

  static Status failed(Status st, std::string file, SaleFault& fault) {
    fault.code = st.code();
    fault.file = std::move(file);
    return st;
  }
};

// One booking on the open note, as its numbered steps (see salerecord.h). Each step that
// fails says which file stopped it and leaves the note as the next start must find it.
class Booking {
 public:
  Booking(File& note, const SaleOrder& order, SaleFault& fault)
      : noteFile_(note), order_(order), fault_(fault) {}

  Result<BookedSale> run() {
    using Step = Status (Booking::*)();
    static constexpr Step kSteps[] = {
        &Booking::takeLocks,      &Booking::checkCounts, &Booking::composeLines,
        &Booking::makeRoomForAll, &Booking::notePending, &Booking::appendJournal,
        &Booking::bookCounters,   &Booking::moveTotals,  &Booking::commitNumbers,
        &Booking::noteBooked,
    };
    for (Step step : kSteps) {
      const Status st = (this->*step)();
      if (!st) return st;
    }
    return booked_;
  }

 private:
  // 1. The locks, and every check that can refuse the booking.
  Status takeLocks() {
    const Status locked = locks_.take(order_, fault_);
    if (!locked) return locked;
    Result<TotalsFile> totals = openTotals(order_.terminal);
    if (!totals) return stop(totals.status(), terminalTotalFileName(order_.terminal));
    totals_ = std::move(*totals);
    return Status::ok();
  }

  Status checkCounts() {
    const Status seatsFit = locks_.seats->fits(order_.showing, changeOf(order_));
    if (!seatsFit) return stop(seatsFit, {});
    if (locks_.tally) {
      const Status tallyFits = locks_.tally->fits(order_.counts);
      if (!tallyFits) return stop(tallyFits, {});
    }
    return Status::ok();
  }

  // 2. What the booking writes, from the counters as they stand under the locks; the
  // journal lines carry the time now, after every wait for a lock.
  Status composeLines() {
    SaleNote& n = note_;
    n.order = order_;
    n.change = changeOf(order_);
    const auto i = static_cast<std::size_t>(order_.showing - 1);
    n.seatsBefore = locks_.seats->seats[i];
    n.hoursBefore = locks_.seats->hours[i];
    if (locks_.tally) n.tallyBefore = locks_.tally->counts;
    n.moneyBefore = totals_->money;
    n.multiOpen = totals_->multiOpen;
    n.subtotalBefore = totals_->subtotal;
    n.numbersAfter = locks_.numbers->numbers;

    const Clock& clock = order_.clock != nullptr ? *order_.clock : systemClock();
    const std::string time = timeText(clock.now());
    booked_.firstNumbers = takesBack(order_) ? order_.firstNumbers : n.numbersAfter;
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
      const int q = order_.counts[c];
      if (takesBack(order_)) {
        if (q <= 0) continue;
        const float back = static_cast<float>(q) * order_.prices[c];
        n.lines += formatRefundLine(time, order_.featureTitle, order_.showTimeText, q,
                                    order_.categoryNames[c], back, order_.terminal);
        n.amount -= back;
        continue;
      }
      for (int t = 0; t < q; ++t) {
        n.lines +=
            formatTicketLine(time, order_.featureTitle, order_.showTimeText, n.numbersAfter[c],
                             order_.categoryNames[c], order_.prices[c], order_.terminal);
        n.numbersAfter[c] += 1.0f;
        n.amount += order_.prices[c];
      }
    }
    // A take-back leaves the last sale at what of it printed.
    n.lastSale = takesBack(order_) ? totals_->lastSale + n.amount : n.amount;
    booked_.amount = takesBack(order_) ? -n.amount : n.amount;
    booked_.totals = totalsAfter(n);
    return Status::ok();
  }

  // 3. Room on the disk for every record the booking writes.
  Status makeRoomForAll() {
    const int base = ticketNumberBase(order_.feature);
    const int s = order_.showing;
    Status st = makeRoom(locks_.numbers->records(),
                         {base, base + 10, base + 20, base + 25, base + 30, base + 35});
    if (!st) return stop(st, std::string(kTicketNumberFile));
    st = makeRoom(locks_.seats->seatRecords(), {seatsRecord(s)});
    if (!st) return stop(st, locks_.seats->seatsName());
    st = makeRoom(locks_.seats->hourRecords(), {attendanceRecord(s, 1), attendanceRecord(s, 6)});
    if (!st) return stop(st, locks_.seats->hoursName());
    if (locks_.tally) {
      const int f = order_.feature;
      st = makeRoom(locks_.tally->records(),
                    {refundTallyRecord(f, 1), refundTallyRecord(f, 2), refundTallyRecord(f, 3),
                     refundTallyRecord(f, 4), refundTallyRecord(f, 5), refundTallyRecord(f, 6)});
      if (!st) return stop(st, std::string(kRefundTallyFile));
    }
    st = makeRoom(totals_->file, {kMoneyRecord, kLastSaleRecord, kSubtotalRecord});
    if (!st) return stop(st, terminalTotalFileName(order_.terminal));
    return Status::ok();
  }

  // 4. The note, before the first shared byte is written.
  Status notePending() {
    Result<std::uint64_t> end = locks_.journal->file().size();
    if (!end) return stop(end.status(), order_.journalName);
    note_.journalAt = *end;
    note_.phase = kPending;
    const Status noted = writeNote(noteFile_, note_);
    if (!noted) return stepBack(noted, saleNoteFileName(order_.terminal));
    return Status::ok();
  }

  // 5. The journal, flushed as it is closed: a disk full here leaves no piece of a line.
  Status appendJournal() {
    const Status appended = locks_.journal->append(note_.lines);
    if (!appended) return stepBack(appended, order_.journalName);
    const Status journalled = locks_.journal->close();
    locks_.journal.reset();
    // The lines may not have reached the disk: the note stays pending, and the next start
    // finds out which.
    if (!journalled) return stop(journalled, order_.journalName);
    return Status::ok();
  }

  // 6. bookSale's seven records, and a take-back's refund tally, between two phases of the
  // note: a start that finds the first knows that no counter was written yet, and only a
  // kill in the middle of these few writes leaves it to compare counters with the note.
  // Flushed, then given back in reverse. From here on a failure leaves the note for the next
  // start.
  Status bookCounters() {
    const Status counting = setPhase(noteFile_, kCounting);
    if (!counting) return stop(counting, saleNoteFileName(order_.terminal));
    if (locks_.tally) {
      const Status tallied = locks_.tally->write(tallyAfter(note_));
      if (!tallied) return stop(tallied, std::string(kRefundTallyFile));
    }
    const std::string seatsName = locks_.seats->seatsName();
    const Status seated = writeSeats(*locks_.seats, note_);
    if (!seated) return stop(seated, seatsName);
    const Status noted = setPhase(noteFile_, kSeatsBooked);
    if (!noted) return stop(noted, saleNoteFileName(order_.terminal));
    if (locks_.tally) {
      const Status flushed = locks_.tally->finish();
      locks_.tally.reset();
      if (!flushed) return stop(flushed, std::string(kRefundTallyFile));
    }
    const Status flushed = locks_.seats->finish();
    locks_.seats.reset();
    if (!flushed) return stop(flushed, seatsName);
    return Status::ok();
  }

  // 7. The terminal totals.
  Status moveTotals() {
    const Status moved = totals_->file.finish(writeTotals(*totals_, note_));
    if (!moved) return stop(moved, terminalTotalFileName(order_.terminal));
    return Status::ok();
  }

  // 8. commitTicketNumbers. A take-back gives no number back: the range goes unwritten.
  Status commitNumbers() {
    TicketReservation& numbers = *locks_.numbers;
    if (takesBack(order_)) {
      releaseTicketNumbers(numbers);
      locks_.numbers.reset();
      return Status::ok();
    }
    numbers.numbers = note_.numbersAfter;
    const Status written = commitTicketNumbers(numbers);
    locks_.numbers.reset();
    if (!written) return stop(written, std::string(kTicketNumberFile));
    return Status::ok();
  }

  // 9. A sale is booked and may print; a take-back is done.
  Status noteBooked() {
    locks_.release();
    const Status noted = setPhase(noteFile_, takesBack(order_) ? kNoSale : kBooked);
    if (!noted) return stop(noted, saleNoteFileName(order_.terminal));
    return Status::ok();
  }

  Status stop(Status st, std::string file) {
    fault_.code = st.code();
    fault_.file = std::move(file);
    return st;
  }
  // Nothing of the booking reached a shared file: the note says so again (a take-back is
  // due once more).
  Status stepBack(Status st, std::string file) {
    (void)setPhase(noteFile_, takesBack(order_) ? kDue : kNoSale);
    return stop(st, std::move(file));
  }

  File& noteFile_;
  const SaleOrder& order_;
  SaleFault& fault_;
  SaleLocks locks_;
  std::optional<TotalsFile> totals_;
  SaleNote note_;
  BookedSale booked_;
};

// The note, locked whole while a booking runs or is settled: one terminal's programs never
// book over each other's note. A booking creates it; settling only looks at one that is there.
Result<File> openNote(int terminal, OpenMode mode = OpenMode::Record) {
  return File::openLocked(saleNoteFileName(terminal), mode, LockWait::Wait);
}

// A take-back noted before it waits for its locks.
Status noteDue(File& noteFile, const SaleOrder& order) {
  SaleNote due;
  due.phase = kDue;
  due.order = order;
  due.change = changeOf(order);
  return writeNote(noteFile, due);
}

// The take-back the note holds, booked now.
Result<RecoveredSale> bookTakeBack(File& noteFile, SaleOrder order, int terminal,
                                   const Clock* clock, SaleFault& fault) {
  order.terminal = terminal;
  order.clock = clock;
  Result<BookedSale> booked = Booking(noteFile, order, fault).run();
  if (!booked) return booked.status();
  RecoveredSale found;
  found.what = SaleRecovery::TakenBack;
  found.tickets = order.tickets();
  found.amount = booked->amount;
  found.takeBack = order;
  found.takeBack.clock = nullptr;
  return found;
}

// A pending booking whose journal lines are all there: each record not yet written is
// brought to what the booking leaves.
Status finishBooking(SaleLocks& locks, const SaleNote& note, int terminal) {
  HeldSeats& seats = *locks.seats;
  const auto i = static_cast<std::size_t>(note.order.showing - 1);
  const CategoryCounts tallyTo = tallyAfter(note);
  int total = 0;
  for (std::int16_t c : note.change) total += c;
  CategoryCounts hours = seats.hours[i];
  std::int16_t sold = seats.seats[i];
  CategoryCounts tally = locks.tally ? locks.tally->counts : CategoryCounts{};
  if (note.phase == kPending && note.itemized) {
    // No counter was written: the booking goes onto what other stations left since.
    sold = static_cast<std::int16_t>(sold + total);
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
      hours[c] = static_cast<std::int16_t>(hours[c] + note.change[c]);
      tally[c] = static_cast<std::int16_t>(tally[c] + note.order.counts[c]);
    }
  } else if (note.phase != kSeatsBooked) {
    // Cut off in the middle of the counters: each one still as before the booking is taken
    // as not written yet.
    if (sold == note.seatsBefore) sold = static_cast<std::int16_t>(note.seatsBefore + total);
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
      if (hours[c] == note.hoursBefore[c])
        hours[c] = static_cast<std::int16_t>(hours[c] + note.change[c]);
      if (tally[c] == note.tallyBefore[c]) tally[c] = tallyTo[c];
    }
  }
  Status st;
  if (note.phase != kSeatsBooked) {
    if (locks.tally) st = locks.tally->write(tally);
    if (st) st = seats.write(note.order.showing, sold, hours);
  }
  if (locks.tally) st = locks.tally->finish(st);
  locks.tally.reset();
  st = locks.seats->finish(st);
  locks.seats.reset();
  if (!st) return st;
  // The totals belong to this terminal alone: unchanged means not booked, and the total
  // already moved on may have been cut off before the last sale and the subtotal. All three
  // are written as the booking leaves them.
  Result<TotalsFile> totals = openTotals(terminal);
  if (!totals) return totals.status();
  if (totals->money == note.moneyBefore || totals->money == totalsAfter(note).moneyTotal)
    st = writeTotals(*totals, note);
  st = totals->file.finish(st);
  if (!st) return st;
  // Numbers only grow.
  TicketReservation& numbers = *locks.numbers;
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    if (numbers.numbers[c] < note.numbersAfter[c]) numbers.numbers[c] = note.numbersAfter[c];
  st = commitTicketNumbers(numbers);
  locks.numbers.reset();
  return st;
}

// Settles the note open in `noteFile`. A sale booked whole is only reported at a start
// (`atStart`); a booking goes on over it. A take-back is booked or finished either way.
Result<RecoveredSale> settle(File& noteFile, int terminal, bool atStart, const Clock* clock,
                             SaleFault& fault) {
  Result<std::string> bytes = readWhole(noteFile);
  if (!bytes) return bytes.status();
  const std::optional<SaleNote> note = decode(*bytes);
  if (!note) return RecoveredSale{};
  const bool takeBack = takesBack(note->order);
  RecoveredSale found;
  found.tickets = note->order.tickets();
  if (note->phase == kBooked) {
    if (!atStart) return RecoveredSale{};
    found.what = takeBack ? SaleRecovery::None : SaleRecovery::PrintingCut;
    const Status cleared = setPhase(noteFile, kNoSale);
    if (!cleared) return cleared;
    return found;
  }
  if (note->phase == kDue) return bookTakeBack(noteFile, note->order, terminal, clock, fault);

  SaleLocks locks;
  const Status locked = locks.take(note->order, fault);
  if (!locked) return locked;
  Result<std::uint64_t> size = locks.journal->file().size();
  if (!size) return size.status();
  // The journal is held for appending only; it is read through a second open of its own,
  // under the lock this station holds.
  Result<File> reader = File::open(note->order.journalName, OpenMode::Input);
  if (!reader) return reader.status();
  Result<std::string> there = journalBytes(*reader, note->journalAt, note->lines.size());
  (void)reader->close();
  if (!there) return there.status();

  if (*there != note->lines) {
    // The lines never went out whole. A piece of them at the very end of the journal is cut
    // off; lines of other stations after it are left alone.
    if (*size > note->journalAt && *size - note->journalAt < note->lines.size() &&
        note->lines.compare(0, there->size(), *there) == 0) {
      const Status cut = locks.journal->file().truncate(note->journalAt);
      if (!cut) return cut;
    }
    // Tickets that did not print are still to be taken back.
    if (takeBack) {
      locks.release();
      return bookTakeBack(noteFile, note->order, terminal, clock, fault);
    }
    found.what = SaleRecovery::NotBooked;
  } else {
    const Status finished = finishBooking(locks, *note, terminal);
    if (!finished) return finished;
    found.what = takeBack ? SaleRecovery::TakenBack : SaleRecovery::Finished;
    if (takeBack) {
      found.takeBack = note->order;
      found.amount = -note->amount;
    }
  }
  const Status cleared = setPhase(noteFile, kNoSale);
  if (!cleared) return cleared;
  return found;
}

}  // namespace

int SaleOrder::tickets() const {
  int n = 0;
  for (std::int16_t c : counts) n += c;
  return n;
}

Result<RecoveredSale> recoverSale(int terminal, const Clock* clock) {
  Result<File> note = openNote(terminal, OpenMode::Input);
  if (!note) {
    if (note.code() == ErrorCode::FileNotFound) return RecoveredSale{};
    return note.status();
  }
  SaleFault fault;
  Result<RecoveredSale> r = settle(*note, terminal, true, clock, fault);
  const Status closed = note->close();
  if (r && !closed) return closed;
  return r;
}

Result<BookedSale> bookSaleRecords(const SaleOrder& order, SaleFault& fault) {
  fault = {};
  const std::string noteName = saleNoteFileName(order.terminal);
  if (order.feature < 1 || order.feature > kFeatureCount || order.showing < 1 ||
      order.showing > kShowingCount) {
    fault.code = ErrorCode::InvalidArgument;
    return ErrorCode::InvalidArgument;
  }
  if (!takesBack(order))
    for (std::size_t c = 0; c < kCategoryCount; ++c)
      if (order.counts[c] > 0 && !order.onSale[c]) {
        fault.code = ErrorCode::InvalidArgument;
        return ErrorCode::InvalidArgument;
      }

  // What the note still holds of an earlier booking (a disk that was full, a file that was
  // refused, a take-back not yet booked) is settled first: it must not be written over.
  Result<File> noteFile = openNote(order.terminal);
  if (!noteFile) {
    fault = {noteFile.code(), noteName};
    return noteFile.status();
  }
  Result<RecoveredSale> before = settle(*noteFile, order.terminal, false, order.clock, fault);
  if (!before) {
    if (fault.code == ErrorCode::Ok) fault = {before.code(), noteName};
    return before.status();
  }

  // Tickets that did not print are noted before anything waits.
  if (takesBack(order)) {
    const Status due = noteDue(*noteFile, order);
    if (!due) {
      fault = {due.code(), noteName};
      return due;
    }
  }
  Result<BookedSale> booked = Booking(*noteFile, order, fault).run();
  // Every byte of the booking is flushed by now: it stands whatever the close says.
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
