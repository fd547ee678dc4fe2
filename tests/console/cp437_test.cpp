/*
 * Checks the code page 437 conversions in both directions, for single characters and whole
 * strings, including what becomes of characters the page lacks and of broken UTF-8.
 */
#include <gtest/gtest.h>

#include "console/cp437.h"

namespace box {
namespace {

TEST(Cp437, BoxAndShadeCharactersRoundTrip) {
  struct Glyph {
    int byte;
    const char* utf8;
  };
  const Glyph glyphs[] = {
      {196, "─"}, {205, "═"}, {179, "│"}, {218, "┌"}, {191, "┐"}, {192, "└"}, {217, "┘"},
      {195, "├"}, {180, "┤"}, {178, "▓"}, {177, "▒"}, {176, "░"}, {219, "█"}, {186, "║"},
      {201, "╔"}, {187, "╗"}, {200, "╚"}, {188, "╝"}, {197, "┼"}, {254, "■"}, {249, "∙"},
      {250, "·"}, {24, "↑"},  {25, "↓"},  {26, "→"},  {27, "←"},  {1, "☺"},   {13, "♪"},
      {127, "⌂"}, {156, "£"}, {225, "ß"}, {130, "é"},
  };
  // Each pair is converted both ways, so a one-sided table error shows up. Low bytes such as 13
  // must give their picture, not act as control codes.
  for (const Glyph& g : glyphs) {
    const std::string byte(1, static_cast<char>(g.byte));
    EXPECT_EQ(cp437ToUtf8(byte), g.utf8) << "byte " << g.byte;
    EXPECT_EQ(utf8ToCp437String(g.utf8), byte) << g.utf8;
  }
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(utf8ToCp437(cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << "byte " << b;
  EXPECT_EQ(utf8ToCp437(U' '), 32);  // not byte 0, which shows as a blank too
}

// A single character without a byte gives -1, while the string conversion puts in one replacement,
// "?" unless another is passed. After a bad lead byte the next character is kept: "\xC3(" gives
// "_(".
TEST(Cp437, MissingCharactersAndBadUtf8) {
  EXPECT_EQ(utf8ToCp437(U'€'), -1);
  EXPECT_EQ(utf8ToCp437(U'\u4E2D'), -1);
  EXPECT_EQ(utf8ToCp437String("a€b"), "a?b");
  EXPECT_EQ(utf8ToCp437String("x\xC3"), "x?");       // cut short
  EXPECT_EQ(utf8ToCp437String("\xC3(", '_'), "_(");  // bad continuation
  EXPECT_EQ(cp437ToUtf8("Seats: \xB2\xB2"), "Seats: ▓▓");
}

}  // namespace
}  // namespace box
