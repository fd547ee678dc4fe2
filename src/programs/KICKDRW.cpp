// KICKDRW: opens a serial cash drawer.
//
// The drawer hangs on the serial port that KICKDRW_PORT names: COM1 (the default) or COM2,
// mapped to a host path like every serial port (COM1=/dev/ttyUSB0). Prints nothing when the
// pulse went out; otherwise says why on stderr and ends with status 1.
#include <cstdio>
#include <cstdlib>

#include "datafiles/station.h"
#include "siteprog/siteprogs.h"

int main() {
  if (box::stationRefused("KICKDRW")) return box::kStationRefusedStatus;
  const char* setting = std::getenv("KICKDRW_PORT");
  const int port = box::drawerPortNumber(setting ? setting : "");
  if (port == 0) {
    std::fprintf(stderr, "KICKDRW: KICKDRW_PORT=%s is neither COM1 nor COM2\n", setting);
    return 1;
  }
  const box::Status st = box::kickDrawer(port);
  if (!st) {
    std::fprintf(stderr, "KICKDRW: COM%d: %s\n", port, box::describe(st.code()).c_str());
    return 1;
  }
  return 0;
}
