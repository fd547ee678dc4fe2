// utilcfg: the utilities menu: closing the sales day and checking the journal against the counters.
// It took the menu's place, so the menu comes back after it.
#include <cstdio>
#include <exception>

#include "datafiles/station.h"
#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  if (box::stationRefused("utilcfg")) return box::kStationRefusedStatus;
  try {
    auto console = box::openTerminalConsole();
    box::runUtilities(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "utilcfg: %s\n", e.what());
  }
  return box::backToMenu("utilcfg");
}
