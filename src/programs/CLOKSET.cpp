// CLOKSET: setting the date and time: where the clock is set on this PC.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  try {
    auto console = box::openTerminalConsole();
    box::showEditorNotice(*console, box::kClockEditor);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "CLOKSET: %s\n", e.what());
    return 1;
  }
  return 0;
}
