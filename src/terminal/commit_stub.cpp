// Stand-ins for the sale commit and the pole display until their own units land; delete
// this file then.
#include "terminal/terminal.h"

namespace box {

Continuation commitSale(TerminalContext&) { return Continuation::at(Step::AfterSaleRefresh); }
void poleGreeting(TerminalContext&) {}
void poleAfterSale(TerminalContext&) {}
void poleIdleDisplay(TerminalContext&) {}

}  // namespace box
