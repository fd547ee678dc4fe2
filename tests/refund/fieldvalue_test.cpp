/*
 * Feeds fieldValue a table of typed texts and checks the int, or nullopt, each must give.
 */
#include "refund/fieldvalue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace box {
namespace {

struct FieldCase {
  std::string text;
  std::optional<int> value;
};

TEST(FieldValue, RoundsAndReadsLikeTheCashierExpects) {
  // Halves go to the even neighbour (2.5 gives 2, 3.5 gives 4), inner blanks are skipped, and text
  // without a leading number is 0, not nullopt.
  const FieldCase cases[] = {
      {"3   ", 3},
      {"  12", 12},
      {"2.5 ", 2},
      {"3.5 ", 4},
      {"0.5", 0},
      {"1.5", 2},
      {"2.6", 3},
      {"    ", 0},
      {"", 0},
      {"abc ", 0},
      {"x2", 0},
      {"7x", 7},
      {"1 2 ", 12},
      {"-3  ", -3},
      {"-2.5", -2},
      {".5", 0},
      {"1e2", 100},
      {"1e", 1},
      {"inf", 0},
      {"nan", 0},
      {"0x10", 0},
      {"9999", 9999},
      {"1e9", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fieldValue(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace box
