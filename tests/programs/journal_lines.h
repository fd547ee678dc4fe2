// Journal lines laid out by their columns, for fixtures: each field at its column, and a
// field whose column the line has already passed starts a new line at that column.
#pragma once

#include <string>

namespace box::test {

class JournalLine {
 public:
  JournalLine& at(int column, const std::string& text) {
    if (static_cast<int>(current_.size()) > column - 1) {
      done_ += current_ + "\r\n";
      current_.clear();
    }
    current_.resize(static_cast<std::size_t>(column - 1), ' ');
    current_ += text;
    return *this;
  }
  JournalLine& then(const std::string& text) {
    current_ += text;
    return *this;
  }
  std::string str() const { return done_ + current_ + "\r\n"; }

 private:
  std::string done_;
  std::string current_;
};

// A ticket line: number with "**#######", price with "$##.##" as the caller writes them.
inline std::string ticketLine(const std::string& time, const std::string& title,
                              const std::string& show, const std::string& number,
                              const std::string& category, const std::string& price,
                              const std::string& terminal = "1") {
  return JournalLine()
      .at(1, time)
      .then("   " + title + "   " + show)
      .at(43, number)
      .then("      ")
      .at(58, category)
      .at(69, price)
      .then("    ")
      .at(79, terminal)
      .str();
}

inline std::string refundLine(const std::string& time, const std::string& title,
                              const std::string& show, const std::string& qty,
                              const std::string& category, const std::string& amount,
                              const std::string& terminal = "1") {
  return JournalLine()
      .at(1, time)
      .then("   " + title + "   " + show)
      .at(43, "REFUND")
      .then("     ")
      .at(54, qty)
      .then(" ")
      .at(58, category)
      .at(69, amount)
      .then("    ")
      .at(79, terminal)
      .str();
}

}  // namespace box::test
