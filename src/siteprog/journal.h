// Reading the day's transaction journal back: ticket lines and refund lines.
//
// The writers place each field at a fixed column; when the line already reaches past that
// column they end it and start the field at the same column of a new line, after blanks. So
// a physical line that does not start with a time continues the entry above it, and its first
// character stands at the column of the field it carries.
#pragma once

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
  std::string terminal;    // "1"
};

struct JournalReading {
  std::vector<JournalEntry> entries;
  std::vector<int> unreadable;  // physical lines that make no entry
};

JournalReading parseJournal(std::string_view text);

// A money field as the masks write it ("$ 6.50", "$125.00", "%$1234.50"); false when the
// text holds no amount.
bool parseAmount(std::string_view field, float& amount);

}  // namespace box
