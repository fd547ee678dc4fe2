#include "datafiles/salerecord.h"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>

#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "platform/syscalls.h"
#include "platform/together.h"

namespace box {
namespace {

// The note's first byte says how far the booking got.
constexpr char kNoSale = '-';
constexpr char kDue = 'D';       // a take-back decided, not yet under its locks
constexpr char kPending = 'P';   // the journal lines may be out; no counter is written yet
constexpr char kCounting = 'W';  // the refund tally, seats and attendance are being written
constexpr char kSeatsBooked = 'S';
constexpr char kBooked = 'B';  // booked whole; its tickets (a refund's form) print

// Terminal-total records a booking writes.
constexpr int kMoneyRecord = 1;
constexpr int kLastSaleRecord = 10;
constexpr int kMultiOpenRecord = 29;
constexpr int kSubtotalRecord = 30;

// Everything the next start needs to finish, drop or book again what was under way.
struct SaleNote {
  char phase = kNoSale;
  SaleOrder order;
  CategoryCounts change{};  // added to each category's attendance: below 0 for refund lines
  std::array<float, kCategoryCount> numbersAfter{};
  std::int16_t seatsBefore = 0;
  CategoryCounts hoursBefore{};
  CategoryCounts tallyBefore{};  // a take-back's or refund's refund tally
  float moneyBefore = 0.0f;
  std::int16_t multiOpen = 0;
  float subtotalBefore = 0.0f;
  float amount = 0.0f;    // what the terminal total moves by: below 0 for refund lines
  float lastSale = 0.0f;  // record 10 as the booking leaves it
  std::uint64_t journalAt = 0;
  std::string lines;  // the journal lines, as written
};

bool underWay(char phase) {
  return phase == kPending || phase == kCounting || phase == kSeatsBooked;
}

// A take-back or refund: refund lines, counters lowered, the refund tally raised.
bool writesRefundLines(const SaleOrder& o) { return o.movement != Movement::Sale; }
bool isTakeBack(const SaleOrder& o) { return o.movement == Movement::TakeBack; }

// What the booking adds to each category's attendance.
CategoryCounts changeOf(const SaleOrder& o) {
  CategoryCounts change = o.counts;
  if (writesRefundLines(o))
    for (std::int16_t& c : change) c = static_cast<std::int16_t>(-c);
  return change;
}

// The shortest text that reads back as the same single, put at `at` (room for 32 bytes);
// gives its end. Most of the note's singles are whole numbers (counts, ticket numbers) that
// need no search for it: below 100000 the digits are never longer than the exponent form.
char* putFloat(char* at, float v) {
  char* const end = at + 32;
  if (v == std::trunc(v) && std::fabs(v) < 100000.0f && !(v == 0.0f && std::signbit(v)))
    return std::to_chars(at, end, static_cast<int>(v)).ptr;
  const auto [last, ec] = std::to_chars(at, end, v);
  if (ec == std::errc()) return last;
  *at = '0';
  return at + 1;
}

void appendFloat(std::string& s, float v) {
  char buf[32];
  s.append(buf, putFloat(buf, v));
}

template <class T>
void appendWhole(std::string& s, T v) {
  char buf[24];
  s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string timeText(const DateTime& t) {
  const auto two = [](int v, char* at) {
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  const int h = t.hour % 100, m = t.minute % 100, sec = t.second % 100;
  if (h < 0 || m < 0 || sec < 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, sec);
    return buf;
  }
  std::string text = "00:00:00";
  two(h, &text[0]);
  two(m, &text[3]);
  two(sec, &text[6]);
  return text;
}

// Each value, then a blank: put together aside and appended in one go.
template <class T, std::size_t N>
void appendList(std::string& s, const std::array<T, N>& values) {
  char buf[N * 33];
  char* at = buf;
  for (const T& v : values) {
    if constexpr (std::is_floating_point_v<T>)
      at = putFloat(at, v);
    else
      at = std::to_chars(at, at + 32, v).ptr;
    *at++ = ' ';
  }
  s.append(buf, at);
}

std::string_view movementText(Movement m) {
  switch (m) {
    case Movement::Sale: return "SALE";
    case Movement::TakeBack: return "TAKEBACK";
    case Movement::Refund: return "REFUND";
  }
  return "SALE";
}

// The note: the positional lines the first notes had, then the journal lines, then one
// "key value" line per further item up to "end". A reader passes over keys it does not know,
// so later items can be added without a new layout. Written over `s`.
void encode(const SaleNote& n, std::string& s) {
  const SaleOrder& o = n.order;
  s.clear();
  s.reserve(1024 + n.lines.size());
  const auto endLine = [&s] { s += "\r\n"; };
  s += n.phase;
  endLine();
  appendWhole(s, o.feature);
  s += ' ';
  appendWhole(s, o.showing);
  endLine();
  appendList(s, n.change);
  endLine();
  appendList(s, n.numbersAfter);
  endLine();
  appendWhole(s, n.seatsBefore);
  s += ' ';
  appendList(s, n.hoursBefore);
  endLine();
  appendFloat(s, n.moneyBefore);
  s += ' ';
  appendWhole(s, n.multiOpen);
  s += ' ';
  appendFloat(s, n.subtotalBefore);
  s += ' ';
  appendFloat(s, n.amount);
  endLine();
  appendWhole(s, n.journalAt);
  s += ' ';
  appendWhole(s, n.lines.size());
  endLine();
  s += o.journalName;
  endLine();
  s += n.lines;
  // One "key value" line each.
  const auto key = [&s](std::string_view k) { s.append(k) += ' '; };
  key("movement");
  s += movementText(o.movement);
  endLine();
  key("terminal");
  appendWhole(s, o.terminal);
  endLine();
  key("day");
  s += o.salesDate;
  endLine();
  key("counts");
  appendList(s, o.counts);
  endLine();
  key("lastsale");
  appendFloat(s, n.lastSale);
  endLine();
  key("tally");
  appendList(s, n.tallyBefore);
  endLine();
  key("title");
  s += o.featureTitle;
  endLine();
  key("show");
  s += o.showTimeText;
  endLine();
  for (int c = 1; c <= kCategoryCount; ++c) {
    s += "name";
    appendWhole(s, c);
    s += ' ';
    s += o.categoryNames[static_cast<std::size_t>(c - 1)];
    endLine();
  }
  key("prices");
  appendList(s, o.prices);
  endLine();
  key("first");
  appendList(s, o.firstNumbers);
  endLine();
  s += "end\r\n";
}

// The blank-separated words of one line of the note, each read whole as a number of its kind.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}
  template <class T>
  Words& operator>>(T& v) {
    const std::string_view w = next();
    const char* end = w.data() + w.size();
    const auto [stop, ec] = std::from_chars(w.data(), end, v);
    if (w.empty() || ec != std::errc() || stop != end) ok_ = false;
    return *this;
  }
  template <class T, std::size_t N>
  Words& operator>>(std::array<T, N>& values) {
    for (T& v : values) *this >> v;
    return *this;
  }
  // Every word read was whole and none is left over.
  bool whole() { return ok_ && next().empty(); }

 private:
  std::string_view next() {
    const std::size_t start = rest_.find_first_not_of(' ');
    if (start == std::string_view::npos) return rest_ = {};
    rest_.remove_prefix(start);
    const std::size_t end = std::min(rest_.find(' '), rest_.size());
    const std::string_view w = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return w;
  }
  std::string_view rest_;
  bool ok_ = true;
};

template <class... T>
bool readWords(std::string_view line, T&... values) {
  Words w(line);
  (w >> ... >> values);
  return w.whole();
}

// What the note file holds.
struct NoteRead {
  enum class Kind { None, Note, Damaged } kind = Kind::None;
  SaleNote note;
  std::string why;  // Damaged: why it cannot be read as a note
};

// The items after the journal lines, up to "end"; false when one is missing or not whole.
bool decodeItems(std::string_view rest, SaleNote& n) {
  std::map<std::string, std::string, std::less<>> items;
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
    if (blank == std::string_view::npos) return false;
    items.emplace(std::string(line.substr(0, blank)), std::string(line.substr(blank + 1)));
  }
  if (!ended) return false;
  const auto item = [&items](const std::string& key) -> const std::string* {
    const auto it = items.find(key);
    return it == items.end() ? nullptr : &it->second;
  };
  SaleOrder& o = n.order;
  const std::string* movement = item("movement");
  if (movement == nullptr) return false;
  if (*movement == "SALE")
    o.movement = Movement::Sale;
  else if (*movement == "TAKEBACK")
    o.movement = Movement::TakeBack;
  else if (*movement == "REFUND")
    o.movement = Movement::Refund;
  else
    return false;
  for (const char* key :
       {"terminal", "day", "counts", "lastsale", "tally", "title", "show", "prices", "first"})
    if (item(key) == nullptr) return false;
  o.salesDate = *item("day");
  o.featureTitle = *item("title");
  o.showTimeText = *item("show");
  for (int c = 1; c <= kCategoryCount; ++c) {
    const std::string* name = item("name" + std::to_string(c));
    if (name == nullptr) return false;
    o.categoryNames[static_cast<std::size_t>(c - 1)] = *name;
  }
  return readWords(*item("terminal"), o.terminal) && readWords(*item("counts"), o.counts) &&
         readWords(*item("lastsale"), n.lastSale) && readWords(*item("tally"), n.tallyBefore) &&
         readWords(*item("prices"), o.prices) && readWords(*item("first"), o.firstNumbers);
}

NoteRead decode(const std::string& bytes) {
  NoteRead r;
  if (bytes.empty() || bytes[0] == kNoSale) return r;
  r.kind = NoteRead::Kind::Damaged;
  const char phase = bytes[0];
  if (phase != kDue && !underWay(phase) && phase != kBooked) {
    r.why = "it is not a note of a booking";
    return r;
  }
  r.why = "it is damaged or cut short";
  std::string_view positional[8];
  std::size_t at = 0;
  for (std::string_view& line : positional) {
    const std::size_t eol = bytes.find("\r\n", at);
    if (eol == std::string::npos) return r;
    line = std::string_view(bytes).substr(at, eol - at);
    at = eol + 2;
  }
  SaleNote& n = r.note;
  SaleOrder& o = n.order;
  n.phase = phase;
  std::size_t length = 0;
  if (positional[0].size() != 1 || !readWords(positional[1], o.feature, o.showing) ||
      !readWords(positional[2], n.change) || !readWords(positional[3], n.numbersAfter) ||
      !readWords(positional[4], n.seatsBefore, n.hoursBefore) ||
      !readWords(positional[5], n.moneyBefore, n.multiOpen, n.subtotalBefore, n.amount) ||
      !readWords(positional[6], n.journalAt, length))
    return r;
  o.journalName = std::string(positional[7]);
  if (bytes.size() - at < length) return r;
  n.lines = bytes.substr(at, length);
  if (!decodeItems(std::string_view(bytes).substr(at + length), n)) return r;
  if (o.feature < 1 || o.feature > kFeatureCount || o.showing < 1 || o.showing > kShowingCount)
    return r;
  r.kind = NoteRead::Kind::Note;
  r.why.clear();
  return r;
}

// The journal lines of `o` at `time`, a sale's tickets numbered from `numbers` on, which are
// moved past them; `amount` gets what the terminal total moves by (below 0 for refund lines).
std::string journalLinesOf(const SaleOrder& o, std::string_view time,
                           std::array<float, kCategoryCount>& numbers, float& amount) {
  std::string lines;
  lines.reserve(static_cast<std::size_t>(std::max(0, o.tickets())) * 96);
  amount = 0.0f;
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    const int q = o.counts[c];
    if (writesRefundLines(o)) {
      if (q <= 0) continue;
      const float back = static_cast<float>(q) * o.prices[c];
      lines += formatRefundLine(time, o.featureTitle, o.showTimeText, q, o.categoryNames[c], back,
                                o.terminal);
      amount -= back;
      continue;
    }
    for (int t = 0; t < q; ++t) {
      lines += formatTicketLine(time, o.featureTitle, o.showTimeText, numbers[c],
                                o.categoryNames[c], o.prices[c], o.terminal);
      numbers[c] += 1.0f;
      amount += o.prices[c];
    }
  }
  return lines;
}

// The sales day a note must belong to.
struct OpenDay {
  bool open = false;
  std::string journalName;
  std::string salesDate;
  std::string closed;  // why none is open
};

bool sameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] == '/' ? '\\' : upperAscii(a[i]);
    const char y = b[i] == '/' ? '\\' : upperAscii(b[i]);
    if (x != y) return false;
  }
  return true;
}

bool fits16(int v) { return v >= -32768 && v <= 32767; }
bool wholeNumber(float v) {
  return std::isfinite(v) && v >= 0.0f && v <= 16777216.0f && std::floor(v) == v;
}

bool validTime(std::string_view t) {
  const auto two = [t](std::size_t at, int most) {
    if (t[at] < '0' || t[at] > '9' || t[at + 1] < '0' || t[at + 1] > '9') return false;
    return (t[at] - '0') * 10 + (t[at + 1] - '0') <= most;
  };
  return t.size() == 8 && t[2] == ':' && t[5] == ':' && two(0, 23) && two(3, 59) && two(6, 59);
}

// Why the note's journal lines are not the `expected` ones its items make (none when its
// lines do not even start with a time), in the terms of what is wrong with them.
std::string linesFault(const SaleNote& n, const std::optional<std::string>& expected) {
  if (expected && n.lines == *expected) return {};
  const SaleOrder& o = n.order;
  int entries = 0;
  bool torn = false;
  char otherTerminal = 0;
  for (std::size_t at = 0; at < n.lines.size();) {
    const std::size_t eol = n.lines.find("\r\n", at);
    if (eol == std::string::npos) {
      torn = true;
      break;
    }
    const std::string_view line = std::string_view(n.lines).substr(at, eol - at);
    at = eol + 2;
    if (line.size() < 79) continue;  // a line ended early: its entry goes on below
    ++entries;
    if (line.size() == 79 && line[78] != static_cast<char>('0' + o.terminal))
      otherTerminal = line[78];
  }
  if (otherTerminal != 0)
    return "its journal lines are terminal " + std::string(1, otherTerminal) + "'s";
  if (torn || (expected && expected->size() > n.lines.size() &&
               expected->compare(0, n.lines.size(), n.lines) == 0))
    return "its journal lines are cut short";
  int want = 0;
  for (std::int16_t q : o.counts) want += writesRefundLines(o) ? (q > 0 ? 1 : 0) : q;
  if (entries != want)
    return "it books " + std::to_string(o.tickets()) + " tickets, but its journal lines are " +
           std::to_string(entries) + (writesRefundLines(o) ? " refund lines, not " : ", not ") +
           std::to_string(want);
  return "its journal lines are not the ones it books";
}

// Why the note cannot be applied for `terminal` in the open sales day, or empty when it can:
// it must be the terminal's own, of the open day and its journal, within the counters' limits,
// and its journal lines exactly those its items make.
std::string noteFault(const SaleNote& n, int terminal, const OpenDay& day) {
  const SaleOrder& o = n.order;
  if (o.terminal != terminal) return "it is terminal " + std::to_string(o.terminal) + "'s note";
  if (const std::string why = journalNameFault(o.journalName); !why.empty())
    return "its journal \"" + o.journalName + "\" " + why;
  if (!day.open) return "no sales day is open (" + day.closed + ")";
  if (!sameDosName(o.journalName, day.journalName) || o.salesDate != day.salesDate)
    return "it is of the sales day " + (o.salesDate.empty() ? "(none)" : o.salesDate) +
           " and its journal " + o.journalName + ", not of the open day " + day.salesDate;

  int total = 0;
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    if (o.counts[c] < 0)
      return "it counts " + std::to_string(o.counts[c]) + " tickets of a category";
    total += o.counts[c];
  }
  if (total < 1) return "it books no ticket";
  if (total > 32767)
    return "it books " + std::to_string(total) + " tickets, more than a counter holds";
  if (n.change != changeOf(o)) return "its counts disagree with each other";
  for (std::size_t c = 0; c < kCategoryCount; ++c) {
    if (!std::isfinite(o.prices[c]) || std::fabs(o.prices[c]) > 99999.0f ||
        !wholeNumber(o.firstNumbers[c]) || !wholeNumber(n.numbersAfter[c]))
      return "its prices or ticket numbers are out of range";
  }
  for (float v : {n.moneyBefore, n.subtotalBefore, n.amount, n.lastSale})
    if (!std::isfinite(v)) return "its money figures are damaged";
  if (n.phase == kDue) return {};  // its lines are made when it is booked

  bool inLimits = fits16(n.seatsBefore + (writesRefundLines(o) ? -total : total));
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    inLimits = inLimits && fits16(n.hoursBefore[c] + n.change[c]) &&
               fits16(n.tallyBefore[c] + o.counts[c]);
  if (!inLimits) return "booking it would take a counter past its limit of 32,767";

  const std::string time = n.lines.substr(0, 8);
  std::optional<std::string> expected;
  if (validTime(time)) {
    std::array<float, kCategoryCount> numbers = n.numbersAfter;
    if (!writesRefundLines(o))
      for (std::size_t c = 0; c < kCategoryCount; ++c)
        numbers[c] -= static_cast<float>(o.counts[c]);
    float amount = 0.0f;
    expected = journalLinesOf(o, time, numbers, amount);
    if (*expected == n.lines &&
        (amount != n.amount ||
         (!writesRefundLines(o) && (numbers != n.numbersAfter || n.lastSale != amount))))
      return "its amount or ticket numbers are not what its lines make";
  }
  return linesFault(n, expected);
}

Result<OpenDay> readOpenDay() {
  JournalPointer pointer;
  std::string refused;
  const Status st = readJournalPointer(pointer, &refused);
  OpenDay day;
  if (st) {
    day.open = true;
    day.journalName = pointer.journalName;
    day.salesDate = pointer.salesDate;
  } else if (st.is(ErrorCode::FileNotFound)) {
    day.closed = "data\\LOG.DAT is missing";
  } else if (st.is(ErrorCode::BadFileName)) {
    day.closed = journalPointerFault(refused);
  } else {
    return st.code();
  }
  return day;
}

Status flushed(File& f) { return durableCommits() ? f.sync() : Status::ok(); }

// The whole note: a short read from a file is its end.
Result<std::string> readWhole(File& f) {
  std::string bytes;
  std::uint8_t buf[16384];
  for (std::uint64_t at = 0;;) {
    Result<std::size_t> n = f.readAt(at, buf);
    if (!n) return n.status();
    bytes.append(reinterpret_cast<const char*>(buf), *n);
    if (*n < sizeof buf) return bytes;
    at += *n;
  }
}

// A kill keeps every write; what a power cut may lose is said where a phase is flushed.
Status setPhase(File& note, char phase) { return note.writeAt(0, std::string_view(&phase, 1)); }
Status setPhaseFlushed(File& note, char phase) {
  const Status st = setPhase(note, phase);
  return st ? flushed(note) : st;
}

// A whole note, flushed. Its text is put together where the last note's was.
Status writeNote(File& note, const SaleNote& n) {
  thread_local std::string text;
  encode(n, text);
  const Status written = note.writeAt(0, text);
  if (!written) return written;
  return flushed(note);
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

// The terminal totals as the booking leaves them, from the values before it.
SaleTotals totalsAfter(const SaleNote& n) {
  SaleTotals t;
  t.moneyTotal = n.moneyBefore + n.amount;
  t.multiSaleOpen = multiSaleOpen(n.multiOpen);
  t.multiSubtotal = t.multiSaleOpen ? n.subtotalBefore + n.amount : 0.0f;
  return t;
}

// A refund moves the money total alone; a sale and a take-back also the last sale and the
// subtotal of an open multi-feature sale. One write.
Status writeTotals(HeldTotals& f, const SaleNote& n) {
  const SaleTotals t = totalsAfter(n);
  if (n.order.movement == Movement::Refund)
    return f.write(t.moneyTotal, f.values.lastSale, f.values.multiSubtotal);
  return f.write(t.moneyTotal, n.lastSale, t.multiSubtotal);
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
    releaseRest();
    if (numbers) releaseTicketNumbers(*numbers);
    numbers.reset();
  }
  // Everything but the ticket numbers.
  void releaseRest() {
    if (tally) (void)tally->finish();
    tally.reset();
    if (seats) (void)seats->finish();
    seats.reset();
    if (journal) (void)journal->close();
    journal.reset();
  }

  // With `read` false the range is locked only (readTicketNumbers is then the caller's).
  Status takeNumbers(int feature, SaleFault& fault, bool read = true) {
    Result<TicketReservation> r = reserveTicketNumbers(feature, read);
    if (!r) return failed(r.status(), std::string(kTicketNumberFile), fault);
    numbers = std::move(*r);
    return Status::ok();
  }

  // The journal (unless held already), the seats and attendance files, and the refund tally
  // of a booking that writes refund lines. `beside` is run with the first three's requests
  // (before them when they go in order).
  Status takeRest(
      const SaleOrder& order, SaleFault& fault, Job beside = [] {}) {
    if (!takeRestTogether(order, beside)) {
      const Status st = takeRestInOrder(order, fault);
      if (!st) return st;
    }
    if (writesRefundLines(order)) {
      Result<HeldRefundTally> t = holdRefundTally(order.feature);
      if (!t) return failed(t.status(), std::string(kRefundTallyFile), fault);
      tally = std::move(*t);
    }
    return Status::ok();
  }

  // On a share the journal, seats and attendance locks are asked for side by side, none
  // waiting, each with its read. When one is held elsewhere, or anything fails, those taken
  // are given back, and false: they are then taken in order, waiting, which also tells what
  // failed.
  bool takeRestTogether(const SaleOrder& order, Job beside) {
    if (!overlapping()) {
      beside();
      return false;
    }
    std::optional<Journal> j;
    if (!journal) {
      Result<Journal> opened = Journal::openUnlocked(order.journalName);
      if (!opened) {
        beside();
        return false;
      }
      j = std::move(*opened);
    }
    Result<HeldSeats> s = openSeats(order.feature);
    if (!s) {
      if (j) (void)j->close();
      beside();
      return false;
    }
    bool stale = false;
    Status journalTaken, seatsTaken, hoursTaken;
    together({beside,
              [&] {
                if (j) journalTaken = j->take(LockWait::Try, &stale);
              },
              [&] { seatsTaken = s->takeSeatFile(LockWait::Try); },
              [&] { hoursTaken = s->takeHourFile(LockWait::Try); }});
    if (journalTaken && seatsTaken && hoursTaken) {
      if (j) journal = std::move(*j);
      seats = std::move(*s);
      return true;
    }
    together({[&] {
                if (j && j->file().holdsLocks()) (void)j->unlock();
              },
              [&] {
                if (s->seatRecords().file().holdsLocks()) (void)s->seatRecords().unlockWhole();
              },
              [&] {
                if (s->hourRecords().file().holdsLocks()) (void)s->hourRecords().unlockWhole();
              }});
    if (j) (void)j->close();
    (void)s->finish();
    return false;
  }

  Status takeRestInOrder(const SaleOrder& order, SaleFault& fault) {
    if (!journal) {
      Result<Journal> j = Journal::open(order.journalName);
      if (!j) return failed(j.status(), order.journalName, fault);
      journal = std::move(*j);
    }
    std::string name;
    Result<HeldSeats> s = holdSeats(order.feature, &name);
    if (!s) return failed(s.status(), name, fault);
    seats = std::move(*s);
    return Status::ok();
  }

  Status take(const SaleOrder& order, SaleFault& fault) {
    const Status st = takeNumbers(order.feature, fault);
    return st ? takeRest(order, fault) : st;
  }

  static Status failed(Status st, std::string file, SaleFault& fault) {
    fault.code = st.code();
    fault.file = std::move(file);
    return st;
  }
};

// Whether the pending booking's journal lines are in the journal where the note says. A piece
// of them at the very end of the journal is cut off; lines of other stations after it are
// left alone.
Result<bool> linesThere(SaleLocks& locks, const SaleNote& note) {
  Result<std::uint64_t> size = locks.journal->file().size();
  if (!size) return size.status();
  // The journal is held for appending only; it is read through a second open of its own,
  // under the lock this station holds.
  Result<File> reader = File::open(note.order.journalName, OpenMode::Input);
  if (!reader) return reader.status();
  Result<std::string> there = journalBytes(*reader, note.journalAt, note.lines.size());
  (void)reader->close();
  if (!there) return there.status();
  if (*there == note.lines) return true;
  if (*size > note.journalAt && *size - note.journalAt < note.lines.size() &&
      note.lines.compare(0, there->size(), *there) == 0) {
    const Status cut = locks.journal->file().truncate(note.journalAt);
    if (!cut) return cut;
  }
  return false;
}

// The shared counters of a pending booking whose journal lines are there, under its locks:
// each one still at its value before the booking is brought to what the booking leaves. No
// other station has written them since it was cut off, as every booking of the feature finds
// the mark first; a note still "pending" is first moved onto the counters as they stand (none
// of it was written). Flushed and given back, then the note says "seats booked", flushed.
Status finishShared(SaleLocks& locks, File& noteFile, SaleNote& note) {
  if (note.phase == kSeatsBooked) return Status::ok();
  HeldSeats& seats = *locks.seats;
  const auto i = static_cast<std::size_t>(note.order.showing - 1);
  if (note.phase == kPending) {
    note.seatsBefore = seats.seats[i];
    note.hoursBefore = seats.hours[i];
    if (locks.tally) note.tallyBefore = locks.tally->counts;
    note.phase = kCounting;
    if (const Status noted = writeNote(noteFile, note); !noted) return noted;
  }
  int total = 0;
  for (std::int16_t c : note.change) total += c;
  std::int16_t sold = seats.seats[i];
  if (sold == note.seatsBefore) sold = static_cast<std::int16_t>(note.seatsBefore + total);
  CategoryCounts hours = seats.hours[i];
  for (std::size_t c = 0; c < kCategoryCount; ++c)
    if (hours[c] == note.hoursBefore[c])
      hours[c] = static_cast<std::int16_t>(note.hoursBefore[c] + note.change[c]);
  Status st;
  if (locks.tally) {
    const CategoryCounts to = tallyAfter(note);
    CategoryCounts tally = locks.tally->counts;
    for (std::size_t c = 0; c < kCategoryCount; ++c)
      if (tally[c] == note.tallyBefore[c]) tally[c] = to[c];
    st = locks.tally->write(tally);
    st = locks.tally->finish(st);
    locks.tally.reset();
  }
  if (st) st = seats.write(note.order.showing, sold, hours);
  st = seats.finish(st);
  locks.seats.reset();
  if (!st) return st;
  note.phase = kSeatsBooked;
  return setPhaseFlushed(noteFile, kSeatsBooked);
}

// The ticket numbers past a booked sale (they only grow), and the booking mark cleared when
// it is `terminal`'s: a mark of another terminal's booking cut off since stays. A sale that
// never got its journal lines out gives back each number it moved on with its mark: under the
// mark no other station took one.
Status finishNumbers(SaleLocks& locks, const SaleNote& note, int terminal, bool booked) {
  TicketReservation& numbers = *locks.numbers;
  const bool ours = numbers.bookingTerminal == terminal;
  const bool sale = note.order.movement == Movement::Sale;
  if (booked && sale) {
    for (std::size_t c = 0; c < kCategoryCount; ++c)
      if (numbers.numbers[c] < note.numbersAfter[c]) numbers.numbers[c] = note.numbersAfter[c];
    if (ours) numbers.bookingTerminal = 0;
    const Status st = commitTicketNumbers(numbers);
    locks.numbers.reset();
    return st;
  }
  if (!ours) return Status::ok();
  if (sale) {
    for (std::size_t c = 0; c < kCategoryCount; ++c)
      if (note.order.counts[c] > 0 && numbers.numbers[c] == note.numbersAfter[c])
        numbers.numbers[c] = note.numbersAfter[c] - static_cast<float>(note.order.counts[c]);
    numbers.bookingTerminal = 0;
    return writeTicketNumbers(numbers);
  }
  return writeBookingMark(numbers, 0);
}

// The terminal totals of a booking being finished. They belong to this terminal alone:
// unchanged means not booked, and a total already moved on may have been cut off before the
// last sale and the subtotal. All are written as the booking leaves them.
Status finishTotals(const SaleNote& note, int terminal) {
  Result<HeldTotals> totals = holdTotals(terminal);
  if (!totals) return totals.status();
  Status st;
  const float money = totals->values.moneyTotal;
  if (money == note.moneyBefore || money == totalsAfter(note).moneyTotal)
    st = writeTotals(*totals, note);
  return totals->finish(st);
}

// The note is not applied: it is kept for the owner as data\SALEN.BAD, or .B01 to .B99 when
// that is taken. Gives the name it has now (empty when it stays where it is).
std::string setAside(int terminal) {
  const std::string from = saleNoteFileName(terminal);
  const std::string base = "data\\SALE" + std::to_string(terminal) + ".B";
  for (int i = 0; i < 100; ++i) {
    char ext[4];
    std::snprintf(ext, sizeof ext, "%02d", i);
    const std::string to = base + (i == 0 ? std::string("AD") : std::string(ext));
    if (fileExists(to)) continue;
    if (!renameFile(from, to)) return {};
    return to;
  }
  return {};
}

SaleFault faultAt(ErrorCode code, std::string file) {
  SaleFault f;
  f.code = code;
  f.file = std::move(file);
  return f;
}

Result<RecoveredSale> refuse(int terminal, std::string why) {
  RecoveredSale found;
  found.what = SaleRecovery::Refused;
  found.reason = std::move(why);
  found.keptAs = setAside(terminal);
  return found;
}

// One booking on the open note, as its numbered steps (see salerecord.h). Each step that
// fails says which file stopped it and leaves the note as the next start must find it.
class Booking {
 public:
  Booking(File& note, const SaleOrder& order, SaleFault& fault)
      : noteFile_(note), order_(order), fault_(fault) {}

  Result<BookedSale> run() {
    using Step = Status (Booking::*)();
    static constexpr Step kSteps[] = {
        &Booking::takeLocks,      &Booking::checkCounts,  &Booking::composeLines,
        &Booking::makeRoomForAll, &Booking::noteCounting, &Booking::markUnderWay,
        &Booking::appendJournal,  &Booking::bookCounters, &Booking::releaseLocks,
        &Booking::noteBooked,
    };
    for (Step step : kSteps) {
      const Status st = (this->*step)();
      if (!st) return st;
    }
    return booked_;
  }

 private:
  // 1. The locks, and every check that can refuse the booking. A mark in the feature's
  // ticket-number range is a booking of the feature cut off before it was done: its shared
  // part is finished first, then the numbers are taken again.
  Status takeLocks() {
    for (;;) {
      const Status numbered = locks_.takeNumbers(order_.feature, fault_, false);
      if (!numbered) return numbered;
      // The numbers are read beside the other locks' requests: a mark, seldom there, gives
      // those locks back before the cut-off booking is settled.
      Status read;
      const Status locked =
          locks_.takeRest(order_, fault_, [&] { read = readTicketNumbers(*locks_.numbers); });
      if (!read) return stop(read, std::string(kTicketNumberFile));
      if (!locked) return locked;
      const int mark = locks_.numbers->bookingTerminal;
      if (mark == 0) break;
      locks_.releaseRest();
      const Status settled = settleCutOff(mark);
      locks_.release();
      if (!settled) return settled;
    }
    Result<HeldTotals> totals = holdTotals(order_.terminal);
    if (!totals) return stop(totals.status(), terminalTotalFileName(order_.terminal));
    totals_ = std::move(*totals);
    return Status::ok();
  }

  // The shared part of the cut-off booking that `mark` names, under the locks of this one
  // (the numbers held): only the first station to hold them after it looks at its counters.
  // Its note is read under the journal lock, where no station writes a whole note. A mark
  // whose note holds no booking of the feature under way (this terminal's own, one already
  // settled, a note kept aside) is left over and is cleared.
  Status settleCutOff(int mark) {
    SaleLocks& locks = locks_;
    const auto leftOver = [&] {
      const Status cleared = writeBookingMark(*locks.numbers, 0);
      return cleared ? cleared : stop(cleared, std::string(kTicketNumberFile));
    };
    if (mark < 1 || mark > kStationCount || mark == order_.terminal) return leftOver();
    Result<Journal> j = Journal::open(order_.journalName);
    if (!j) return stop(j.status(), order_.journalName);
    locks.journal = std::move(*j);
    const std::string noteName = saleNoteFileName(mark);
    Result<File> other = File::open(noteName, OpenMode::Input);
    if (!other)
      return other.code() == ErrorCode::FileNotFound ? leftOver() : stop(other.status(), noteName);
    Result<std::string> bytes = readWhole(*other);
    if (!bytes) return stop(bytes.status(), noteName);
    NoteRead r = decode(*bytes);
    const OpenDay day{true, order_.journalName, order_.salesDate, {}};
    if (r.kind != NoteRead::Kind::Note || !underWay(r.note.phase) ||
        r.note.order.feature != order_.feature || !noteFault(r.note, mark, day).empty())
      return leftOver();
    SaleNote& note = r.note;
    Result<bool> there = linesThere(locks, note);
    if (!there) return stop(there.status(), order_.journalName);
    if (*there) {
      if (const Status st = locks.takeRest(note.order, fault_); !st) return st;
      if (const Status st = finishShared(locks, *other, note); !st) return stop(st, noteName);
    }
    const Status numbered = finishNumbers(locks, note, mark, *there);
    if (!numbered) return stop(numbered, std::string(kTicketNumberFile));
    return other->close();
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
    const TerminalTotals& totals = totals_->values;
    n.moneyBefore = totals.moneyTotal;
    n.multiOpen = totals.multiOpen;
    n.subtotalBefore = totals.multiSubtotal;
    n.numbersAfter = locks_.numbers->numbers;
    n.journalAt = locks_.journal->end();

    const Clock& clock = order_.clock != nullptr ? *order_.clock : systemClock();
    booked_.firstNumbers = writesRefundLines(order_) ? order_.firstNumbers : n.numbersAfter;
    n.lines = journalLinesOf(order_, timeText(clock.now()), n.numbersAfter, n.amount);
    // A take-back leaves the last sale at what of it printed; a refund leaves it alone.
    switch (order_.movement) {
      case Movement::Sale: n.lastSale = n.amount; break;
      case Movement::TakeBack: n.lastSale = totals.lastSale + n.amount; break;
      case Movement::Refund: n.lastSale = totals.lastSale; break;
    }
    booked_.amount = writesRefundLines(order_) ? -n.amount : n.amount;
    booked_.totals = totalsAfter(n);
    return Status::ok();
  }

  // 3. Room on the disk for every record the booking writes: each range written as it
  // stands where its file does not reach it yet.
  Status makeRoomForAll() {
    Status st = makeRoomForTicketNumbers(*locks_.numbers);
    if (!st) return stop(st, std::string(kTicketNumberFile));
    st = locks_.seats->makeRoomFor(order_.showing);
    if (!st) return stop(st, locks_.seats->seatsName());
    if (locks_.tally) {
      st = locks_.tally->makeRoom();
      if (!st) return stop(st, std::string(kRefundTallyFile));
    }
    st = totals_->makeRoom();
    if (!st) return stop(st, terminalTotalFileName(order_.terminal));
    return Status::ok();
  }

  // 4. The note, whole, before the first shared byte is written: "counting", with every
  // counter's value before the booking. A start that finds it and the booking's lines in the
  // journal books each counter still at its value before; no other station of ours writes
  // them while the mark stands.
  Status noteCounting() {
    note_.phase = kCounting;
    const Status noted = writeNote(noteFile_, note_);
    if (!noted) return stepBack(noted, saleNoteFileName(order_.terminal));
    return Status::ok();
  }

  // 5. The mark that tells the next station to hold the feature's locks that this booking
  // is under way, on the disk before any of its lines are; a sale's numbers move on in the
  // same write.
  Status markUnderWay() {
    TicketReservation& numbers = *locks_.numbers;
    numbersBefore_ = numbers.numbers;
    marked_ = true;  // a failed write may still have landed
    Status marked;
    if (writesRefundLines(order_)) {
      marked = writeBookingMark(numbers, static_cast<std::int16_t>(order_.terminal));
    } else {
      numbers.numbers = note_.numbersAfter;
      numbers.bookingTerminal = static_cast<std::int16_t>(order_.terminal);
      marked = writeTicketNumbers(numbers);
    }
    if (!marked) return stepBack(marked, std::string(kTicketNumberFile));
    return Status::ok();
  }

  // 6. The journal lines in one write, flushed: a disk full here leaves no piece of a line.
  Status appendJournal() {
    const Status appended = locks_.journal->append(note_.lines);
    if (!appended) return stepBack(appended, order_.journalName);
    const Status journalled = locks_.journal->flush();
    journalled_ = true;
    // The lines may not have reached the disk: the note stays "counting", and the next
    // start finds out which.
    if (!journalled) return stop(journalled, order_.journalName);
    return Status::ok();
  }

  // 7. The counters: the seats record, the six attendance records, the terminal totals and a
  // take-back's or refund's refund tally, one write each and each flushed. A start finishing
  // the booking books each counter still at its value before on its own, so they go side by
  // side (together), and the journal's lock goes back beside them. From here on a failure
  // leaves the note for the next start.
  Status bookCounters() {
    HeldSeats& seats = *locks_.seats;
    const int showing = order_.showing;
    int total = 0;
    CategoryCounts hours = note_.hoursBefore;
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
      total += note_.change[c];
      hours[c] = static_cast<std::int16_t>(hours[c] + note_.change[c]);
    }
    const auto sold = static_cast<std::int16_t>(note_.seatsBefore + total);
    Status tallied, seated, attended, moved;
    together({[&] { (void)locks_.journal->unlock(); },
              [&] {
                if (!locks_.tally) return;
                tallied = locks_.tally->write(tallyAfter(note_));
                if (tallied) tallied = locks_.tally->records().flush();
              },
              [&] {
                seated = seats.writeSeats(showing, sold);
                if (seated) seated = seats.seatRecords().flush();
              },
              [&] {
                attended = seats.writeHours(showing, hours);
                if (attended) attended = seats.hourRecords().flush();
              },
              [&] {
                moved = writeTotals(*totals_, note_);
                if (moved) moved = totals_->flush();
              }});
    (void)locks_.journal->close();
    locks_.journal.reset();
    moved = totals_->finish(moved);  // a server may report a lost write at the close
    if (!tallied) return stop(tallied, std::string(kRefundTallyFile));
    if (!seated) return stop(seated, seats.seatsName());
    if (!attended) return stop(attended, seats.hoursName());
    booked_.seats = seats.seats;
    if (!moved) return stop(moved, terminalTotalFileName(order_.terminal));
    return Status::ok();
  }

  // 8. Everything of the booking is on the disk: the mark cleared without a flush, beside the
  // counters' unlocks, and the ticket-number range given back last. The booking stands
  // whatever these say: a mark left over is cleared by the next station to hold the range, or
  // by this terminal's next start.
  Status releaseLocks() {
    HeldSeats& seats = *locks_.seats;
    together({[&] { (void)clearBookingMark(*locks_.numbers); },
              [&] { (void)seats.seatRecords().unlockWhole(); },
              [&] { (void)seats.hourRecords().unlockWhole(); },
              [&] {
                if (locks_.tally) (void)locks_.tally->records().unlockWhole();
              }});
    locks_.release();
    return Status::ok();
  }

  // 9. The note says "booked", flushed: only now may a sale's tickets or a refund's form
  // print. A take-back's note is then cleared, unflushed. A start that finds the note still
  // "counting", the booking's lines in the journal and its mark gone knows that it was booked
  // whole and that nothing of it printed: the mark went only once every counter was on the
  // disk.
  Status noteBooked() {
    const Status noted = setPhaseFlushed(noteFile_, kBooked);
    if (!noted) return stop(noted, saleNoteFileName(order_.terminal));
    if (isTakeBack(order_)) cleared_ = setPhase(noteFile_, kNoSale).isOk();
    return Status::ok();
  }

 public:
  // A take-back booked left its note cleared.
  bool noteCleared() const { return cleared_; }

 private:
  Status stop(Status st, std::string file) {
    fault_.code = st.code();
    fault_.file = std::move(file);
    fault_.pending = journalled_;
    return st;
  }
  // Nothing of the booking reached a shared file: the numbers and the mark go back as they
  // were, and the note says so (a take-back is due once more).
  Status stepBack(Status st, std::string file) {
    if (marked_ && locks_.numbers) {
      TicketReservation& numbers = *locks_.numbers;
      numbers.numbers = numbersBefore_;
      numbers.bookingTerminal = 0;
      (void)(writesRefundLines(order_) ? writeBookingMark(numbers, 0)
                                       : writeTicketNumbers(numbers));
    }
    (void)setPhase(noteFile_, isTakeBack(order_) ? kDue : kNoSale);
    return stop(st, std::move(file));
  }

  File& noteFile_;
  const SaleOrder& order_;
  SaleFault& fault_;
  SaleLocks locks_;
  std::optional<HeldTotals> totals_;
  SaleNote note_;
  BookedSale booked_;
  std::array<float, kCategoryCount> numbersBefore_{};
  bool marked_ = false;
  bool journalled_ = false;
  bool cleared_ = false;
};

// The note a program holds open and locked for its whole run (holdSaleNote), and whether
// its phase is "-" as this program last left it: while held, no other program writes it.
struct HeldNote {
  bool holding = false;
  int terminal = 0;
  std::optional<File> file;
  bool clear = false;
};

// A child forked from the holder holds nothing: its copy of the note shares the parent's lock.
void forgetHeldNoteInChild();

HeldNote& heldNote() {
  static HeldNote held;
  static const bool registered = ::pthread_atfork(nullptr, nullptr, forgetHeldNoteInChild) == 0;
  (void)registered;
  return held;
}

void forgetHeldNoteInChild() {
  HeldNote& held = heldNote();
  if (held.file) held.file->forgetInChild();
  held.file.reset();
  held.holding = false;
  held.clear = false;
}

// The note of one booking or settling: the held one, or one opened and locked for it.
class NoteFile {
 public:
  explicit NoteFile(File f) : owned_(std::move(f)) {}
  explicit NoteFile(HeldNote& held) : held_(&held) {}
  File& file() { return owned_ ? *owned_ : *held_->file; }
  // Its phase is "-": nothing of an earlier booking is left to settle.
  bool knownClear() const { return held_ != nullptr && held_->clear; }
  void known(bool clear) {
    if (held_ != nullptr) held_->clear = clear;
  }
  // The note was kept aside under another name: the next booking makes a new one.
  void setAside() {
    if (held_ == nullptr || !held_->file) return;
    held_->file->doNotKeep();
    (void)held_->file->close();
    held_->file.reset();
    held_->clear = false;
  }
  Status close() { return owned_ ? owned_->close() : Status::ok(); }

 private:
  std::optional<File> owned_;
  HeldNote* held_ = nullptr;
};

// The note, locked whole while a booking runs or is settled: one terminal's programs never
// book over each other's note. A booking creates it; settling only looks at one that is there.
Result<NoteFile> openNote(int terminal, OpenMode mode = OpenMode::Record) {
  HeldNote& held = heldNote();
  const std::string name = saleNoteFileName(terminal);
  const bool holds = held.holding && held.terminal == terminal;
  if (holds && held.file) return NoteFile(held);
  Result<File> f = File::openLocked(name, mode, LockWait::Wait);
  if (!f) return f.status();
  if (!holds) return NoteFile(std::move(*f));
  if (held.file) (void)held.file->close();
  held.file = std::move(*f);
  held.clear = false;
  return NoteFile(held);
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
  found.movement = Movement::TakeBack;
  found.tickets = order.tickets();
  found.amount = booked->amount;
  found.takeBack = order;
  found.takeBack.clock = nullptr;
  return found;
}

// Settles the note open in `noteFile`, checked against `day` (read from data\LOG.DAT when
// not given). A booking booked whole is only reported at a start (`atStart`); a booking goes
// on over it. A take-back is booked or finished either way.
Result<RecoveredSale> settle(File& noteFile, int terminal, bool atStart, const Clock* clock,
                             std::optional<OpenDay> day, SaleFault& fault) {
  Result<std::string> bytes = readWhole(noteFile);
  if (!bytes) return bytes.status();
  NoteRead read = decode(*bytes);
  if (read.kind == NoteRead::Kind::None) return RecoveredSale{};
  if (read.kind == NoteRead::Kind::Note && read.note.phase == kBooked && !atStart)
    return RecoveredSale{};
  if (!day) {
    Result<OpenDay> open = readOpenDay();
    if (!open) return open.status();
    day = *open;
  }
  const std::string why =
      read.kind == NoteRead::Kind::Damaged ? read.why : noteFault(read.note, terminal, *day);
  if (!why.empty()) return refuse(terminal, why);

  SaleNote note = read.note;
  RecoveredSale found;
  found.movement = note.order.movement;
  found.tickets = note.order.tickets();
  if (note.order.movement == Movement::Refund) found.amount = -note.amount;
  if (note.phase == kBooked) {
    found.what = isTakeBack(note.order) ? SaleRecovery::None : SaleRecovery::PrintingCut;
    // The mark's clearing, never flushed, may have been lost to a power cut that kept the
    // note's "booked": a mark still this terminal's is cleared under the feature's lock.
    SaleLocks locks;
    if (const Status st = locks.takeNumbers(note.order.feature, fault); !st) return st;
    if (locks.numbers->bookingTerminal == terminal)
      if (const Status st = writeBookingMark(*locks.numbers, 0); !st) return st;
    locks.release();
    const Status cleared = setPhase(noteFile, kNoSale);
    if (!cleared) return cleared;
    return found;
  }
  if (note.phase == kDue) return bookTakeBack(noteFile, note.order, terminal, clock, fault);

  // The numbers and the journal first: whether the booking is to be finished at all is
  // known before the counter files are opened.
  SaleLocks locks;
  if (const Status st = locks.takeNumbers(note.order.feature, fault); !st) return st;
  Result<Journal> journal = Journal::open(note.order.journalName);
  if (!journal) return SaleLocks::failed(journal.status(), note.order.journalName, fault);
  locks.journal = std::move(*journal);
  // Another station that held the feature's locks first may have finished the shared part
  // meanwhile: the note as it is now.
  bytes = readWhole(noteFile);
  if (!bytes) return bytes.status();
  read = decode(*bytes);
  if (read.kind == NoteRead::Kind::Note && underWay(read.note.phase)) note = read.note;
  Result<bool> there = linesThere(locks, note);
  if (!there) return there.status();
  if (!*there) {
    if (const Status st = finishNumbers(locks, note, terminal, false); !st) return st;
    // Tickets that did not print are still to be taken back.
    if (isTakeBack(note.order)) {
      locks.release();
      return bookTakeBack(noteFile, note.order, terminal, clock, fault);
    }
    found.what = SaleRecovery::NotBooked;
  } else {
    // A booking cut off before its counters were done is marked as under way until they are.
    // One still "counting" whose mark is gone was booked whole: it cleared its mark once every
    // counter was on the disk, and was cut off before its note said "booked". Its counters are
    // not looked at again (other stations may have booked since); its own totals are.
    const bool marked = locks.numbers->bookingTerminal == terminal;
    const bool bookedWhole = note.phase == kCounting && !marked;
    if (note.phase == kPending && !marked) {
      locks.release();
      return refuse(terminal, "its booking of feature " + std::to_string(note.order.feature) +
                                  " is not marked as under way in data\\TICKNUM.DAT");
    }
    if (!bookedWhole) {
      if (const Status st = locks.takeRest(note.order, fault); !st) return st;
      if (const Status st = finishShared(locks, noteFile, note); !st) return st;
    }
    if (const Status st = finishTotals(note, terminal); !st) return st;
    if (const Status st = finishNumbers(locks, note, terminal, true); !st) return st;
    found.what = isTakeBack(note.order) ? SaleRecovery::TakenBack : SaleRecovery::Finished;
    if (isTakeBack(note.order)) {
      found.takeBack = note.order;
      found.amount = -note.amount;
    }
  }
  locks.release();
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
  Result<NoteFile> note = openNote(terminal, OpenMode::Input);
  if (!note) {
    if (note.code() == ErrorCode::FileNotFound) return RecoveredSale{};
    return note.status();
  }
  SaleFault fault;
  Result<RecoveredSale> r = settle(note->file(), terminal, true, clock, std::nullopt, fault);
  if (r && r->what == SaleRecovery::Refused) note->setAside();
  note->known(r && r->what != SaleRecovery::Refused);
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
  if (order.movement == Movement::Sale)
    for (std::size_t c = 0; c < kCategoryCount; ++c)
      if (order.counts[c] > 0 && !order.onSale[c]) {
        fault.code = ErrorCode::InvalidArgument;
        return ErrorCode::InvalidArgument;
      }
  // The booking's own day: a journal the pointer could not give is no day to settle a note in.
  if (!journalNameFault(order.journalName).empty()) {
    fault = faultAt(ErrorCode::BadFileName, order.journalName);
    return ErrorCode::BadFileName;
  }

  // What the note still holds of an earlier booking (a disk that was full, a file that was
  // refused, a take-back not yet booked) is settled first: it must not be written over. A
  // note this program holds and left cleared holds nothing.
  Result<NoteFile> noteFile = openNote(order.terminal);
  if (!noteFile) {
    fault = faultAt(noteFile.code(), noteName);
    return noteFile.status();
  }
  File& note = noteFile->file();
  if (!noteFile->knownClear()) {
    const OpenDay day{true, order.journalName, order.salesDate, {}};
    Result<RecoveredSale> before = settle(note, order.terminal, false, order.clock, day, fault);
    if (!before) {
      noteFile->known(false);
      if (fault.code == ErrorCode::Ok) fault = faultAt(before.code(), noteName);
      return before.status();
    }
    if (before->what == SaleRecovery::Refused) {
      noteFile->setAside();
      fault = faultAt(ErrorCode::BadFile, noteName);
      fault.refused = before->reason;
      fault.keptAs = before->keptAs;
      (void)noteFile->close();
      return ErrorCode::BadFile;
    }
  }
  noteFile->known(false);

  // Tickets that did not print are noted before anything waits.
  if (isTakeBack(order)) {
    const Status due = noteDue(note, order);
    if (!due) {
      fault = faultAt(due.code(), noteName);
      return due;
    }
  }
  Booking booking(note, order, fault);
  Result<BookedSale> booked = booking.run();
  // A take-back booked leaves the note cleared; a sale or refund leaves it "booked".
  noteFile->known(booked && booking.noteCleared());
  // Every byte of the booking is flushed by now: it stands whatever the close says.
  (void)noteFile->close();
  return booked;
}

Status markSalePrinted(int terminal) {
  Result<NoteFile> f = openNote(terminal);
  if (!f) return f.status();
  const Status st = setPhase(f->file(), kNoSale);
  f->known(st.isOk());
  const Status closed = f->close();
  return st ? closed : st;
}

void holdSaleNote(int terminal) {
  HeldNote& held = heldNote();
  if (held.holding && held.terminal != terminal) releaseSaleNote();
  held.holding = true;
  held.terminal = terminal;
  if (held.file) return;
  // Made now when missing, so that the first sale makes nothing in the data folder; when it
  // cannot be (a note this station may not write), it is held from its first use.
  const std::string name = saleNoteFileName(terminal);
  Result<File> f = File::openLocked(name, OpenMode::Record, LockWait::Wait);
  if (!f) return;
  held.file = std::move(*f);
  held.clear = false;
}

void releaseSaleNote() {
  HeldNote& held = heldNote();
  held.holding = false;
  if (held.file) (void)held.file->close();
  held.file.reset();
  held.clear = false;
}

}  // namespace box
