// The few data files the menu reads and writes. Every error here is ignored by the menu:
// a value that cannot be read keeps the one given.
#pragma once

#include "platform/error.h"

#include <optional>
#include <string>

namespace box {

// Record 23 of data\options.dat: the item the menu comes back on. Record 47 is cleared each
// time the menu is shown.
inline constexpr int kLastChoiceRecord = 23;
inline constexpr int kMenuShownRecord = 47;

// Record 23 as stored (0 when data\options.dat is missing: it is created empty).
int readLastChoice();
Status writeLastChoice(int value);
Status clearMenuShownRecord();

// Lines 1 to 24 of data\QVS.CFG: the theatre name (line 2) and the blanker minutes (line 24).
struct MenuConfig {
  std::string theatreName;
  int blankerMinutes = 0;  // 0 = never blank
};
MenuConfig readMenuConfig();

// The sales date, item 2 of data\log.dat; nothing when it cannot be read.
std::optional<std::string> readSalesDate();
// This PC's terminal's money total, record 1 of data\stationN.dat: 0 while the terminal has
// no such file (it has not sold yet), nothing when it cannot be read.
std::optional<float> readTerminalTotal();

// Whether any of the twelve feature files holds a title: a new site has none yet.
bool siteHasFeatures();

// Deletes data\& when it exists.
Status removeExitMarker();

}  // namespace box
