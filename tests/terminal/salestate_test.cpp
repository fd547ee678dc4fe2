// What each key does in each state of a sale.
#include "terminal/salestate.h"

#include <gtest/gtest.h>

namespace box {
namespace {

TEST(SaleKeys, EachKeyInEachState) {
  using S = SaleState;
  using K = SaleKey;
  struct Case {
    SaleState state;
    int key;
    SaleKey action;
  } cases[] = {
      // Nothing counted: a category key starts a sale; F7 refunds, F8 leaves, F9 features,
      // F10 the next showing; the space bar only goes back to the refreshed sale screen.
      {S::Idle, kKeyF1, K::CountTicket},
      {S::Idle, kKeyF6, K::CountTicket},
      {S::Idle, kKeyF7, K::Refunds},
      {S::Idle, kKeyF8, K::Exit},
      {S::Idle, kKeyF9, K::Features},
      {S::Idle, kKeyF10, K::NextShowing},
      {S::Idle, kKeyF11, K::Nothing},
      {S::Idle, kKeyF12, K::Nothing},
      {S::Idle, kKeySpace, K::Commit},
      {S::Idle, kKeyRight, K::ToggleReturn},
      {S::Idle, 'Y', K::Nothing},
      {S::Idle, kKeyEnter, K::Nothing},
      // A sale entered: more tickets, cancel, commit, leave; no feature or showing change.
      {S::Entering, kKeyF3, K::CountTicket},
      {S::Entering, kKeyF7, K::Cancel},
      {S::Entering, kKeyF8, K::Exit},
      {S::Entering, kKeyF9, K::Nothing},
      {S::Entering, kKeyF10, K::Nothing},
      {S::Entering, kKeySpace, K::Commit},
      {S::Entering, kKeyRight, K::Nothing},
      {S::Entering, 'N', K::Nothing},
      // Committed, booked or printed: no key sells, cancels or leaves.
      {S::Committing, kKeyF1, K::Nothing},
      {S::Committing, kKeySpace, K::Nothing},
      {S::Committing, kKeyF7, K::Nothing},
      {S::Booking, kKeyF1, K::Nothing},
      {S::Booking, kKeySpace, K::Nothing},
      {S::Booking, kKeyF8, K::Nothing},
      {S::Booking, 'Y', K::Nothing},
      // Printing: only the fault prompt's answers, in either case.
      {S::Printing, kKeyF1, K::Nothing},
      {S::Printing, kKeySpace, K::Nothing},
      {S::Printing, kKeyF7, K::Nothing},
      {S::Printing, 'Y', K::RetryPrinting},
      {S::Printing, 'y', K::RetryPrinting},
      {S::Printing, 'N', K::GiveUpPrinting},
      {S::Printing, 'n', K::GiveUpPrinting},
      {S::Printing, kKeyEnter, K::Nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(saleKeyAction(c.state, c.key), c.action)
        << "state " << static_cast<int>(c.state) << ", key " << c.key;
}

}  // namespace
}  // namespace box
