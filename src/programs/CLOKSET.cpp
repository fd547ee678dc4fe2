// CLOKSET: the PC's date and time: shown, and set where the system lets this program.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "manage/clokset.h"

int main() {
  try {
    auto console = box::openTerminalConsole();
    box::SystemClockSetter clock;
    box::runClockSet(*console, clock);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "CLOKSET: %s\n", e.what());
    return 1;
  }
  return 0;
}
