// The number a cashier typed into a refund field.
#pragma once

#include <optional>
#include <string_view>

namespace box {

// The field's numeric value rounded to the nearest whole number, an exact half to the even
// neighbour: «2.5» is 2, «3.5» is 4. Blanks are ignored and the number ends at the first
// character that cannot continue it, so text that is not a number counts as 0.
// Empty when the value does not fit a 16-bit count.
std::optional<int> fieldValue(std::string_view text);

}  // namespace box
