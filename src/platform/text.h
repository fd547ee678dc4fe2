// Blank trimming for the fixed-width fields of the data files, which are padded with spaces
// (only spaces: a tab or a code page 437 character is part of the text). The spreadsheet
// cell rule of the CSV files the programs write and read.
#pragma once

#include <string>
#include <string_view>

namespace box {

inline std::string_view trimBlanksRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
inline std::string_view trimBlanksLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}
inline std::string_view trimBlanks(std::string_view s) {
  return trimBlanksLeft(trimBlanksRight(s));
}

// A text a spreadsheet would take as a formula: after any leading apostrophes it starts with
// =, +, -, @, a tab or a carriage return.
inline bool formulaLike(std::string_view s) {
  while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
  return !s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos;
}
// A text cell as written to a CSV: a formula-like text gets a leading apostrophe, which a
// spreadsheet shows as text and does not evaluate.
inline std::string spreadsheetText(std::string_view s) {
  return formulaLike(s) ? "'" + std::string(s) : std::string(s);
}
// The other way, for a cell read back: the apostrophe spreadsheetText put there comes off.
// (Apostrophes before a formula character are part of what formulaLike skips, so every text
// comes back as it was.)
inline std::string fromSpreadsheetText(std::string_view s) {
  if (s.size() > 1 && s.front() == '\'' && formulaLike(s)) s.remove_prefix(1);
  return std::string(s);
}

}  // namespace box
