// retka1: refunds of this PC's terminal, started by the terminal in the directory that holds
// `data`.
#include <cstdio>
#include <exception>

#include "datafiles/station.h"
#include "console/console.h"
#include "refund/refund.h"

int main() {
  if (box::stationRefused("retka1")) return box::kStationRefusedStatus;
  try {
    auto console = box::openTerminalConsole();
    return box::runRefunds(*console);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "retka1: %s\n", e.what());
    return 1;
  }
}
