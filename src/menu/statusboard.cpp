#include "menu/statusboard.h"

#include "console/screen.h"
#include "datafiles/mask.h"
#include "menu/menufiles.h"
#include "menu/paint.h"
#include "platform/file.h"

namespace box {

BoardReading probeStatusBoard() {
  BoardReading r;
  // A running terminal holds the whole-file lock of its lock file for its whole run. Asking
  // whether that lock exists, rather than taking it, never holds up a terminal starting now.
  const Result<bool> held = lockConflict("data\\vendr1.dat");
  if (held.isOk()) {
    r.loggedIn = held.value();
  } else if (held.code() == ErrorCode::PermissionDenied) {
    r.loggedIn = true;
  } else if (held.code() != ErrorCode::FileNotFound) {
    r.probeFailed = true;
    return r;
  }

  Result<File> pointer = File::open("data\\log.dat", OpenMode::Input);
  if (pointer.isOk()) {
    (void)pointer->close();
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

namespace {

// A double-line box in cyan on blue.
void drawDoubleBox(Screen& s, int top, int bottom, int left, int right) {
  const int inner = right - left - 1;
  s.color(kCyan, kBlue);
  s.locate(top, left);
  s.print(0xC9, 1);
  s.print(0xCD, inner);
  s.print(0xBB, 1);
  for (int row = top + 1; row < bottom; ++row) {
    s.locate(row, left);
    s.print(0xBA, 1);
    s.locate(row, right);
    s.print(0xBA, 1);
  }
  s.locate(bottom, left);
  s.print(0xC8, 1);
  s.print(0xCD, inner);
  s.print(0xBC, 1);
}

}  // namespace

void drawStatusFrame(Screen& s) {
  paint(s, 18, 5, kYellow, kBlue, std::string(70, ' '));
  paint(s, 18, 6, kBrightWhite, kBlue, "TICKET TERMINAL");
  paint(s, 18, 32, kBrightWhite, kBlue, "VARNOQUIL STATUS");
  drawDoubleBox(s, 19, 23, 3, 23);
  drawDoubleBox(s, 19, 23, 29, 50);
  paint(s, 20, 9, kBlack, kLightGrey, " TERMINAL #1 ");
  // The full edition's box, pointing at its two screens.
  drawDoubleBox(s, 19, 23, 56, 77);
  paint(s, 20, 59, kYellow, kBlue, "FULL  EDITION");
  paint(s, 21, 59, kBrightWhite, kBlue, "F2  Features");
  paint(s, 22, 59, kBrightWhite, kBlue, "F3  Accessories");
}

void drawStatusBoard(Screen& s, const BoardReading& r) {
  if (r.ready) {
    paint(s, 20, 30, kLightGreen, kBlue, std::string(20, ' '));
    if (r.salesDate) paint(s, 21, 35, kBrightWhite, kBlue, *r.salesDate);
  }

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
