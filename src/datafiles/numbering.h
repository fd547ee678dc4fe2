// Slots of the box office: features 1-12, showings 1-7 of a feature, price categories 1-6.
#pragma once

namespace box {

inline constexpr int kFeatureCount = 12;
inline constexpr int kShowingCount = 7;
inline constexpr int kCategoryCount = 6;

}  // namespace box
