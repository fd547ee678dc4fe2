// Slots of the box office: features 1-12, showings 1-7 of a feature, price categories 1-6.
#pragma once

namespace box {

inline constexpr int kFeatureCount = 12;
inline constexpr int kShowingCount = 7;
inline constexpr int kCategoryCount = 6;

// The short names the programs' run state uses.
inline constexpr int kFeatures = kFeatureCount;
inline constexpr int kShowings = kShowingCount;
inline constexpr int kCategories = kCategoryCount;

}  // namespace box
