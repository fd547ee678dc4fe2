#include "terminal/printfault.h"

#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "terminal/salestate.h"

namespace box {

void showPrinterFault(Console& console, ErrorCode fault) {
  Screen& s = console.screen();
  s.showCursor(false);
  console.beep();
  s.color(kLightGrey, kBrown);
  s.locate(15, 53);
  s.print(196, 25);
  s.color(kBrightWhite, kBrown);
  s.locate(14, 53);
  s.print(fault == ErrorCode::OutOfPaper ? "   LOAD PRINTER PAPER!   "
                                         : "   PRINTER IS OFFLINE!   ");
  s.locate(16, 53);
  s.print("       Retry? Y/N        ");
  s.color(kBrightWhite + kBlink, kBrown);
  s.locate(16, 67);
  s.print("Y/N");
}

Status CommitPrinter::ensureOpen() {
  if (printer_) return Status::ok();
  Result<Printer> p = Printer::open();
  if (!p) return p.status();
  printer_ = std::move(*p);
  printer_->setTimeoutMs(kSalePrinterDeadlineMs);
  return Status::ok();
}

bool CommitPrinter::askRetry(ErrorCode fault) {
  console_.flushKeys();  // only a key typed once the question shows answers it
  for (;;) {
    showPrinterFault(console_, fault);
    switch (saleKeyAction(SaleState::Printing, console_.readKey())) {
      case SaleKey::GiveUpPrinting: return false;
      case SaleKey::RetryPrinting: return true;
      default: break;
    }
  }
}

bool CommitPrinter::openForSale() {
  for (;;) {
    if (ensureOpen()) return true;
    if (noPrint_) {
      passedOver_ = true;
      return true;
    }
    if (!askRetry(ErrorCode::DeviceFault)) return false;
  }
}

Status CommitPrinter::sendPlain(std::string_view bytes) {
  if (passedOver_) return Status::ok();
  Status st = ensureOpen();
  if (!st) return st;
  std::size_t accepted = 0;
  ++writes_;
  const Status written = printer_->write(bytes, accepted);
  taken_ += accepted;
  // The sale's deadline is spent: the next piece asks at once instead of waiting again.
  if (written.is(ErrorCode::DeviceTimeout)) {
    silent_ = true;
    if (noPrint_) passedOver_ = true;
  }
  return written;
}

PieceOutcome CommitPrinter::send(std::string_view first,
                                 const std::function<std::string()>& again) {
  if (passedOver_) return PieceOutcome::Skipped;
  std::string rebuilt;
  std::string_view piece = first;
  std::size_t done = 0;
  bool retrying = false;
  ErrorCode lastFault = ErrorCode::Ok;
  for (;;) {
    std::size_t accepted = 0;
    Status st = ensureOpen();
    // A printer still missing after Y is the same fault as before, not a reason to skip.
    if (!st && retrying) st = lastFault;
    if (st && silent_ && !retrying) st = ErrorCode::DeviceTimeout;
    if (st) {
      ++writes_;
      st = printer_->write(piece.substr(done), accepted);
    }
    done += accepted;
    taken_ += accepted;
    if (st) return PieceOutcome::Printed;
    const bool asked = st.is(ErrorCode::OutOfPaper) || st.is(ErrorCode::DeviceFault) ||
                       st.is(ErrorCode::DeviceTimeout);
    if (!asked) return noPrint_ ? PieceOutcome::Skipped : PieceOutcome::Failed;
    if (noPrint_) {
      // A silent printer would make every later piece wait out the deadline again.
      if (st.is(ErrorCode::DeviceTimeout)) passedOver_ = true;
      return PieceOutcome::Skipped;
    }
    // A printer that takes nothing is offline as far as the cashier can tell.
    const ErrorCode shown =
        st.is(ErrorCode::OutOfPaper) ? ErrorCode::OutOfPaper : ErrorCode::DeviceFault;
    if (!askRetry(shown)) return PieceOutcome::Abandoned;
    // A printer switched off and on, or plugged in again, comes back as a new device: the
    // retry opens the port afresh and sends only what the old one did not take.
    printer_.reset();
    silent_ = false;
    retrying = true;
    lastFault = st.code();
    if (again) {
      rebuilt = again();
      piece = rebuilt;
      if (done > piece.size()) done = piece.size();
    }
  }
}

void CommitPrinter::close() {
  if (printer_) (void)printer_->close();
  printer_.reset();
}

}  // namespace box
