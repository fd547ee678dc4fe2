// The working values of one run of the refund program.
#pragma once

#include <array>
#include <string>

#include "datafiles/numbering.h"

namespace box {

inline constexpr int kShows = kShowingCount;

// Which field the cashier is typing in.
enum class RefundField {
  Choice,    // the category choice at row 23
  Quantity,  // the quantity of `RefundRun::category`
};

struct RefundRun {
  // Read once at start-up.
  int feature = 0;  // n, as the terminal left it in data\lastmove.dat
  int show = 1;     // s, the feature's current showing
  std::string title;
  std::array<std::string, kShows> showTime;  // right-trimmed
  std::array<int, kShows> capacity{};
  std::array<std::string, kCategories> categoryName;
  std::array<float, kCategories> categoryPrice{};  // base price plus tax
  std::string theatreName;
  std::string printTimeFlag;

  // Follow the shared files while the program runs.
  std::array<int, kShows> seatsSold{};
  int seatsRemaining = 0;
  std::array<int, kCategories> soldInCategory{};  // of show s

  // Typed by the cashier; all 0 between refunds.
  std::array<int, kCategories> refundQuantity{};

  RefundField field = RefundField::Choice;
  int category = 1;  // 1..6 while a quantity is typed

  bool exitEnabled = false;      // F10 is refused while a refund is committed
  bool sharingConflict = false;  // another station refused a file or a lock
};

// Screen row of category c's line (1..6).
constexpr int categoryRow(int c) { return 11 + 2 * (c - 1); }

}  // namespace box
