#include "refund/refund.h"

#include <optional>
#include <string>
#include <utility>

#include "console/editor.h"
#include "datafiles/mask.h"
#include "datafiles/salerecord.h"
#include "datafiles/station.h"
#include "platform/text.h"
#include "refund/fieldvalue.h"
#include "refund/refundcommit.h"
#include "refund/refundfiles.h"
#include "refund/refundscreen.h"

namespace box {

namespace {

std::string money(float amount) {
  return "$ " + std::string(trimBlanks(formatMask("######.##", amount)));
}

// What the start found of a booking of this terminal cut short, as the refund screen tells it:
// what happened, and what the cashier does about it.
std::optional<std::pair<std::string, std::string>> cutShortText(const RecoveredSale& r) {
  const bool refund = r.movement == Movement::Refund;
  const std::string what = std::string(refund ? "THE LAST REFUND (" : "THE LAST SALE (") +
                           std::to_string(r.tickets) + " TICKETS) WAS CUT SHORT";
  const std::string back = refund ? "; the customer gets " + money(r.amount) + " back"
                                  : "; take back every ticket not handed out";
  switch (r.what) {
    case SaleRecovery::None: return std::nullopt;
    case SaleRecovery::Finished:
      return std::pair{what, (refund ? "it is booked; its form was not printed"
                                     : "its tickets are booked but were not printed") +
                                 back};
    case SaleRecovery::NotBooked: return std::pair{what, std::string("nothing of it was booked")};
    case SaleRecovery::PrintingCut:
      return std::pair{what, (refund ? "it is booked; its form may not have printed"
                                     : "its tickets are booked; not all may have printed") +
                                 back};
    case SaleRecovery::TakenBack:
      return std::pair{"THE LAST SALE WAS CUT SHORT",
                       std::to_string(r.takeBack.tickets()) +
                           " tickets not printed were taken back; give back " + money(r.amount)};
    case SaleRecovery::Refused:
      return std::pair{"NOTE NOT APPLIED",
                       saleNoteFileName() + ": " + r.reason + "; nothing of it was booked" +
                           (r.keptAs.empty() ? "" : "; it is kept as " + r.keptAs)};
  }
  return std::nullopt;
}

// The numbered steps of a run; each returns the step to continue at.
enum class RefundStep {
  StartUp,
  EntryPass,  // commit what was accepted, then redraw and ask for a category
  Choose,
  Quantity,
  Leave,
};

class RefundProgram {
 public:
  explicit RefundProgram(Console& console) : con_(console), ticker_(console.clock(), 1000) {
    hooks_.ticker = &ticker_;
    hooks_.onTick = [this] { refreshCounts(); };
    hooks_.onKey = [this](int key) {
      if (key != kKeyF10) return KeyVerdict::Edit;
      return run_.exitEnabled ? KeyVerdict::Stop : KeyVerdict::Ignore;
    };
  }

  int run() {
    RefundStep step = RefundStep::StartUp;
    while (step != RefundStep::Leave) step = perform(step);
    Screen& s = con_.screen();
    s.color(kLightGrey, kBlack);
    s.clsAll();
    con_.refresh();
    return 0;
  }

 private:
  RefundStep perform(RefundStep step) {
    switch (step) {
      case RefundStep::StartUp: return startUp();
      case RefundStep::EntryPass: return entryPass();
      case RefundStep::Choose: return choose();
      case RefundStep::Quantity: return quantity();
      case RefundStep::Leave: break;
    }
    return RefundStep::Leave;
  }

  RefundStep startUp() {
    ticker_.start();
    run_.refundQuantity.fill(0);
    readStartValues(run_);
    if (!featureInRange(run_.feature)) {
      // A damaged data\lastmove.dat: no feature's files may be touched, none created.
      drawRefundScreen(con_.screen(), run_);
      showRefundFault(con_, "NO REFUNDS",
                      "data\\lastmove.dat names feature " + std::to_string(run_.feature) +
                          "; a feature is 1 to 12");
      return RefundStep::Leave;
    }
    // A refund (or a sale) of this terminal cut short is settled before anything is shown.
    const Result<RecoveredSale> cut = recoverSale(stationNumber(), &con_.clock());
    readShowCounts(run_);
    drawRefundScreen(con_.screen(), run_);
    if (!cut) {
      showRefundFault(con_, "A BOOKING CUT SHORT IS NOT SETTLED YET",
                      fileFault(saleNoteFileName(), cut.code()));
    } else if (const auto told = cutShortText(*cut)) {
      showRefundFault(con_, told->first, told->second);
    }
    return RefundStep::EntryPass;
  }

  RefundStep entryPass() {
    commitRefund(con_, run_);
    run_.refundQuantity.fill(0);
    run_.exitEnabled = true;
    readShowCounts(run_);
    drawRefundScreen(con_.screen(), run_);
    drawChoicePrompt(con_.screen());
    return RefundStep::Choose;
  }

  RefundStep choose() {
    run_.field = RefundField::Choice;
    placeFieldCursor(con_.screen(), run_);
    std::string text(1, ' ');
    if (editVisible(con_, text, 1, hooks_) == kEditStopped) return RefundStep::Leave;
    const auto c = fieldValue(text);
    if (!c || *c < 1 || *c > kCategories) return RefundStep::EntryPass;
    run_.category = *c;
    return RefundStep::Quantity;
  }

  RefundStep quantity() {
    run_.field = RefundField::Quantity;
    placeFieldCursor(con_.screen(), run_);
    std::string text(4, ' ');
    if (editVisible(con_, text, 4, hooks_) == kEditStopped) return RefundStep::Leave;
    const auto i = static_cast<std::size_t>(run_.category - 1);
    const auto q = fieldValue(text);
    // Only as many as were sold can come back. A negative quantity would sell seats under
    // the name of a refund, so it is refused the same way.
    if (!q || *q < 0 || *q > run_.soldInCategory[i]) {
      run_.refundQuantity[i] = 0;
      return RefundStep::Quantity;
    }
    run_.refundQuantity[i] = *q;
    return RefundStep::EntryPass;
  }

  // The once-a-second refresh; it never runs inside a commit, which waits for no key.
  void refreshCounts() {
    readShowCounts(run_);
    drawRefundCounts(con_.screen(), run_);
    placeFieldCursor(con_.screen(), run_);
  }

  Console& con_;
  Ticker ticker_;
  EditHooks hooks_;
  RefundRun run_;
};

}  // namespace

int runRefunds(Console& console) {
  RefundProgram program(console);
  return program.run();
}

}  // namespace box
