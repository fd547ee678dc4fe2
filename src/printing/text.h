// Small text helpers shared by the printer streams (not part of the printing API).
#pragma once

#include <string>
#include <string_view>

namespace box::printing_text {

inline std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
inline std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}
inline std::string_view trim(std::string_view s) { return trimLeft(trimRight(s)); }
inline bool isBlank(std::string_view s) { return trimRight(s).empty(); }

// Upper case as the old box office did it: only a-z change; code page 437 letters stay.
inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
inline bool isYesAnyCase(std::string_view s) { return upper(s) == "Y"; }


}  // namespace box::printing_text
