/*
 * Paints text pages into the console's Screen by row and column and holds them until ESC. The two
 * product boxes are plain data handed to one common painter, while the information page is laid
 * out by hand from the caller's facts, the sales date and the clock. The system log goes another
 * way: the console is suspended while the launcher runs programs, then resumed. Colour, cursor
 * visibility and the print window belong to the Screen and outlast a call, so the full-page
 * functions reset window and colours before they clear.
 */
#include "menu/infoscreens.h"

#include <algorithm>

#include "platform/file.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "datafiles/mask.h"
#include "menu/launcher.h"
#include "menu/menufiles.h"
#include "menu/paint.h"

namespace box {

namespace {

constexpr std::string_view kPressEscToContinue = "Press ESC to Continue";

void waitForEsc(Console& console) {
  // Other keys are read and dropped, so nothing typed ahead of ESC reaches the screen that
  // follows.
  while (console.readKey() != kKeyEsc) {
  }
}

// A grey-on-blue heading bar across the screen, its text between two small squares.
void drawHeadingBar(Screen& s, int row, std::string_view heading) {
  // The blank bar goes first because it would wipe out the squares and the text. The heading
  // starts at column 21 and is not centred; 42 characters fit before the right square at column
  // 63, which is painted last and would cover a longer one.
  paint(s, row, 1, kLightGrey, kBlue, std::string(80, ' '));
  paint(s, row, 19, kLightGrey, kBlue, "\xFE");
  paint(s, row, 21, kLightGrey, kBlue, heading);
  paint(s, row, 63, kLightGrey, kBlue, "\xFE");
}

// A single-line frame in bright white on brown from (top, left) to (bottom, right), filled,
// with a black shadow to the right and below.
void drawShadowBox(Screen& s, int top, int bottom, int left, int right) {
  s.color(kBrightWhite, kBrown);
  drawFrame(s, top, bottom, left, right, kSingleFrame, true);
  s.color(kBlack, kBlack);
  // The shadow starts one row below the top edge and is two columns wide. For the box 3, 22, 11,
  // 70 it covers columns 71 and 72 in rows 4 to 23.
  for (int row = top + 1; row <= bottom + 1; ++row) {
    s.locate(row, right + 1);
    s.print(' ', 2);
  }
  // The bottom strip is shifted two columns right and is as wide as the box, so it ends at right +
  // 2, flush with the side shadow: columns 13 to 72 for the box above.
  s.locate(bottom + 1, left + 2);
  s.print(' ', right - left + 1);
}

// The views own no text. The callers pass string literals, which outlive the wait for ESC; text
// built at run time would have to be kept alive as long.
struct ProductScreen {
  std::string_view heading;
  std::vector<std::string_view> lines;  // rows 6 to 18
  std::string_view footer;              // row 20
};

// The box is drawn over whatever is on the screen. On return it is still there and the cursor is
// still hidden, so the area has to be repainted afterwards.
void showProductScreen(Console& console, const ProductScreen& p) {
  Screen& s = console.screen();
  s.showCursor(false);
  drawShadowBox(s, 3, 22, 11, 70);
  const auto centred = [](std::string_view text) {
    // Centres within the 58 columns inside the frame, 12 to 69. An odd remainder leans left: the
    // 21 characters of the ESC prompt give 37 / 2 = 18, so it starts at column 30. Text over 58
    // characters would reach the frame.
    return 12 + (58 - static_cast<int>(text.size())) / 2;
  };
  paint(s, 4, centred(p.heading), kYellow, kBrown, p.heading);
  int row = 6;
  for (std::string_view line : p.lines) {
    // Thirteen lines fit; further ones are dropped so that they cannot run into the footer. Each
    // has 56 columns, 14 to 69, before the frame.
    if (row > 18) break;
    paint(s, row++, 14, kBrightWhite, kBrown, line);
  }
  paint(s, 20, centred(p.footer), kLightCyan, kBrown, p.footer);
  paint(s, 21, centred(kPressEscToContinue), kYellow + kBlink, kBrown, kPressEscToContinue);
  waitForEsc(console);
}

std::string systemDateText(const DateTime& d) {
  char buf[16];
  // Month first, as in "03-05-2001". The remainders bound the width of each number, so the text
  // always fits the buffer.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month % 100, d.day % 100, d.year % 10000);
  return buf;
}

}  // namespace

std::vector<std::string> productText() {
  return {"Quorvane Cinema Varnoquil Lite",
          "Version 1.02",
          "",
          "Compile Date",
          "November 20, 2001",
          "",
          std::string(38, '*'),
          ""};
}

void showSystemLog(Console& console, Launcher& launcher) {
  Screen& s = console.screen();
  s.viewPrint();
  s.color(kLightGrey, kBlack);
  s.cls();
  // Comes before the suspend, while the console still has charge of the display, so that the
  // cleared page is what the programs start from.
  console.refresh();
  console.suspend();
  // Without a log the pager would clear the report of the missing file away at once.
  if (fileExists("C:\\SYSTEM.LOG")) {
    (void)launcher.runDos("TYPE C:\\SYSTEM.LOG|more");
  } else {
    launcher.say("File not found - C:\\SYSTEM.LOG\n");
  }
  launcher.say("\nType EXIT and Press [ENTER] to Return to System\n\n");
  (void)launcher.runShell();
  // Reached only after the shell has ended; until then the launcher's programs have the display
  // and keyboard.
  console.resume();
}

void showInformation(Console& console, const InfoFacts& facts) {
  Screen& s = console.screen();
  s.viewPrint();
  s.color(kLightGrey, kBlack);
  s.cls();
  s.showCursor(false);

  paint(s, 24, 31, kBrightWhite, kBlack, "Press [ESC] to Return");
  // Repaints the three letters inside the brackets: the prompt starts at column 31, which puts its
  // "E" at 38. Moving the prompt means moving this too.
  paint(s, 24, 38, kYellow + kBlink, kBlack, "ESC");

  // A sales date that cannot be read leaves the POS Date value blank; the page is still shown.
  const std::string salesDate = readSalesDate().value_or("");

  drawHeadingBar(s, 2, "QUORVANE CINEMA SYSTEM INFORMATION");
  paint(s, 4, 1, kGreen, kBlack, "Quorvane Cinema Varnoquil Lite:");
  paint(s, 5, 1, kLightGrey, kBlack, "Version 1.02 \xFA Nov. 20, 2001 ");
  s.color(kBrown, kBlack);
  // Carries on from where the version text ended, so it must directly follow that paint.
  s.print(" Y2K");

  paint(s, 5, 37, kGreen, kBlack, "Theatre :");
  paint(s, 6, 37, kGreen, kBlack, "POS Date:");
  paint(s, 8, 37, kGreen, kBlack, "Memory  :");
  paint(s, 9, 37, kGreen, kBlack, "Date    :");
  paint(s, 5, 48, kLightGrey, kBlack, facts.theatreName);
  paint(s, 6, 48, kLightGrey, kBlack, salesDate);
  paint(s, 9, 48, kLightGrey, kBlack, systemDateText(console.clock().now()));
  // The thousands end at column 50, where "k Available" begins; a figure that needs more than
  // three places keeps its start at the values' column and moves "k Available" on instead of
  // running into the label. It stops at 999999k, as the status line's does; the single
  // precision figure can round a byte count just under that up to a million thousands.
  const auto bytes = static_cast<std::int64_t>(facts.freeMemory);
  // Below a million bytes the field is padded to three places. Above, 65,536,000 bytes gives
  // "65536", and 1,000,000,000 would give 1000000 but is held at 999999.
  const std::string thousands = bytes < 1'000'000
                                    ? thousandsField(bytes, 3)
                                    : std::to_string(std::min<std::int64_t>(bytes / 1000, 999'999));
  paint(s, 8, 48, kLightGrey, kBlack, thousands + "k Available");

  paint(s, 8, 1, kGreen, kBlack, "Disk Operating System:");
  // Thirteen characters from column 24 end at column 36, just before the labels of the right-hand
  // column.
  paint(s, 8, 24, kLightGrey, kBlack, facts.osVersion.substr(0, 13));
  s.viewPrint(9, 23);

  drawHeadingBar(s, 11, "SALES AND SUPPORT");
  static constexpr std::string_view kContact[] = {
      "Quorvane Cinema Software",
      "",
      "Sales      : ask the dealer who installed this system,",
      "             or call Quorvane Cinema Software sales.",
      "Support    : have your theatre name and the version above at hand.",
      "",
      "Upgrades   : the full edition of Varnoquil keeps your data files;",
      "             press F2 on the main menu to see what it adds.",
      "Accessories: press F3 on the main menu for compatible printers,",
      "             pole displays, cash drawers and paper.",
  };
  // The ten contact lines take rows 13 to 22, leaving one free row above the ESC prompt on row 24.
  int row = 13;
  for (std::string_view line : kContact) paint(s, row++, 5, kLightGrey, kBlack, line);

  waitForEsc(console);
  // Lifts the window of rows 9 to 23 before the clear, so that neither the clear nor the next
  // screen is bound by it.
  s.viewPrint();
  s.color(kLightGrey, kBlack);
  s.cls();
}

void showFullEdition(Console& console) {
  showProductScreen(console, {"VARNOQUIL FULL EDITION",
                              {
                                  "Everything in Varnoquil Lite, and:",
                                  "",
                                  "  * Up to eight ticket terminals on one network",
                                  "  * Reserved seating with seat maps",
                                  "  * Advance sales for later days",
                                  "  * Concession sales with stock counts",
                                  "  * Passes and gift certificates",
                                  "  * Reports by terminal, cashier and hour",
                                  "  * Film rental and settlement reports",
                                  "  * A password of its own for each cashier",
                                  "  * Card tenders at the terminal",
                              },
                              "The upgrade keeps all your data files"});
}

// Twelve lines fill rows 6 to 17, so one more can be added before the painter starts dropping
// them.
void showAccessories(Console& console) {
  showProductScreen(console, {"COMPATIBLE ACCESSORIES",
                              {
                                  "Receipt ticket printers on the printer port:",
                                  "  CITIZEN 231 THERMAL, EPSON TM-T85, CITIZEN IDP3541",
                                  "Ticket printers speaking FGL:",
                                  "  Boca Systems printers, Practical Automation PA2002",
                                  "Customer pole displays:",
                                  "  2 x 20 characters on COM1 or COM2, 9600 8N1",
                                  "Cash drawers:",
                                  "  driven by the receipt printer, or serial (KICKDRW)",
                                  "Paper supplies:",
                                  "  thermal receipt rolls for the receipt printers",
                                  "  fan-fold ticket stock with stubs for FGL printers",
                                  "  refund form stock for every printer",
                              },
                              "Ask your dealer for prices and delivery"});
}

void showMemoryMessage(Console& console) {
  Screen& s = console.screen();
  // Any key but ESC sounds the three rising tones again and repaints the message. ESC returns with
  // the message still on the screen.
  for (;;) {
    console.tone(1000, 3);
    console.tone(2000, 3);
    console.tone(3000, 3);
    paint(s, 23, 24, kBrightWhite + kBlink, kBlue, "Not Enough Memory - Press ESC");
    s.showCursor(false);
    if (console.readKey() == kKeyEsc) return;
  }
}

std::string osVersionLine() {
  utsname u{};
  if (uname(&u) != 0) return "";
  std::string release = u.release;
  // The numeric release is what an operator compares; the rest names the build.
  const std::size_t dash = release.find('-');
  // "6.8.0-45-generic" becomes "6.8.0", giving "Linux 6.8.0"; a release without a dash is kept
  // whole. If the system call fails, the result is empty.
  if (dash != std::string::npos) release.resize(dash);
  return std::string(u.sysname) + " " + release;
}

}  // namespace box
