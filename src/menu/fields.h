// The number fields of the menu's screens, each filled as its print mask would fill it.
#pragma once

#include <string>

namespace box {

// `value` right-aligned in `positions` digit positions ("##" with 5 gives " 5"); a value too
// wide for them is printed whole after "%". A negative value takes one position for its sign.
std::string digitsField(long value, int positions);

// The money field "$#####.## ": "$", the amount right-aligned in eight positions with two
// decimals (an exact half rounds away from zero), one blank.
std::string moneyField(float amount);

// A whole number written without a mask: sign position, digits, one blank (" 2001 ").
std::string plainWholeNumber(long value);

}  // namespace box
