// Print masks and plain numbers: the only way amounts reach screens, tickets, the pole and
// the journal.
//
//   "#"   a digit position; digits right-aligned, unfilled leading positions blank
//   "."   the decimal point; rounded to the decimals shown, an exact half away from zero
//   "**"  at the start: unfilled leading positions become "*"; counts as two more positions
//   "&"   replaced by a whole text
//   other characters are copied where they stand
// A negative value takes one digit position for its minus sign; a value with more integer
// digits than the mask holds is printed whole with "%" in front.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace box {

using MaskArg = std::variant<float, std::string_view>;

// One numeric field.
std::string formatMask(std::string_view mask, float value);
// One "&" field.
std::string formatMask(std::string_view mask, std::string_view text);
// Several fields filled from left to right, e.g. "##:## &".
std::string formatMask(std::string_view mask, std::initializer_list<MaskArg> args);

// A number written without a mask: sign position (blank or "-"), the shortest form of up to
// 7 significant digits with no leading zero before the point (exponent form for large
// values), then one trailing blank. 1234 -> " 1234 ".
std::string plainNumber(float value);

// A byte count in whole thousands, cut off, right-aligned in `positions` places and blank below
// a thousand: the figure that the "######" byte field shows under its "k" ("312" of 312,456).
// Figures too large for the places show the largest they hold.
std::string thousandsField(std::int64_t bytes, int positions);

}  // namespace box
