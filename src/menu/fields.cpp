#include "menu/fields.h"

#include <cmath>
#include <cstdio>

namespace box {

namespace {

std::string rightAligned(const std::string& text, int positions) {
  if (static_cast<int>(text.size()) > positions) return "%" + text;
  return std::string(static_cast<std::size_t>(positions) - text.size(), ' ') + text;
}

}  // namespace

std::string digitsField(long value, int positions) {
  return rightAligned(std::to_string(value), positions);
}

std::string moneyField(float amount) {
  // The exact single-precision value, rounded to cents with halves away from zero.
  const double cents = std::round(static_cast<double>(amount) * 100.0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", cents / 100.0);
  std::string text = buf;
  if (text == "-0.00") text = "0.00";
  // A total too wide for the field is printed whole, the "%" in front of the whole field.
  if (text.size() > 8) return "%$" + text + " ";
  return "$" + rightAligned(text, 8) + " ";
}

std::string plainWholeNumber(long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

}  // namespace box
