// Blank trimming for the fixed-width fields of the data files, which are padded with spaces
// (only spaces: a tab or a code page 437 character is part of the text).
#pragma once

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

}  // namespace box
