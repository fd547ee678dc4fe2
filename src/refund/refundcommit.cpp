#include "refund/refundcommit.h"

#include <cstddef>
#include <string>

#include "datafiles/config.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/salerecord.h"
#include "datafiles/station.h"
#include "platform/device.h"
#include "platform/process.h"
#include "printing/refundform.h"
#include "printing/ticket.h"
#include "refund/refundpolicy.h"
#include "refund/refundscreen.h"

namespace box {

namespace {

// The serial drawer's utility takes the terminal while it runs.
void runDrawerUtility(Console& console, RefundRun& run) {
  console.suspend();
  const Result<int> rc = runDosCommand("KICKDRW > NUL");
  console.resume();
  noteError(run, rc.status());
}

// Sends the form piece by piece; a piece the printer refuses is lost and the next one is
// tried. A printer that stopped answering altogether is not waited for again on every piece.
void sendToPrinter(RefundRun& run, const std::string& drawerPulse, const Pieces& form,
                   Console& console, bool runDrawerUtilityFirst) {
  Result<Printer> printer = Printer::open();
  const auto send = [&](const std::string& piece) {
    if (!printer.isOk() || piece.empty()) return true;
    const Status st = printer->write(piece);
    noteError(run, st);
    return !st.is(ErrorCode::DeviceTimeout);
  };
  noteError(run, printer.status());
  bool answering = send(drawerPulse);
  if (runDrawerUtilityFirst) runDrawerUtility(console, run);
  for (const std::string& piece : form) {
    if (!answering) break;
    answering = send(piece);
  }
}

// Why the booking of the refund stopped, for the cashier.
std::string bookingFault(const SaleFault& fault) {
  if (!fault.refused.empty())
    return fault.file + " was not applied: " + fault.refused +
           (fault.keptAs.empty() ? "" : "; it is kept as " + fault.keptAs);
  std::string why = fault.file.empty() ? describe(fault.code) : fileFault(fault.file, fault.code);
  if (fault.pending) why += "; the refund is finished when the program or the terminal next starts";
  return why;
}

}  // namespace

void commitRefund(Console& console, RefundRun& run) {
  // 1. Nothing accepted, nothing to book.
  int total = 0;
  for (int q : run.refundQuantity) total += q;
  if (total == 0) return;

  // 2. F10 waits until the refund is booked.
  run.exitEnabled = false;

  // 3. Journal pointer. A refund that could not be journalled would leave the counters and
  // the journal in disagreement, so a day without a usable journal books nothing.
  JournalPointer pointer;
  std::string refusedJournal;
  const Status pointerRead = readJournalPointer(pointer, &refusedJournal);
  if (pointerRead.is(ErrorCode::BadFileName)) {
    showRefundFault(console, "REFUND NOT BOOKED", journalPointerFault(refusedJournal));
    return;
  }
  if (pointer.journalName.empty()) {
    showRefundFault(console, "REFUND NOT BOOKED",
                    pointerRead.is(ErrorCode::FileNotFound)
                        ? "data\\log.dat is missing: the sales day is not initialized"
                        : fileFault(kJournalPointerFile, pointerRead.code()));
    return;
  }
  noteError(run, pointerRead);

  // 6. The refunded category: the one quantity that is set.
  int k = 1;
  while (k < kCategories && run.refundQuantity[static_cast<std::size_t>(k - 1)] == 0) ++k;
  const auto ki = static_cast<std::size_t>(k - 1);
  const int q = run.refundQuantity[ki];

  // The printer settings come first: the refund line names the category as this station's
  // form prints it.
  PrinterSettings printer;
  noteError(run, readPrinterSettings(printer));

  // 4, 5, 7, 8, 9 and 12. The refund is booked as a sale is, on the one booking path: the
  // refund tally, attendance and seats of the show, the terminal's money total less q x P in
  // single precision, and the refund line, all or nothing, before the form prints. A file this
  // station may not write, a full disk or an overflow stops it with nothing booked.
  SaleOrder order;
  order.movement = Movement::Refund;
  order.terminal = stationNumber();
  order.feature = run.feature;
  order.showing = run.show;
  order.counts[ki] = static_cast<std::int16_t>(q);
  order.prices = run.categoryPrice;
  for (std::size_t c = 0; c < kCategories; ++c)
    order.categoryNames[c] = refundLineCategoryName(printer.name, run.categoryName[c]);
  order.featureTitle = run.title;
  order.showTimeText = run.showTime[static_cast<std::size_t>(run.show - 1)];
  order.journalName = pointer.journalName;
  order.salesDate = pointer.salesDate;
  order.clock = &console.clock();
  SaleFault fault;
  const Result<BookedSale> booked = bookSaleRecords(order, fault);
  if (!booked) {
    showRefundFault(console, fault.pending ? "REFUND NOT FINISHED" : "REFUND NOT BOOKED",
                    bookingFault(fault));
    return;
  }

  // 10. The refund form, with the FGL printers' own drawer action.
  const DateTime now = console.clock().now();
  RefundFormInput in;
  in.quantity = q;
  in.categoryName = run.categoryName[ki];
  in.price = run.categoryPrice[ki];
  in.amount = booked->amount;
  in.featureTitle = run.title;
  in.salesDate = pointer.salesDate;
  in.showTimeText = order.showTimeText;
  in.theatreName = run.theatreName;
  in.printTimeFlag = run.printTimeFlag;
  in.printerModel = printer.name;
  in.drawerMode = printer.drawerPulse;
  in.now = timeOfDayText(now.hour, now.minute, now.second);
  const RefundForm form = refundForm(in);
  sendToPrinter(run, form.drawerPulse, form.form, console, form.runDrawerUtilityFirst);

  // 11. The serial drawer, once.
  if (drawerUtilityWanted(printer.drawerPulse)) runDrawerUtility(console, run);
  // The form is out: nothing is left for the next start.
  noteError(run, markSalePrinted());

  // 13. The description probe every commit makes; a station holding the file is waited for,
  // holding no lock, and the probe runs again.
  while (probeDescription(run.feature).is(ErrorCode::PermissionDenied)) {
    run.sharingConflict = true;
    (void)waitForDescription(run.feature);
  }
  run.sharingConflict = false;
  // 14. Back to the entry loop.
}

}  // namespace box
