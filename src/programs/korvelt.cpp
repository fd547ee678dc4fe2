// korvelt: the menu of the box office PC.
//
//   korvelt          the menu
//   korvelt AUDIT    the system log first, then the menu
//   korvelt /?       the product text, and nothing else
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "datafiles/station.h"
#include "console/console.h"
#include "menu/infoscreens.h"
#include "menu/launcher.h"
#include "menu/menu.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
  if (box::stationRefused("korvelt")) return box::kStationRefusedStatus;
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  const box::MenuTail mode = box::parseMenuTail(tail);

  if (mode == box::MenuTail::ProductText) {
    // Plain output, so the text stays on the screen after the program has ended.
    if (isatty(STDOUT_FILENO)) std::fputs("\x1b[0m\x1b[H\x1b[2J", stdout);
    for (const std::string& line : box::productText()) std::printf("%s\n", line.c_str());
    return 0;
  }

  std::unique_ptr<box::Console> console;
  try {
    console = box::openTerminalConsole();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvelt: %s\n", e.what());
    return 1;
  }
  box::SystemLauncher launcher;
  box::MenuEnv env{*console, launcher, [] { return box::freeMemoryBytes(); },
                   [] { return box::osVersionLine(); }};
  bool systemLog = mode == box::MenuTail::SystemLog;
  // Every choice that comes back starts the menu afresh, with every file read again.
  while (box::runMenu(env, systemLog) == box::MenuEnd::Restart) systemLog = false;
  return 0;
}
