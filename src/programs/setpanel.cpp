// setpanel: the owner's editor of the theatre, prices, ticket options, printer, pole display
// and password settings; the printer and pole files are those of this PC's terminal.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/console.h"
#include "datafiles/station.h"
#include "manage/setpanel.h"
#include "siteprog/siteprogs.h"

int main() {
  if (box::stationRefused("setpanel")) return box::kStationRefusedStatus;
  try {
    const char* setting = std::getenv("BOX_TERMINAL");
    box::SetPanelSetup setup;
    setup.terminal = box::stationNumber();
    setup.build = box::terminalBuild(setting ? setting : "");
    auto console = box::openTerminalConsole();
    box::runSetPanel(*console, setup);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setpanel: %s\n", e.what());
    return 1;
  }
  return 0;
}
