#include "refund/refundcommit.h"

#include <cstddef>
#include <utility>

#include "datafiles/config.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/station.h"
#include "platform/device.h"
#include "platform/file.h"
#include "platform/process.h"
#include "printing/refundform.h"
#include "printing/ticket.h"
#include "refund/refundfiles.h"
#include "refund/refundpolicy.h"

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

}  // namespace

void commitRefund(Console& console, RefundRun& run) {
  // 1. Nothing accepted, nothing to book.
  int total = 0;
  for (int q : run.refundQuantity) total += q;
  if (total == 0) return;

  // 2. F10 waits until the refund is booked.
  run.exitEnabled = false;

  // 3. Journal pointer.
  JournalPointer pointer;
  noteError(run, readJournalPointer(pointer));

  // 4. The feature's refund tally.
  noteError(run, addRefundTally(run.feature, run.refundQuantity));

  // 5. Attendance of the show.
  noteError(run, takeBackAttendance(run.feature, run.show, run.refundQuantity));

  // 6. The refunded category: the one quantity that is set.
  int k = 1;
  while (k < kCategories && run.refundQuantity[static_cast<std::size_t>(k - 1)] == 0) ++k;
  const auto ki = static_cast<std::size_t>(k - 1);
  const int q = run.refundQuantity[ki];

  // 7. Seats sold of the show.
  noteError(run, takeBackSeats(run.feature, run.show, q));

  // 8. What the customer gets back, in single precision.
  const std::string& name = run.categoryName[ki];
  const float price = run.categoryPrice[ki];
  const float amount = static_cast<float>(q) * price;

  // 9. Terminal 1's money total.
  noteError(run, lowerTerminalTotal(amount));

  // 10. The refund form, with the FGL printers' own drawer action.
  PrinterSettings printer;
  noteError(run, readPrinterSettings(printer));
  const DateTime now = console.clock().now();
  RefundFormInput in;
  in.quantity = q;
  in.categoryName = name;
  in.price = price;
  in.amount = amount;
  in.featureTitle = run.title;
  in.salesDate = pointer.salesDate;
  in.showTimeText = run.showTime[static_cast<std::size_t>(run.show - 1)];
  in.theatreName = run.theatreName;
  in.printTimeFlag = run.printTimeFlag;
  in.printerModel = printer.name;
  in.drawerMode = printer.drawerPulse;
  in.now = timeOfDayText(now.hour, now.minute, now.second);
  const RefundForm form = refundForm(in);
  sendToPrinter(run, form.drawerPulse, form.form, console, form.runDrawerUtilityFirst);

  const bool serialDrawer = drawerUtilityWanted(printer.drawerPulse);
  for (;;) {
    // 11. The serial drawer.
    if (serialDrawer) runDrawerUtility(console, run);

    // 12. Journal under its lock, then the description probe every commit makes. Only a
    // refusal of these two counts here.
    run.sharingConflict = false;
    Result<Journal> opened = Journal::open(pointer.journalName);
    noteError(run, opened.status());
    Journal journal = opened.isOk() ? std::move(*opened) : Journal();
    noteError(run, probeDescription(run.feature));

    // 13. A station that holds either sends the commit back to the drawer step.
    if (run.sharingConflict) {
      (void)journal.close();
      // Wait for the description file to come free rather than spin on it.
      (void)waitForDescription(run.feature);
      continue;
    }
    const DateTime at = console.clock().now();
    noteError(run, journal.append(formatRefundLine(
                       timeOfDayText(at.hour, at.minute, at.second), run.title, in.showTimeText, q,
                       form.journalCategoryName, amount, stationNumber())));
    noteError(run, journal.close());
    break;
  }
  // 14. Back to the entry loop.
}

}  // namespace box
