// Reading the day's transaction journal back: ticket lines and refund lines.
//
// The writers place each field at a fixed column; when the line already reaches past that
// column they end it and start the field at the same column of a new line, after blanks. So
// a physical line that does not start with a time continues the entry above it, and its first
// character stands at the column of the field it carries.
//
// A journal is read for all it holds: only the Ctrl-Z bytes at its very end close it. One
// anywhere else is a damaged byte, and its line is not understood, as is an entry whose time
// is no time of day (00:00:00 to 23:59:59), whose amount is below zero or not as its mask
// writes it, or whose column 79 names no terminal 1 to 9. Such lines are counted and named,
// never summed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace box {

struct JournalEntry {
  enum class Kind { Ticket, Refund };
  Kind kind = Kind::Ticket;
  int line = 0;            // physical line where the entry starts, from 1
  std::string time;        // hh:mm:ss
  std::string title;       // feature title, without trailing blanks
  std::string showTime;    // e.g. 7:30
  long ticketNumber = 0;   // ticket lines
  int quantity = 1;        // tickets: 1; refunds: the tickets refunded
  std::string category;    // as written, without surrounding blanks
  float amount = 0;        // ticket price, or the refunded amount
  std::int64_t cents = 0;  // the same amount in whole cents, as the line shows it
  std::string terminal;    // "1"
};

inline constexpr char kCtrlZ = '\x1A';

struct JournalReading {
  std::vector<JournalEntry> entries;
  std::vector<int> unreadable;  // physical lines that make no entry
};

// The text without the Ctrl-Z bytes that end it.
std::string_view withoutEndOfFile(std::string_view text);

JournalReading parseJournal(std::string_view text);

// The same reading one physical line at a time, so that a journal of any length is read
// without keeping its lines: an entry is handed on once the line after it shows it ended.
class JournalParser {
 public:
  std::function<void(const JournalEntry&)> onEntry;
  std::function<void(int line)> onUnreadable;  // a physical line that makes no entry

  // The next physical line, without its line end.
  void line(std::string_view text);
  // The journal has ended: hands on the last entry.
  void finish();
  // Starts again at line 1 for another journal.
  void reset();

 private:
  void finishEntry();
  std::vector<std::string> lines_;  // the physical lines of the entry being read
  std::vector<int> columns_;        // where each of them starts
  int number_ = 0;
  int startLine_ = 0;
};

// A money field as the masks write it ("$ 6.50", "$125.00", "%$1234.50"); false when the
// text holds no amount.
bool parseAmount(std::string_view field, float& amount);
// The same amount in whole cents, read from its digits (an amount written with more than two
// decimals is rounded, a half away from zero).
bool parseCents(std::string_view field, std::int64_t& cents);

}  // namespace box
