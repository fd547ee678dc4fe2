// The menu program's screens besides the menu: the "/?" product text, the system log, the
// information screen, the two product screens and the memory message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace box {

class Console;
class Launcher;

// The lines the "/?" switch prints, from the top of a cleared screen.
std::vector<std::string> productText();

// Clears the screen, shows the system log a page at a time, then gives the operator a shell;
// returns when the shell ends.
void showSystemLog(Console& console, Launcher& launcher);

struct InfoFacts {
  float freeMemory = 0;     // bytes, measured at menu start
  std::string theatreName;  // line 2 of the theatre configuration
  std::string osVersion;    // the operating system's version line
};

// Menu choice 6. Returns on Esc, with the screen cleared.
void showInformation(Console& console, const InfoFacts& facts);

// F2 and F3. Each returns on Esc.
void showFullEdition(Console& console);
void showAccessories(Console& console);

// F1 with too little memory at start. Returns on Esc.
void showMemoryMessage(Console& console);

// A short version line of the running operating system ("Linux 6.1.0").
std::string osVersionLine();

}  // namespace box
