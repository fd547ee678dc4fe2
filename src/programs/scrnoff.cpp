// scrnoff: the menu's screen blanker: a blank screen until a key is pressed.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  try {
    auto console = box::openTerminalConsole();
    box::runBlanker(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scrnoff: %s\n", e.what());
    return 1;
  }
  return 0;
}
