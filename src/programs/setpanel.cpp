// setpanel: the owner's editor of the theatre, prices, ticket options, printer, pole display
// and password settings of terminal 1.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/console.h"
#include "manage/setpanel.h"
#include "siteprog/siteprogs.h"

int main() {
  try {
    const char* setting = std::getenv("BOX_TERMINAL");
    box::SetPanelSetup setup;
    setup.build = box::terminalBuild(setting ? setting : "");
    auto console = box::openTerminalConsole();
    box::runSetPanel(*console, setup);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setpanel: %s\n", e.what());
    return 1;
  }
  return 0;
}
