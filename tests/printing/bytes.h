// Golden byte-stream comparison: on a mismatch, both streams as hex with the text beside it,
// starting at the row of the first difference.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace box::testing_bytes {

inline std::string hexRows(std::string_view s, std::size_t from, std::size_t rows) {
  std::string out;
  char buf[24];
  // The start is rounded down to a whole row, so 37 begins at 32. A start past the end gives no
  // rows.
  for (std::size_t row = from / 16 * 16, n = 0; row < s.size() && n < rows; row += 16, ++n) {
    std::snprintf(buf, sizeof buf, "%04zx ", row);
    out += buf;
    std::string text;
    for (std::size_t i = row; i < row + 16; ++i) {
      if (i < s.size()) {
        // Without the cast a byte such as 0x80 could be sign-extended and print as ffffff80.
        auto b = static_cast<unsigned char>(s[i]);
        std::snprintf(buf, sizeof buf, " %02x", b);
        out += buf;
        text += (b >= 0x20 && b < 0x7f) ? static_cast<char>(b) : '.';
      } else {
        // Fills a short last row so that its text column still lines up.
        out += "   ";
      }
    }
    out += "  " + text + "\n";
  }
  return out;
}

inline ::testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Shows up to 32 bytes before the difference: at 50 this gives 18, so the dump begins at row
  // 0010. The test comes first because an unsigned subtraction would wrap.
  std::size_t from = at >= 32 ? at - 32 : 0;
  return ::testing::AssertionFailure()
         << "streams differ at byte " << at << " (actual " << actual.size() << " bytes, expected "
         << expected.size() << ")\nactual:\n"
         << hexRows(actual, from, 6) << "expected:\n"
         << hexRows(expected, from, 6);
}

}  // namespace box::testing_bytes
