#include "datafiles/mask.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace box {
namespace {

struct NumericField {
  int intPositions = 0;  // digit positions before the point, "**" counted
  int decimals = 0;      // digit positions after the point
  bool point = false;
  bool starFill = false;
};

bool startsNumeric(std::string_view mask, std::size_t i) {
  if (mask[i] == '#') return true;
  if (mask[i] == '.' && i + 1 < mask.size() && mask[i + 1] == '#') return true;
  return mask.substr(i, 2) == "**";
}

// Reads the numeric field starting at i and leaves i just behind it.
NumericField parseNumeric(std::string_view mask, std::size_t& i) {
  NumericField f;
  if (mask.substr(i, 2) == "**") {
    f.starFill = true;
    f.intPositions = 2;
    i += 2;
  }
  while (i < mask.size() && mask[i] == '#') {
    ++f.intPositions;
    ++i;
  }
  if (i < mask.size() && mask[i] == '.') {
    f.point = true;
    ++i;
    while (i < mask.size() && mask[i] == '#') {
      ++f.decimals;
      ++i;
    }
  }
  return f;
}

// The exact decimal digits of |value|, split at the point. A float is a binary fraction, so
// its decimal expansion is finite: one with k binary places has exactly k decimal places (at
// most 149), and a ticket number or a price has none or a few.
void exactDigits(float value, std::string& whole, std::string& fraction) {
  const double magnitude = std::fabs(static_cast<double>(value));
  int places = 0;
  for (double v = magnitude; v != std::floor(v) && places < 160; v *= 2) ++places;
  // Up to 19 places and below 2^53 the digits are whole numbers of 64 bits: the fraction
  // k / 2^p is k * 5^p / 10^p.
  if (places <= 19 && magnitude < 9007199254740992.0) {
    const auto scaled = static_cast<std::uint64_t>(std::ldexp(magnitude, places));
    const std::uint64_t units = scaled >> places;
    std::uint64_t rest = scaled - (units << places);
    for (int i = 0; i < places; ++i) rest *= 5;
    char buf[24];
    whole.assign(buf, std::to_chars(buf, buf + sizeof buf, units).ptr);
    fraction.assign(static_cast<std::size_t>(places), '0');
    for (int i = places - 1; i >= 0; --i, rest /= 10)
      fraction[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    return;
  }
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.*f", places, magnitude);
  std::string s(buf);
  const auto dot = s.find('.');
  whole = s.substr(0, dot);
  fraction = dot == std::string::npos ? "" : s.substr(dot + 1);
}

// Rounds the magnitude to `decimals` places, an exact half away from zero.
void roundDigits(std::string& whole, std::string& fraction, int decimals) {
  const auto keep = static_cast<std::size_t>(decimals);
  const bool up = fraction.size() > keep && fraction[keep] >= '5';
  fraction.resize(keep, '0');
  if (!up) return;
  std::string all = whole + fraction;
  int k = static_cast<int>(all.size()) - 1;
  while (k >= 0 && all[static_cast<std::size_t>(k)] == '9')
    all[static_cast<std::size_t>(k--)] = '0';
  if (k < 0) {
    all.insert(all.begin(), '1');
  } else {
    ++all[static_cast<std::size_t>(k)];
  }
  whole = all.substr(0, all.size() - keep);
  fraction = all.substr(all.size() - keep);
}

std::string formatNumeric(const NumericField& f, float value) {
  if (std::isnan(value) || std::isinf(value)) return "%" + plainNumber(value);
  std::string whole, fraction;
  exactDigits(value, whole, fraction);
  roundDigits(whole, fraction, f.decimals);
  whole.erase(0, whole.find_first_not_of('0'));
  const bool negative = value < 0 && (whole.find_first_not_of('0') != std::string::npos ||
                                      fraction.find_first_not_of('0') != std::string::npos);
  // A zero before the point is shown where a position is free for it.
  if (whole.empty() && f.intPositions > (negative ? 1 : 0)) whole = "0";
  // The digits before the point, filled out to the field; "%" in front where they overflow it.
  const std::size_t body = (negative ? 1 : 0) + whole.size();
  const auto width = static_cast<std::size_t>(f.intPositions);
  std::string out;
  out.reserve(std::max(width, body) + fraction.size() + 2);
  if (body > width)
    out += '%';
  else
    out.append(width - body, f.starFill ? '*' : ' ');
  if (negative) out += '-';
  out += whole;
  if (f.point) out.append(1, '.').append(fraction);
  return out;
}

// Walks the mask, filling each field with the next argument; literal text is copied.
// Output stops at the first field that has no argument left; extra arguments start the mask
// again from its beginning.
template <class Next>
std::string render(std::string_view mask, std::size_t count, Next next) {
  std::string out;
  std::size_t used = 0;
  bool anyField = false;
  while (true) {
    for (std::size_t i = 0; i < mask.size();) {
      if (startsNumeric(mask, i) || mask[i] == '&') {
        anyField = true;
        if (used == count) return out;
        if (mask[i] == '&') {
          ++i;
          next(used++, nullptr, out);
        } else {
          const bool dollar = i > 0 && mask[i - 1] == '$' && !out.empty() && out.back() == '$';
          NumericField f = parseNumeric(mask, i);
          const std::size_t before = out.size();
          next(used++, &f, out);
          // A "$" written right before the digits belongs to the amount: "%" goes in front of it.
          if (dollar && out.size() > before && out[before] == '%') {
            out.erase(before, 1);
            out.insert(before - 1, "%");
          }
        }
      } else {
        out += mask[i++];
      }
    }
    if (!anyField || used >= count) return out;
  }
}

}  // namespace

std::string formatMask(std::string_view mask, std::initializer_list<MaskArg> args) {
  const MaskArg* list = args.begin();
  return render(mask, args.size(), [&](std::size_t k, const NumericField* f, std::string& out) {
    const MaskArg& arg = list[k];
    if (f != nullptr) {
      // A text given to a number field prints nothing for it.
      if (const float* v = std::get_if<float>(&arg)) out += formatNumeric(*f, *v);
    } else if (const std::string_view* t = std::get_if<std::string_view>(&arg)) {
      out += *t;
    } else {
      out += plainNumber(std::get<float>(arg));
    }
  });
}

std::string formatMask(std::string_view mask, float value) {
  return formatMask(mask, {MaskArg(value)});
}

std::string formatMask(std::string_view mask, std::string_view text) {
  return formatMask(mask, {MaskArg(text)});
}

std::string plainNumber(float value) {
  if (std::isnan(value)) return " NaN ";
  if (std::isinf(value)) return value < 0 ? "-INF " : " INF ";
  const std::string sign = value < 0 ? "-" : " ";
  if (value == 0) return " 0 ";
  // Seven significant digits, trailing zeros dropped.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(value)));
  std::string s(buf);  // d.dddddde[+-]xx
  const auto e = s.find('e');
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  const int exponent = std::stoi(s.substr(e + 1));
  digits.erase(digits.find_last_not_of('0') + 1);
  const int n = static_cast<int>(digits.size());
  std::string text;
  if (exponent >= 0 && exponent < 7) {
    // Whole digits, then the fraction if any.
    if (n <= exponent + 1) {
      text = digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
      text = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
             digits.substr(static_cast<std::size_t>(exponent + 1));
    }
  } else if (exponent < 0 && n - exponent - 1 <= 7) {
    // A pure fraction that fits in seven places: no zero before the point.
    text = "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    std::string mantissa = digits.substr(0, 1);
    if (n > 1) mantissa += "." + digits.substr(1);
    char ex[16];
    std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = mantissa + ex;
  }
  return sign + text + " ";
}

std::string thousandsField(std::int64_t bytes, int positions) {
  std::int64_t limit = 1;
  for (int i = 0; i < positions; ++i) limit *= 10;
  const std::int64_t thousands = std::clamp<std::int64_t>(bytes / 1000, 0, limit - 1);
  const std::string digits = thousands == 0 ? "" : std::to_string(thousands);
  return std::string(static_cast<std::size_t>(positions) - digits.size(), ' ') + digits;
}

}  // namespace box
