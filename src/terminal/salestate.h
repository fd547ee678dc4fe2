// Where the sale of the terminal stands, and the one table of what each key does there.
//
//   idle        no ticket counted; the sale screen waits for the next customer
//   entering    tickets counted with F1-F6, not yet committed
//   committing  the space bar was pressed: keys off, the printing banner, the settings read
//   booking     the sale's records are written (numbers, journal, seats, totals)
//   printing    its tickets print; only the printer-fault prompt takes keys (Y, N)
//
// A key the table gives no action in a state does nothing, and keys typed while a sale is
// committed, booked or printed are thrown away, never kept for later.
#pragma once

#include "console/keys.h"

namespace box {

enum class SaleState { Idle, Entering, Committing, Booking, Printing };

enum class SaleKey {
  Nothing,
  CountTicket,     // F1-F6: one more ticket of that category
  Commit,          // space bar (with nothing counted: back to the after-sale refresh)
  Cancel,          // F7 with a sale entered
  Refunds,         // F7 without one
  Exit,            // F8
  Features,        // F9
  NextShowing,     // F10
  ToggleReturn,    // right arrow (where the build has the switch)
  RetryPrinting,   // Y at the printer-fault prompt
  GiveUpPrinting,  // N at the printer-fault prompt
};

// The action of `key` in `state`, before the key's own on/off switch is asked.
constexpr SaleKey saleKeyAction(SaleState state, int key) {
  const int fk = functionKeyNumber(key);
  switch (state) {
    case SaleState::Idle:
    case SaleState::Entering: {
      const bool entering = state == SaleState::Entering;
      if (fk >= 1 && fk <= 6) return SaleKey::CountTicket;
      if (fk == 7) return entering ? SaleKey::Cancel : SaleKey::Refunds;
      if (fk == 8) return SaleKey::Exit;
      if (fk == 9) return entering ? SaleKey::Nothing : SaleKey::Features;
      if (fk == 10) return entering ? SaleKey::Nothing : SaleKey::NextShowing;
      // With nothing counted the commit only goes back to the after-sale refresh.
      if (key == kKeySpace) return SaleKey::Commit;
      if (key == kKeyRight) return entering ? SaleKey::Nothing : SaleKey::ToggleReturn;
      return SaleKey::Nothing;
    }
    case SaleState::Printing:
      if (key == 'Y' || key == 'y') return SaleKey::RetryPrinting;
      if (key == 'N' || key == 'n') return SaleKey::GiveUpPrinting;
      return SaleKey::Nothing;
    case SaleState::Committing:
    case SaleState::Booking: return SaleKey::Nothing;
  }
  return SaleKey::Nothing;
}

}  // namespace box
