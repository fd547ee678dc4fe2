#include "siteprog/journal.h"

#include <cstdlib>
#include <optional>

#include "siteprog/sitefiles.h"

using box::site::trimBoth;
using box::site::trimRight;

namespace box {

namespace {

// Columns of the fields the writers place; the title always starts at column 12.
constexpr int kTicketColumns[] = {43, 58, 69, 79};
constexpr int kRefundColumns[] = {43, 54, 58, 69, 79};

bool isPlacedColumn(int column) {
  for (int c : kRefundColumns) {
    if (c == column) return true;
  }
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWithTime(std::string_view line) {
  return line.size() >= 8 && isDigit(line[0]) && isDigit(line[1]) && line[2] == ':' &&
         isDigit(line[3]) && isDigit(line[4]) && line[5] == ':' && isDigit(line[6]) &&
         isDigit(line[7]);
}

// hh:mm:ss of a day: 00:00:00 to 23:59:59.
bool isTimeOfDay(std::string_view t) {
  const auto two = [&](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
  return two(0) <= 23 && two(3) <= 59 && two(6) <= 59;
}

// Column 79 holds the terminal's number, 1 to 9.
bool isTerminalNumber(std::string_view t) { return t.size() == 1 && t[0] >= '1' && t[0] <= '9'; }

// The text a money mask with `positions` integer digits ("$##.##" has 2) writes for `cents`:
// the digits right-aligned after "$", or, when they do not fit, in full after "%$".
std::string maskedCents(std::int64_t cents, std::size_t positions) {
  std::string digits = std::to_string(cents / 100);
  const std::int64_t fraction = cents % 100;
  const std::string tail = "." + std::string(1, static_cast<char>('0' + fraction / 10)) +
                           static_cast<char>('0' + fraction % 10);
  if (digits.size() > positions) return "%$" + digits + tail;
  return "$" + std::string(positions - digits.size(), ' ') + digits + tail;
}

// An amount as one of the masks writes it, never below zero: a price by "$##.##", a refund
// by the mask its size chose ("$##.##", "$###.##" or "$####.##").
bool isMaskedAmount(std::string_view field, std::int64_t cents, bool refund) {
  if (cents < 0) return false;
  for (std::size_t positions = 2; positions <= (refund ? 4u : 2u); ++positions) {
    if (field == maskedCents(cents, positions)) return true;
  }
  return false;
}

struct Segment {
  int column;  // where the segment's text starts
  std::string_view text;
};

// Text of the field placed at `column`, up to the next placed field.
std::string fieldAt(const std::vector<Segment>& segs, const int* columns, std::size_t count,
                    std::size_t index) {
  const int col = columns[index];
  const Segment* seg = nullptr;
  for (const Segment& s : segs) {
    if (s.column <= col) seg = &s;
  }
  if (seg == nullptr) return {};
  const std::size_t from = static_cast<std::size_t>(col - seg->column);
  if (from >= seg->text.size()) return {};
  std::size_t to = seg->text.size();
  if (index + 1 < count) {
    const int next = columns[index + 1];
    // The next field is on this segment unless a later segment starts at or before it.
    bool later = false;
    for (const Segment& s : segs) {
      if (&s > seg && s.column <= next) later = true;
    }
    if (!later) to = std::min(to, static_cast<std::size_t>(next - seg->column));
  }
  return trimBoth(seg->text.substr(from, to - from));
}

std::optional<JournalEntry> parseEntry(const std::vector<Segment>& segs) {
  JournalEntry e;
  const std::string_view first = segs.front().text;
  e.time = std::string(first.substr(0, 8));
  if (!isTimeOfDay(e.time)) return std::nullopt;
  // Title and show time run from column 12 to column 42, or on to the line's end when the
  // writer had to move the column-43 field to a line of its own.
  bool fieldOnFirst = true;
  for (std::size_t i = 1; i < segs.size(); ++i) {
    if (segs[i].column == 43) fieldOnFirst = false;
  }
  std::string_view head = first.size() > 11 ? first.substr(11) : std::string_view();
  if (fieldOnFirst && head.size() > 31) head = head.substr(0, 31);
  // The writer puts three blanks between title and show time; a show time has no blanks
  // and may be empty.
  const std::string titleShow = trimRight(head);
  const auto cut = titleShow.rfind("   ");
  if (cut == std::string::npos) {
    e.title = titleShow;
  } else {
    e.title = trimRight(titleShow.substr(0, cut));
    e.showTime = trimBoth(titleShow.substr(cut + 3));
  }

  // Fields placed at their columns: each continuation line starts at one of them.
  const std::vector<Segment>& placed = segs;
  const std::string marker = fieldAt(placed, kTicketColumns, 4, 0);
  if (marker.rfind("REFUND", 0) == 0) {
    e.kind = JournalEntry::Kind::Refund;
    const std::string qty = fieldAt(placed, kRefundColumns, 5, 1);
    char* end = nullptr;
    e.quantity = static_cast<int>(std::strtol(qty.c_str(), &end, 10));
    if (qty.empty() || end == qty.c_str()) return std::nullopt;
    e.category = fieldAt(placed, kRefundColumns, 5, 2);
    const std::string amount = fieldAt(placed, kRefundColumns, 5, 3);
    if (!parseAmount(amount, e.amount) || !parseCents(amount, e.cents)) return std::nullopt;
    if (!isMaskedAmount(amount, e.cents, true)) return std::nullopt;
    e.terminal = fieldAt(placed, kRefundColumns, 5, 4);
    if (!isTerminalNumber(e.terminal)) return std::nullopt;
    return e;
  }
  // "**#######": the number right-aligned, its unused leading positions asterisks.
  std::string digits;
  for (char c : marker) {
    if (isDigit(c) || (c == '-' && digits.empty()))
      digits += c;
    else if (c != '*' && c != '%')
      return std::nullopt;
  }
  if (digits.empty() || digits == "-") return std::nullopt;
  e.ticketNumber = std::strtol(digits.c_str(), nullptr, 10);
  e.category = fieldAt(placed, kTicketColumns, 4, 1);
  const std::string price = fieldAt(placed, kTicketColumns, 4, 2);
  if (!parseAmount(price, e.amount) || !parseCents(price, e.cents)) return std::nullopt;
  if (!isMaskedAmount(price, e.cents, false)) return std::nullopt;
  e.terminal = fieldAt(placed, kTicketColumns, 4, 3);
  if (!isTerminalNumber(e.terminal)) return std::nullopt;
  return e;
}

}  // namespace

bool parseAmount(std::string_view field, float& amount) {
  std::string number;
  bool dollar = false;
  for (char c : field) {
    if (c == '$')
      dollar = true;
    else if (isDigit(c) || c == '.' || c == '-')
      number += c;
    else if (c != ' ' && c != '%')
      return false;
  }
  if (!dollar || number.empty()) return false;
  char* end = nullptr;
  amount = std::strtof(number.c_str(), &end);
  return end != number.c_str() && *end == '\0';
}

bool parseCents(std::string_view field, std::int64_t& cents) {
  float ignored = 0;
  if (!parseAmount(field, ignored)) return false;  // the same shape of text
  std::int64_t whole = 0, fraction = 0;
  int decimals = 0;
  bool negative = false, point = false, round = false;
  for (char c : field) {
    if (c == '-')
      negative = true;
    else if (c == '.')
      point = true;
    else if (!isDigit(c))
      continue;
    else if (!point) {
      if (whole > 100'000'000'000) return false;  // far beyond any money the masks write
      whole = whole * 10 + (c - '0');
    } else if (decimals < 2) {
      fraction = fraction * 10 + (c - '0');
      ++decimals;
    } else if (decimals++ == 2) {
      round = c >= '5';
    }
  }
  if (decimals == 1) fraction *= 10;
  cents = whole * 100 + fraction + (round ? 1 : 0);
  if (negative) cents = -cents;
  return true;
}

void JournalParser::reset() {
  lines_.clear();
  columns_.clear();
  number_ = 0;
  startLine_ = 0;
}

void JournalParser::finishEntry() {
  if (lines_.empty()) return;
  std::vector<Segment> segs;
  segs.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) segs.push_back({columns_[i], lines_[i]});
  if (std::optional<JournalEntry> e = parseEntry(segs)) {
    e->line = startLine_;
    if (onEntry) onEntry(*e);
  } else if (onUnreadable) {
    onUnreadable(startLine_);
  }
  lines_.clear();
  columns_.clear();
}

void JournalParser::line(std::string_view text) {
  const int number = ++number_;
  if (text.find(kCtrlZ) != std::string_view::npos) {
    // A damaged byte: the line is no entry, and ends the one before it.
    finishEntry();
    if (onUnreadable) onUnreadable(number);
    return;
  }
  if (startsWithTime(text)) {
    finishEntry();
    lines_.emplace_back(text);
    columns_.push_back(1);
    startLine_ = number;
    return;
  }
  const auto firstChar = text.find_first_not_of(' ');
  if (firstChar == std::string_view::npos) return;  // an empty line carries nothing
  const int column = static_cast<int>(firstChar) + 1;
  if (lines_.empty() || !isPlacedColumn(column)) {
    if (onUnreadable) onUnreadable(number);
    return;
  }
  lines_.emplace_back(text.substr(firstChar));
  columns_.push_back(column);
}

void JournalParser::finish() { finishEntry(); }

std::string_view withoutEndOfFile(std::string_view text) {
  while (!text.empty() && text.back() == kCtrlZ) text.remove_suffix(1);
  return text;
}

JournalReading parseJournal(std::string_view text) {
  JournalReading reading;
  JournalParser parser;
  parser.onEntry = [&](const JournalEntry& e) { reading.entries.push_back(e); };
  parser.onUnreadable = [&](int line) { reading.unreadable.push_back(line); };
  for (const std::string& line : site::splitLines(withoutEndOfFile(text))) parser.line(line);
  parser.finish();
  return reading;
}

}  // namespace box
