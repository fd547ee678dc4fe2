#include "refund/fieldvalue.h"

#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace box {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix (blanks removed) that reads as a decimal number: sign, digits, point,
// digits, exponent. Nothing else is accepted, so no "inf", "nan" or hex can slip in.
std::string numberPrefix(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c != ' ') s.push_back(c);
  }
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return "0";
  std::size_t mantissaEnd = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < s.size() && isDigit(s[j])) ++j, ++expDigits;
    if (expDigits > 0) {
      s[i] = 'e';
      return s.substr(0, j);
    }
  }
  return s.substr(0, mantissaEnd);
}

}  // namespace

std::optional<int> fieldValue(std::string_view text) {
  const std::string number = numberPrefix(text);
  const double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  // The default rounding mode sends an exact half to the even neighbour.
  const double rounded = std::nearbyint(value);
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<int>(rounded);
}

}  // namespace box
