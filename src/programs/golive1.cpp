// golive1: the start-up command of this PC's terminal.
//
// Runs the terminal build of this PC as a child (BOX_TERMINAL=vendr1, vendrb1 or vendrp1;
// vendr1 when unset), and when the terminal ends puts the menu back in its own place.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datafiles/station.h"
#include "platform/process.h"
#include "siteprog/siteprogs.h"

namespace {

std::string quoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int main() {
  if (box::stationRefused("golive1")) return box::kStationRefusedStatus;
  const char* setting = std::getenv("BOX_TERMINAL");
  box::TerminalStart start{[](std::string_view name) { return box::findProgram(name); },
                           [](const std::string& path) { return box::runChild(quoted(path)); },
                           [](const std::string& path) { return box::replaceWith(path, {}); },
                           [](std::string_view text) {
                             // The menu clears the screen as it starts: hold the message until it
                             // is read.
                             std::fprintf(stderr, "%.*s\nPress Enter to continue.\n",
                                          static_cast<int>(text.size()), text.data());
                             for (int c = std::getchar(); c != '\n' && c != EOF;
                                  c = std::getchar()) {
                             }
                           }};
  return box::runTerminalStart(start, setting ? setting : "");
}
