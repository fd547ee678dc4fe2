// What the editors' reason rows say: a reason longer than row 24 goes on over rows 23 and 24.
#pragma once

#include <string>

#include "console/memconsole.h"
#include "manage/form.h"

namespace box::test {

// Rows 23 and 24 when row 23 holds the reason's first half (red), else row 24; trimmed and
// joined by one blank.
inline std::string reasonText(const MemConsole& con) {
  const auto trimmed = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  bool tall = false;
  for (int c = 1; c <= 80; ++c) tall = tall || con.cell(kEditorHintRow, c).bg == kRed;
  const std::string last = trimmed(con.rowText(kEditorReasonRow));
  return tall ? trimmed(con.rowText(kEditorHintRow)) + " " + last : last;
}

}  // namespace box::test
