// filmcfg: the features menu's place: which files hold the features and schedules.
// It took the menu's place, so the menu comes back after it.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  try {
    auto console = box::openTerminalConsole();
    box::showEditorNotice(*console, box::kFeaturesEditor);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "filmcfg: %s\n", e.what());
  }
  return box::backToMenu("filmcfg");
}
