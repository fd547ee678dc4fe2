// The menu program: a clock line, seven choices and the terminal status board, from which the
// operator starts every other program of the box office PC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace box {

class Console;
class Launcher;

// The seven menu items, shown at row 7 + i, column 30.
inline constexpr std::string_view kMenuItems[7] = {"1. Features Menu",
                                                   "2. Reports Menu",
                                                   "3. Utilities Menu",
                                                   "4. Configuration Menu",
                                                   "5. Set Date & Time",
                                                   "6. Sales & Support",
                                                   "X. Exit"};

// At least this much memory must have been free at start for F1 to start the terminal.
inline constexpr float kTerminalMemoryBytes = 300000.0f;

// How the command tail is taken: in upper case, compared as a whole.
enum class MenuTail { None, ProductText, SystemLog };
MenuTail parseMenuTail(std::string_view tail);

// What the system around one run of the menu provides; tests replace the parts.
struct MenuEnv {
  Console& console;
  Launcher& launcher;
  std::function<std::int64_t()> freeMemory;  // bytes free now
  std::function<std::string()> osVersion;    // the version line of the information screen
};

enum class MenuEnd {
  Restart,   // a choice came back: the menu starts afresh
  Exit,      // the operator left the menu
  Replaced,  // another program took the menu's place (only seen when exec is simulated)
};

// One run of the menu, from its start-up steps to the choice that ends it. `systemLog` shows
// the system log first (the "AUDIT" tail of the first run).
MenuEnd runMenu(MenuEnv& env, bool systemLog);

// The item highlighted first for a stored last choice: 1..6 as stored, anything else 1.
int firstHighlight(int lastChoice);

// What menu choice i (1..6) stores as the last choice: setting the clock brings the menu back
// on the information item, and the information screen on the first.
int storedChoice(int choice);

}  // namespace box
