// The cash drawer, opened as the first thing a sale commit does.
//
// A drawer on the printer's kick-out port opens with a pulse sent through the printer; a
// serial drawer needs its own utility as well. A drawer that does not open must not stop the
// sale: every failure is passed over, and the tickets then get the default feed of 5 lines.
#pragma once

#include <string_view>

#include "console/console.h"
#include "printing/buildtraits.h"
#include "terminal/printfault.h"

namespace box {

// The command line of the serial drawer utility, its output discarded.
inline constexpr std::string_view kDrawerCommand = "KICKDRW > NUL";

// Sends the pulse of this build (printer1.dat item 3 neither "N" nor blank) and, for "S" in
// any case, runs the drawer utility as a child with the console handed over. False when any
// step failed.
bool openCashDrawer(CommitPrinter& printer, Console& console, const BuildTraits& traits,
                    std::string_view printerName, std::string_view pulseMode);

}  // namespace box
