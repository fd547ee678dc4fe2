#include "menu/statusboard.h"

#include "console/screen.h"
#include "datafiles/journal.h"
#include "datafiles/mask.h"
#include "datafiles/station.h"
#include "datafiles/termlock.h"
#include "menu/menufiles.h"
#include "menu/paint.h"
#include "platform/file.h"

namespace box {

BoardReading probeStatusBoard() {
  BoardReading r;
  // A running terminal holds the whole-file lock of its lock file for its whole run. Asking
  // whether that lock exists, rather than taking it, never holds up a terminal starting now.
  const Result<bool> held = terminalLoggedIn(stationNumber());
  if (held.isOk()) {
    r.loggedIn = held.value();
  } else if (held.code() == ErrorCode::PermissionDenied) {
    r.loggedIn = true;
  } else if (held.code() != ErrorCode::FileNotFound) {
    r.probeFailed = true;
    return r;
  }

  Result<File> pointer = File::open(kJournalPointerFile, OpenMode::Input);
  if (pointer.isOk()) {
    (void)pointer->close();
    // A pointer naming no journal inside the site is no sales day, as the terminal takes it.
    JournalPointer day;
    if (readJournalPointer(day).is(ErrorCode::BadFileName)) r.ready = false;
  } else if (pointer.code() == ErrorCode::FileNotFound) {
    r.ready = false;
  } else {
    r.probeFailed = true;
    return r;
  }

  if (r.ready) {
    r.salesDate = readSalesDate();
    r.total = readTerminalTotal();
  }
  return r;
}

void drawStatusFrame(Screen& s) {
  paint(s, 18, 5, kYellow, kBlue, std::string(70, ' '));
  paint(s, 18, 6, kBrightWhite, kBlue, "TICKET TERMINAL");
  paint(s, 18, 32, kBrightWhite, kBlue, "VARNOQUIL STATUS");
  s.color(kCyan, kBlue);
  drawFrame(s, 19, 23, 3, 23, kDoubleFrame, false);
  drawFrame(s, 19, 23, 29, 50, kDoubleFrame, false);
  paint(s, 20, 9, kBlack, kLightGrey, " TERMINAL #" + std::to_string(stationNumber()) + " ");
  // The full edition's box, pointing at its two screens.
  s.color(kCyan, kBlue);
  drawFrame(s, 19, 23, 56, 77, kDoubleFrame, false);
  paint(s, 20, 59, kYellow, kBlue, "FULL  EDITION");
  paint(s, 21, 59, kBrightWhite, kBlue, "F2  Features");
  paint(s, 22, 59, kBrightWhite, kBlue, "F3  Accessories");
}

void drawStatusBoard(Screen& s, const BoardReading& r) {
  // Every field is cleared before it is written: another PC may have opened or closed the
  // day since the last refresh, and a shorter text must not leave the end of a longer one.
  paint(s, 20, 30, kLightGreen, kBlue, std::string(20, ' '));
  paint(s, 21, 30, kBrightWhite, kBlue, std::string(20, ' '));
  paint(s, 22, 5, kLightGreen, kBlue, std::string(17, ' '));
  if (r.ready && r.salesDate) paint(s, 21, 35, kBrightWhite, kBlue, *r.salesDate);

  const char* status = !r.ready     ? "    NOT READY    "
                       : r.loggedIn ? "  * LOGGED IN *  "
                                    : "    AVAILABLE    ";
  paint(s, 21, 5, kLightGreen, kBlack, status);

  const char* summary = r.loggedIn ? "  TERMINALS IN USE  "
                        : !r.ready ? " TO INITIALIZE "
                                   : " SYSTEM INITIALIZED ";
  paint(s, 20, 30, kYellow, kBlue, summary);
  paint(s, 22, 30, kYellow, kBlue, std::string(20, ' '));

  paint(s, 20, 5, f1Enabled(r) ? kBrightWhite : kDarkGrey, kBrown, " F1 ");

  if (!r.ready) {
    paint(s, 21, 31, kYellow, kBlue, "PRESS");
    paint(s, 21, 37, kBrightWhite, kBrown, " F5 ");
  } else {
    paint(s, 22, 5, kLightGreen, kBlack, " TOTAL    ");
    if (r.total) paint(s, 22, 12, kBrightWhite, kBlack, formatMask("$#####.## ", *r.total));
  }
}

}  // namespace box
