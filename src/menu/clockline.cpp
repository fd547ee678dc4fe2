#include "menu/clockline.h"

#include <array>

#include "datafiles/mask.h"

namespace box {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Indexed by the day count modulo 7.
constexpr std::array<std::string_view, 7> kWeekdays = {
    "   Friday", " Saturday", "   Sunday", "   Monday", "  Tuesday", "Wednesday", " Thursday"};

constexpr std::array<int, 12> kMonthOffsets = {0, 3, 3, 6, 8, 11, 13, 16, 19, 21, 24, 26};

}  // namespace

std::optional<int> weekdayNumber(int year, int month, int day) {
  if (year < 1901 || year > 2099 || month < 1 || month > 12) return std::nullopt;
  // Every fourth year is a leap year within 1901-2099, so no century rule is needed.
  long n = 365L * year + (year - 1) / 4 + 28L * (month - 1) + kMonthOffsets[month - 1] + day;
  if (year % 4 == 0 && month > 2) n += 1;
  return static_cast<int>(n % 7);
}

std::string_view weekdayName(int number) {
  if (number < 0 || number > 6) return "         ";
  return kWeekdays[static_cast<std::size_t>(number)];
}

std::string clockDateText(int year, int month, int day) {
  std::string text = (month >= 1 && month <= 12) ? std::string(kMonths[month - 1]) : "";
  text += formatMask(" ##", static_cast<float>(day));
  text += ",";
  text += plainNumber(static_cast<float>(year));
  text += "      ";
  return text;
}

std::string clockTimeText(int hour, int minute) {
  int twelve = hour % 12;
  if (twelve == 0) twelve = 12;
  std::string text = formatMask("##:## &", {static_cast<float>(twelve), static_cast<float>(minute),
                                            std::string_view(hour < 12 ? "am   " : "pm   ")});
  // The minute field is blank-padded; a leading zero goes over its blank.
  if (minute < 10 && text.size() > 3) text[3] = '0';
  return text;
}

bool countBlankerRefresh(int& refreshCount, int blankerMinutes) {
  if (blankerMinutes == 0) return false;
  ++refreshCount;
  if (refreshCount > 32760) refreshCount = 3;  // a 16-bit count that wraps back to 3
  // count / 30, rounded to the nearest whole number with halves to even.
  int whole = refreshCount / 30;
  const int rest = refreshCount % 30;
  if (rest * 2 > 30 || (rest * 2 == 30 && whole % 2 == 1)) ++whole;
  if (whole != blankerMinutes) return false;
  refreshCount = 0;
  return true;
}

}  // namespace box
