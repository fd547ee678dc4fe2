/*
 * Draws full-screen text views and blocks on the keyboard until the user answers, dismisses or
 * leaves them. The message and paging views first lay down the shared frame, then write their rows
 * over it through one positioned, coloured print helper. The yes/no prompt paints only its own
 * row, so whatever is already on the screen stays around it. Rows and columns count from 1, and
 * each helper leaves its last colours set, so code that prints directly sets its own first.
 */
#include "siteprog/sitescreen.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen.h"

namespace box {

void put(Screen& s, int row, int col, int fg, int bg, std::string_view cp437) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(cp437);
}

void drawSiteFrame(Screen& s, std::string_view title, std::string_view keys) {
  s.viewPrint();
  s.color(kLightGrey, kBlue);
  s.clsAll();
  s.showCursor(false);
  s.locate(1, 1);
  s.color(kBrightWhite, kBrown);
  s.print(' ', Screen::kCols);
  put(s, 1, 3, kBrightWhite, kBrown, "Quorvane Cinema Varnoquil");
  put(s, 1, 40, kYellow, kBrown, title);
  s.locate(25, 1);
  s.color(kBrightWhite, kBrown);
  s.print(' ', Screen::kCols);
  put(s, 25, 2, kBrightWhite, kBrown, keys);
}

bool askYesNo(Console& console, int row, std::string_view question) {
  Screen& s = console.screen();
  s.locate(row, 1);
  s.color(kLightGrey, kBlue);
  s.print(' ', Screen::kCols);
  // Centres the question together with the four cells of a blank and "Y/N": 20 characters give 40
  // - 24 / 2 = column 28, with "Y/N" at column 49. A long question starts at column 1.
  const int col = std::max(1, 40 - static_cast<int>(question.size() + 4) / 2);
  put(s, row, col, kYellow, kBlue, question);
  put(s, row, col + static_cast<int>(question.size()) + 1, kBrightWhite + kBlink, kBlue, "Y/N");
  s.showCursor(false);
  for (;;) {
    const int key = console.readKey();
    if (key == 'Y' || key == 'y') return true;
    if (key == 'N' || key == 'n' || key == kKeyEsc) return false;
  }
}

void waitAnyKey(Console& console) {
  console.screen().showCursor(false);
  (void)console.readKey();
}

void showMessage(Console& console, std::string_view title, const std::vector<std::string>& lines) {
  Screen& s = console.screen();
  drawSiteFrame(s, title, "Any key returns");
  int row = 4;
  // A line wider than the frame goes on below at a blank, indented, so no reason is cut off.
  constexpr std::size_t kWidth = 74;
  for (const std::string& line : lines) {
    std::string rest = line;
    // Text that would fall below row 21 is dropped, which keeps the prompt on row 23 clear.
    while (row <= 21) {
      if (rest.size() <= kWidth) {
        put(s, row++, 6, kBrightWhite, kBlue, rest);
        break;
      }
      std::size_t cut = rest.rfind(' ', kWidth);
      // A break before position 10 is refused, since the two-blank indent would otherwise be found
      // again and the remainder would never shrink.
      if (cut == std::string::npos || cut < 10) cut = kWidth;
      put(s, row++, 6, kBrightWhite, kBlue, rest.substr(0, cut));
      // When only blanks follow the cut, the size stands in for npos, because substr would throw
      // on npos.
      rest = "  " + rest.substr(rest.find_first_not_of(' ', cut) == std::string::npos
                                    ? rest.size()
                                    : rest.find_first_not_of(' ', cut));
    }
  }
  put(s, 23, 28, kYellow, kBlue, "Press any key to continue");
  waitAnyKey(console);
}

void showPages(Console& console, std::string_view title, const std::vector<std::string>& text) {
  // Lines wider than the screen go on below, indented.
  std::vector<std::string> lines;
  for (const std::string& line : text) {
    std::string_view rest = line;
    // Added even when empty, so blank lines in the text keep their row.
    lines.emplace_back(rest.substr(0, Screen::kCols));
    rest.remove_prefix(std::min(rest.size(), static_cast<std::size_t>(Screen::kCols)));
    while (!rest.empty()) {
      const std::size_t n = std::min(rest.size(), static_cast<std::size_t>(Screen::kCols - 4));
      lines.push_back("    " + std::string(rest.substr(0, n)));
      rest.remove_prefix(n);
    }
  }
  Screen& s = console.screen();
  constexpr int kTop = 3, kBottom = 23, kRows = kBottom - kTop + 1;
  const int total = static_cast<int>(lines.size());
  // The last page stays full: 50 lines over 21 rows give 29, so PgDn goes 0, 21, 29. Text that
  // fits gives 0 and cannot scroll.
  const int lastTop = std::max(0, total - kRows);
  int top = 0;
  drawSiteFrame(s, title, "\x18\x19 PgUp PgDn Home End move    Esc returns");
  for (;;) {
    for (int r = 0; r < kRows; ++r) {
      s.locate(kTop + r, 1);
      s.color(kLightGrey, kBlue);
      // The frame is drawn only once, so each row is blanked here or a shorter line would leave
      // the tail of the previous one.
      s.print(' ', Screen::kCols);
      if (top + r < total)
        put(s, kTop + r, 1, kBrightWhite, kBlue, lines[static_cast<std::size_t>(top + r)]);
    }
    const int key = console.readKey();
    switch (key) {
      case kKeyEsc:
      case kKeyEnter: return;
      case kKeyUp: top = std::max(0, top - 1); break;
      case kKeyDown: top = std::min(lastTop, top + 1); break;
      case kKeyPgUp: top = std::max(0, top - kRows); break;
      case kKeyPgDn: top = std::min(lastTop, top + kRows); break;
      case kKeyHome: top = 0; break;
      case kKeyEnd: top = lastTop; break;
      default: break;
    }
  }
}

}  // namespace box
