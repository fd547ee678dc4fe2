// Blank trimming for the fixed-width fields of the data files, which are padded with spaces
// (only spaces: a tab or a code page 437 character is part of the text). The spreadsheet
// cell rule of the CSV files the programs write and read. Words wrapped into lines.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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

// The words of `text` in lines of at most `width`, broken at blanks; a word wider than a
// whole line is broken where the line ends.
inline std::vector<std::string> wrapText(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  width = std::max<std::size_t>(width, 1);
  while (i < text.size()) {
    const std::size_t space = text.find(' ', i);
    std::string word(text.substr(i, space == std::string_view::npos ? text.npos : space - i));
    i = space == std::string_view::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    while (line.empty() && word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace box
