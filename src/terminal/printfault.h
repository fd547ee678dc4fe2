// The ticket printer of one sale and its fault prompt.
//
// While tickets print, an empty, switched-off or silent printer stops the sale with a question
// to the cashier instead of losing the ticket: Y sends what the printer did not take, N gives
// the rest of the printing up. The sale's records are all written before its first ticket
// prints, so no shared lock is held while the question waits. A printer that cannot even be
// opened is asked about before the sale is booked.
//
// A sale has one printer deadline: a printer that takes no byte for kSalePrinterDeadlineMs
// is offline, whatever piece it stopped in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "platform/device.h"
#include "platform/error.h"

namespace box {

inline constexpr int kSalePrinterDeadlineMs = 4000;

enum class PieceOutcome {
  Printed,    // every byte reached the printer
  Skipped,    // no-print mode passed over a fault; the sale goes on
  Failed,     // the printer failed in a way that is not asked about: the printing ends here
  Abandoned,  // the cashier answered N
};

// The prompt of one fault: "   LOAD PRINTER PAPER!   " or "   PRINTER IS OFFLINE!   " and
// "       Retry? Y/N        " beside the sale lines.
void showPrinterFault(Console& console, ErrorCode fault);

// The parallel printer as a commit uses it. Opened at the first byte, closed with the commit.
class CommitPrinter {
 public:
  CommitPrinter(Console& console, bool noPrint) : console_(console), noPrint_(noPrint) {}

  // Opens the printer for the sale. One that cannot be opened shows "PRINTER IS OFFLINE!"
  // Retry? Y/N: Y tries again, N gives the sale up (false). In no-print mode it is not asked
  // about and every later piece passes over it.
  bool openForSale();

  // One printed piece under the fault prompt. Out of paper, device fault and a printer that
  // took nothing by the deadline ask the cashier (in no-print mode the rest of the sale's
  // printing is passed over instead); any other failure ends the printing (Failed), or in
  // no-print mode skips the piece.
  // `again`, when given, builds the piece anew for a retry (its clock text moves on); the
  // retry sends it from the first byte the printer did not take.
  PieceOutcome send(std::string_view piece, const std::function<std::string()>& again = {});

  // Bytes sent outside the fault prompt (drawer pulse, reset after the last ticket): the
  // caller decides what a failure means.
  Status sendPlain(std::string_view bytes);

  // Bytes the printer took in this commit, whatever became of the pieces.
  std::uint64_t bytesTaken() const { return taken_; }
  // Printer writes made in this commit.
  long writes() const { return writes_; }

  void close();

 private:
  Status ensureOpen();
  // Shows the prompt of `fault` until Y (true) or N (false).
  bool askRetry(ErrorCode fault);

  Console& console_;
  bool noPrint_;
  std::optional<Printer> printer_;
  std::uint64_t taken_ = 0;
  long writes_ = 0;
  bool passedOver_ = false;  // no-print mode met a silent printer: nothing more is sent
  bool silent_ = false;      // the printer took nothing by the sale's deadline
};

}  // namespace box
