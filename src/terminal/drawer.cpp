#include "terminal/drawer.h"

#include <string>

#include "platform/process.h"
#include "printing/ticket.h"

namespace box {

bool openCashDrawer(CommitPrinter& printer, Console& console, const BuildTraits& traits,
                    std::string_view printerName, std::string_view pulseMode) {
  if (!drawerPulseWanted(pulseMode)) return true;
  bool ok = printer.sendPlain(drawerPulse(traits, printerName, pulseMode)).isOk();
  if (drawerUtilityWanted(pulseMode)) {
    console.suspend();
    // The utility's exit status says nothing to us: only a child that could not be started
    // is a failure.
    const Result<int> rc = runDosCommand(kDrawerCommand);
    console.resume();
    if (!rc) ok = false;
  }
  return ok;
}

}  // namespace box
