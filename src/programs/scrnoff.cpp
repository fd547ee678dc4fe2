// scrnoff: the menu's screen blanker: a blank screen until a key is pressed.
#include <cstdio>
#include <exception>

#include "datafiles/station.h"
#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  if (box::stationRefused("scrnoff")) return box::kStationRefusedStatus;
  try {
    auto console = box::openTerminalConsole();
    box::runBlanker(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scrnoff: %s\n", e.what());
    return 1;
  }
  return 0;
}
