// Writing a text at a place in given colours, the one drawing verb of the menu's screens.
#pragma once

#include <string_view>

#include "console/screen.h"

namespace box {

inline void paint(Screen& s, int row, int col, int fg, int bg, std::string_view cp437) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(cp437);
}

}  // namespace box
