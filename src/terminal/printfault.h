// The ticket printer of one sale and its fault prompt.
//
// While tickets print, an empty or switched-off printer stops the sale with a question to the
// cashier instead of losing the ticket: Y sends what the printer did not take, N gives the sale
// up. The ticket-number and journal locks stay held while the question waits, so a second
// station selling the same feature waits too; that is why the prompt only appears here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "platform/device.h"
#include "platform/error.h"

namespace box {

enum class PieceOutcome {
  Printed,    // every byte reached the printer
  Skipped,    // the printer failed in a way that is not asked about; the sale goes on
  Abandoned,  // the cashier answered N
};

// The prompt of one fault: "   LOAD PRINTER PAPER!   " or "   PRINTER IS OFFLINE!   " and
// "       Retry? Y/N        " beside the sale lines.
void showPrinterFault(Console& console, ErrorCode fault);

// The parallel printer as a commit uses it. Opened at the first byte, closed with the commit.
class CommitPrinter {
 public:
  CommitPrinter(Console& console, bool noPrint) : console_(console), noPrint_(noPrint) {}

  // One printed piece under the fault prompt. Out of paper and device fault ask the cashier
  // (and are skipped silently in no-print mode); any other failure skips the piece.
  PieceOutcome send(std::string_view piece);

  // Bytes sent outside the fault prompt (drawer pulse, reset after the last ticket): the
  // caller decides what a failure means.
  Status sendPlain(std::string_view bytes);

  // Bytes the printer took in this commit, whatever became of the pieces.
  std::uint64_t bytesTaken() const { return taken_; }

  void close();

 private:
  Status ensureOpen();

  Console& console_;
  bool noPrint_;
  std::optional<Printer> printer_;
  std::uint64_t taken_ = 0;
};

}  // namespace box
