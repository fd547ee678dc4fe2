// rptcfg: the day's sales report, on screen and in a file beside the journal.
// It took the menu's place, so the menu comes back after it.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  try {
    auto console = box::openTerminalConsole();
    (void)box::runSalesReport(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rptcfg: %s\n", e.what());
  }
  return box::backToMenu("rptcfg");
}
