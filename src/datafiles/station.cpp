/*
 * Works out which terminal this PC is from one environment variable and builds the file names that
 * carry that number. One parser decides what is valid; the lenient reader turns a bad value into
 * 1, so a program has to make the refusal check at its start, before it asks for a number. The
 * name builders insert the number as given and do not check its range.
 */
#include "datafiles/station.h"

#include <cstdio>
#include <cstdlib>

namespace box {

std::optional<int> parseStation(const char* value) {
  if (value == nullptr || *value == '\0') return 1;
  // Exactly one digit: "0", "10", "02" and " 2" all name nothing. The second character is looked
  // at only when the first is a digit, so the read stays inside the text.
  if (value[0] >= '1' && value[0] <= '9' && value[1] == '\0') return value[0] - '0';
  return std::nullopt;
}

int stationNumber() {
  return parseStation(std::getenv(std::string(kStationVariable).c_str())).value_or(1);
}

std::string stationRefusal(std::string_view program) {
  const char* value = std::getenv(std::string(kStationVariable).c_str());
  if (parseStation(value)) return {};
  // The value cannot be null here, since null parses as terminal 1 and has returned above.
  return std::string(program) + ": " + std::string(kStationVariable) + "=" + value +
         " names no terminal; use 1 to 9 (unset or empty means 1).";
}

bool stationRefused(std::string_view program) {
  const std::string refusal = stationRefusal(program);
  if (refusal.empty()) return false;
  std::fprintf(stderr, "%s\n", refusal.c_str());
  return true;
}

namespace {

std::string numbered(std::string_view stem, int station, std::string_view ext) {
  return std::string(stem) + std::to_string(station) + std::string(ext);
}

}  // namespace

std::string terminalLockFileName(int station) { return numbered("data\\VENDR", station, ".DAT"); }
std::string terminalTotalFileName(int station) {
  return numbered("data\\STATION", station, ".DAT");
}
std::string printerFileName(int station) { return numbered("data\\PRINTER", station, ".DAT"); }
std::string poleFileName(int station) { return numbered("data\\POLE", station, ".DAT"); }
std::string poleSecondLineFileName(int station) { return numbered("data\\PSEC", station, ".DAT"); }

// The two names of terminal 1 have no number: the others put theirs in the eighth letter.
std::string lastMoveFileName(int station) {
  return station == 1 ? "data\\LASTMOVE.DAT" : numbered("data\\LASTMOV", station, ".DAT");
}
std::string systemUpFileName(int station) {
  return station == 1 ? "SYSTEMUP.$$$" : numbered("SYSTEMU", station, ".$$$");
}

}  // namespace box
