// The screens of the site programs, drawn in the box office's colours: a title bar on row 1,
// the work on grey on blue, a key line on row 25.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace box {

class Console;
class Screen;

// Clears to grey on blue and draws the title bar and the key line.
void drawSiteFrame(Screen& s, std::string_view title, std::string_view keys);

// Writes `text` at (row, col) in fg/bg.
void put(Screen& s, int row, int col, int fg, int bg, std::string_view cp437);

// Shows `question` on `row` with a blinking "Y/N" and waits: Y or y is yes, N, n or Esc no;
// other keys are ignored.
bool askYesNo(Console& console, int row, std::string_view question);

// Waits for any key, with the cursor hidden.
void waitAnyKey(Console& console);

// A framed message: the lines from row 4, "Press any key to continue" on row 23; waits.
void showMessage(Console& console, std::string_view title, const std::vector<std::string>& lines);

// Pages through a long text (rows 3 to 23): Up, Down, PgUp, PgDn, Home and End move; Esc
// or Enter ends.
void showPages(Console& console, std::string_view title, const std::vector<std::string>& lines);

}  // namespace box
