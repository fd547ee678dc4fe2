// The terminal number of this PC, 1 to 9, from the environment variable BOX_STATION, and the
// DOS names of the files that belong to one terminal.
//
// A site of several PCs shares one `data` directory. Seats, attendance, ticket numbers, the
// journal, the current showings and the settings are shared; each terminal has its own lock
// file, totals, printer and pole settings, last feature and system-up flag. Terminal 1 keeps
// the names it has always had, so a DOS terminal 1 on the same share still finds its files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace box {

inline constexpr int kStationCount = 9;
inline constexpr std::string_view kStationVariable = "BOX_STATION";

// The terminal a BOX_STATION value names: absent (null) or empty is 1, "1".."9" as given;
// nothing for any other text.
std::optional<int> parseStation(const char* value);

// This PC's terminal number. A value that names no terminal reads as 1 here: every program
// that reads it refuses it at start (stationRefused) before it reaches a file.
int stationNumber();

// For a program's start: empty when BOX_STATION is good, otherwise the message to print on
// stderr before ending with status 2.
std::string stationRefusal(std::string_view program);
inline constexpr int kStationRefusedStatus = 2;
// The same check for a main(): prints the refusal on stderr; true when the program must end
// now with kStationRefusedStatus.
bool stationRefused(std::string_view program);

// Per-terminal files of terminal n (1..9).
std::string terminalLockFileName(int station);    // data\VENDR<n>.DAT
std::string terminalTotalFileName(int station);   // data\STATION<n>.DAT
std::string printerFileName(int station);         // data\PRINTER<n>.DAT
std::string poleFileName(int station);            // data\POLE<n>.DAT
std::string poleSecondLineFileName(int station);  // data\PSEC<n>.DAT
std::string lastMoveFileName(int station);        // data\LASTMOVE.DAT, data\LASTMOV<n>.DAT
std::string systemUpFileName(int station);        // SYSTEMUP.$$$, SYSTEMU<n>.$$$

}  // namespace box
