// prepnet: initializes the sales day, started by the menu (F5) while the day is not ready.
#include <cstdio>
#include <exception>

#include "datafiles/station.h"
#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  if (box::stationRefused("prepnet")) return box::kStationRefusedStatus;
  try {
    auto console = box::openTerminalConsole();
    return box::runDayStart(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prepnet: %s\n", e.what());
    return 1;
  }
}
