// setpanel: the configuration menu's place: which files hold the theatre's settings.
#include <cstdio>
#include <exception>

#include "console/console.h"
#include "siteprog/siteprogs.h"

int main() {
  try {
    auto console = box::openTerminalConsole();
    box::showEditorNotice(*console, box::kConfigurationEditor);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setpanel: %s\n", e.what());
    return 1;
  }
  return 0;
}
