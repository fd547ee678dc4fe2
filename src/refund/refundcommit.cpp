#include "refund/refundcommit.h"

#include <time.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/feature.h"
#include "datafiles/journal.h"
#include "datafiles/refundtally.h"
#include "datafiles/station.h"
#include "platform/device.h"
#include "platform/file.h"
#include "platform/process.h"
#include "printing/refundform.h"
#include "printing/ticket.h"
#include "refund/refundfiles.h"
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

// A refusal that waiting will not clear: the station may not write the file, or the file
// is not where it can be.
bool permanent(ErrorCode code) {
  return code == ErrorCode::AccessDenied || code == ErrorCode::PathNotFound ||
         code == ErrorCode::BadFileName;
}

// Every file a refund writes, opened for writing once (a missing record file is created,
// as the commit would) before any count changes: the first one refused, or nothing.
std::optional<std::pair<std::string, ErrorCode>> firstRefusedFile(int feature,
                                                                  const std::string& journal) {
  // The journal first: a refused journal then leaves no record file newly made.
  if (const Status st = Journal::checkWritable(journal); !st && permanent(st.code())) {
    return std::pair{journal, st.code()};
  }
  for (const std::string& name : {std::string(kRefundTallyFile), attendanceFileName(feature),
                                  seatsFileName(feature), terminalTotalFileName(stationNumber())}) {
    Result<File> f = File::open(name, OpenMode::Record);
    if (!f && permanent(f.code())) return std::pair{name, f.code()};
    if (f) (void)f->close();
  }
  return std::nullopt;
}

// A sharing refusal of the journal open itself clears when the other station closes the
// file; it is tried again a quarter of a second later, sleeping meanwhile.
void pauseForSharing() {
  const timespec quarter{0, 250'000'000};
  ::nanosleep(&quarter, nullptr);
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
  // Before any count changes: a file this station may not write stops the refund whole.
  if (const auto refused = firstRefusedFile(run.feature, pointer.journalName)) {
    showRefundFault(console, "REFUND NOT BOOKED", fileFault(refused->first, refused->second));
    return;
  }
  // A file refused after the check (its rights changed meanwhile), or one the disk had no
  // room for, is told after the commit: counters and journal no longer agree.
  std::optional<std::pair<std::string, ErrorCode>> late;
  const auto step = [&](std::string_view file, Status st, bool always = false) {
    noteError(run, st);
    const bool told = always || permanent(st.code()) || st.is(ErrorCode::DiskFull);
    if (!st && told && !late) late = std::pair{std::string(file), st.code()};
  };

  // 4. The feature's refund tally.
  step(kRefundTallyFile, addRefundTally(run.feature, run.refundQuantity));

  // 5. Attendance of the show.
  step(attendanceFileName(run.feature),
       takeBackAttendance(run.feature, run.show, run.refundQuantity));

  // 6. The refunded category: the one quantity that is set.
  int k = 1;
  while (k < kCategories && run.refundQuantity[static_cast<std::size_t>(k - 1)] == 0) ++k;
  const auto ki = static_cast<std::size_t>(k - 1);
  const int q = run.refundQuantity[ki];

  // 7. Seats sold of the show.
  step(seatsFileName(run.feature), takeBackSeats(run.feature, run.show, q));

  // 8. What the customer gets back, in single precision.
  const std::string& name = run.categoryName[ki];
  const float price = run.categoryPrice[ki];
  const float amount = static_cast<float>(q) * price;

  // 9. Terminal 1's money total.
  step(terminalTotalFileName(stationNumber()), lowerTerminalTotal(amount));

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

  // 11. The serial drawer, once: a retry of the journal step never opens it again.
  if (drawerUtilityWanted(printer.drawerPulse)) runDrawerUtility(console, run);

  for (;;) {
    // 12. Journal under its lock (a held lock is waited for), then the description probe
    // every commit makes. Only a refusal of these two counts here.
    run.sharingConflict = false;
    Result<Journal> opened = Journal::open(pointer.journalName);
    noteError(run, opened.status());
    // Any other refusal of the journal loses the refund's line: it is told, never retried.
    if (!opened && !run.sharingConflict) {
      step(pointer.journalName, opened.status(), true);
      break;
    }
    Journal journal = opened.isOk() ? std::move(*opened) : Journal();
    noteError(run, probeDescription(run.feature));

    // 13. A station that holds either is waited for, then the journal step runs again.
    if (run.sharingConflict) {
      (void)journal.close();
      if (opened) {
        (void)waitForDescription(run.feature);
      } else {
        pauseForSharing();
      }
      continue;
    }
    const DateTime at = console.clock().now();
    step(pointer.journalName,
         journal.append(formatRefundLine(timeOfDayText(at.hour, at.minute, at.second), run.title,
                                         in.showTimeText, q, form.journalCategoryName, amount,
                                         stationNumber())),
         true);
    noteError(run, journal.close());
    break;
  }
  if (late) showRefundFault(console, "REFUND BOOKED IN PART", fileFault(late->first, late->second));
  // 14. Back to the entry loop.
}

}  // namespace box
