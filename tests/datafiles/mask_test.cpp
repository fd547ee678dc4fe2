#include "datafiles/mask.h"

#include <gtest/gtest.h>

namespace box {
namespace {

struct MaskCase {
  const char* mask;
  float value;
  const char* expected;
};

TEST(Mask, NumericFields) {
  const MaskCase cases[] = {
      {"$##.##", 6.5f, "$ 6.50"},
      {"$##.##", 13.0f, "$13.00"},
      {"$##.##", 100.0f, "%$100.00"},
      {"$###.##", 1234.5f, "%$1234.50"},
      {"**#######", 1234.0f, "*****1234"},
      {"**#######", 0.0f, "********0"},
      {"$ #####.##", 0.0f, "$     0.00"},
      {"$ #####.##", 17.0f, "$    17.00"},
      {"$####.##", 1234.5f, "$1234.50"},
      {"$###.##", 125.0f, "$125.00"},
      {"####", -10.0f, " -10"},
      {"##%", 75.0f, "75%"},
      {"###%", 100.0f, "100%"},
      {"##%", 105.0f, "%105%"},
      {"#", 9.0f, "9"},
      {"##", 12.0f, "12"},
      {" ## ", 5.0f, "  5 "},
      {"###", 3.0f, "  3"},
      {"##.##", 0.125f, " 0.13"},  // an exact half in binary goes away from zero
      {"##.##", -0.125f, "-0.13"},
      {"##.##", 0.145f, " 0.14"},  // 0.145 is a little below the half as a single
      {"##.##", 9.995f, " 9.99"},  // 9.995 is a little below the half as a single
      {"##.##", 9.996f, "10.00"},  // rounding that carries into a new digit
      {"#.##", 9.999f, "%10.00"},
      {"##", -5.0f, "-5"},
      {"#", -5.0f, "%-5"},          // the minus sign needs a position of its own
      {"##.##", -0.001f, " 0.00"},  // no sign on a value that rounds to zero
      {".##", 0.5f, ".50"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatMask(c.mask, c.value), c.expected)
        << "mask \"" << c.mask << "\" value " << c.value;
  }
}

TEST(Mask, TextAndSeveralFields) {
  EXPECT_EQ(
      formatMask("##:## &", {MaskArg(7.0f), MaskArg(5.0f), MaskArg(std::string_view("pm   "))}),
      " 7: 5 pm   ");
  EXPECT_EQ(formatMask("Rated: &", std::string_view("PG")), "Rated: PG");
  EXPECT_EQ(formatMask("INCLUDES $##.## ", 0.25f), "INCLUDES $ 0.25 ");
  EXPECT_EQ(formatMask(" $##.## ", 6.5f), " $ 6.50 ");
  // Output stops at the first field without a value.
  EXPECT_EQ(formatMask("##:## &", {MaskArg(12.0f)}), "12:");
}

TEST(PlainNumber, SignDigitsAndTrailingBlank) {
  const std::pair<float, const char*> cases[] = {
      {1234.0f, " 1234 "},
      {0.0f, " 0 "},
      {-3.0f, "-3 "},
      {0.5f, " .5 "},
      {6.5f, " 6.5 "},
      {100.0f, " 100 "},
      {999999.0f, " 999999 "},
      {9999999.0f, " 9999999 "},
      {16777216.0f, " 1.677722E+07 "},
      {10000000.0f, " 1E+07 "},
      {-0.25f, "-.25 "},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(plainNumber(value), expected) << value;
}

}  // namespace
}  // namespace box
