// rptcfg: sales reports of a day or a period, on screen and in files beside the journals.
// Without arguments it is the screen program that took the menu's place, so the menu comes
// back after it; with arguments it writes the page or spreadsheet file and uses no screen.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/clock.h"
#include "siteprog/reportrun.h"
#include "siteprog/siteprogs.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    try {
      return box::runReportCommand(std::vector<std::string>(argv + 1, argv + argc),
                                   box::systemClock(), stderr);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "rptcfg: %s\n", e.what());
      return box::kReportNoJournal;
    }
  }
  try {
    auto console = box::openTerminalConsole();
    (void)box::runSalesReport(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rptcfg: %s\n", e.what());
  }
  return box::backToMenu("rptcfg");
}
