/*
 * Exercises the in-memory character grid by placing the cursor with one-based rows and columns,
 * printing, and reading back cells, cursor, colours and per-row dirty flags. Each test builds its
 * own Screen, so nothing carries over between them. Where dirtiness is measured, the flags are
 * cleared just before the steps under test.
 */
#include <gtest/gtest.h>

#include "console/screen.h"

namespace box {
namespace {

TEST(Screen, PrintWritesColoursAndStopsAtColumn80) {
  Screen s;
  s.clearDirty();
  s.color(30, 6);  // blinking yellow on brown
  s.locate(25, 78);
  s.print("ABCDE");
  EXPECT_EQ(s.text(25, 78, 3), "ABC");
  // A, B and C fill columns 78 to 80. The cursor then rests at 81, one past the edge, and D and E
  // are dropped.
  EXPECT_EQ(s.col(), 81);
  // Colour 30 is 16 + 14: the 16 becomes the blink flag and 14 the foreground.
  EXPECT_EQ(s.at(25, 78), (Cell{'A', 14, 6, true}));
  EXPECT_EQ(s.at(1, 1), (Cell{' ', 7, 0, false}));  // nothing wrapped to the next row
  EXPECT_TRUE(s.rowDirty(25));
  EXPECT_FALSE(s.rowDirty(24));
  EXPECT_FALSE(s.rowDirty(1));
}

TEST(Screen, UnchangedTextLeavesRowsClean) {
  Screen s;
  s.locate(3, 1);
  s.print("same");
  s.clearDirty();
  s.locate(3, 1);
  s.print("same");
  EXPECT_FALSE(s.anyDirty());
}

TEST(Screen, ClsKeepsTheStatusLineOutsideThePrintArea) {
  Screen s;
  s.color(15, 6);
  s.locate(25, 1);
  s.print("  Terminal #1 ");
  s.viewPrint(1, 24);
  s.color(7, 1);
  s.locate(10, 5);
  s.print("x");
  s.cls();
  EXPECT_EQ(s.text(25, 1, 14), "  Terminal #1 ");
  EXPECT_EQ(s.at(10, 5), (Cell{' ', 7, 1, false}));
  EXPECT_EQ(s.at(24, 80).bg, 1);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
  s.clsAll();
  EXPECT_EQ(s.at(25, 1), (Cell{' ', 7, 1, false}));
}

TEST(Screen, NewlineScrollsOnlyThePrintArea) {
  Screen s;
  s.locate(25, 1);
  s.print("status");
  s.viewPrint(1, 24);
  s.locate(1, 1);
  s.print("first");
  s.locate(24, 1);
  s.print("last");
  s.newline();
  EXPECT_EQ(s.text(23, 1, 4), "last");
  EXPECT_EQ(s.text(24, 1, 4), "    ");
  EXPECT_EQ(s.text(1, 1, 5), "     ");
  EXPECT_EQ(s.text(25, 1, 6), "status");
  EXPECT_EQ(s.row(), 24);
}

TEST(Screen, LocateAndColoursStayInRange) {
  Screen s;
  s.locate(0, 99);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 80);
  s.color(15, 9);  // the attribute byte has three bits of background
  // 9 is binary 1001, and its low three bits leave 1.
  EXPECT_EQ(s.bg(), 1);
  EXPECT_FALSE(s.blink());
  s.color(16 + 12);
  EXPECT_EQ(s.fg(), 12);
  EXPECT_TRUE(s.blink());
  // Leaving out the background argument keeps the earlier one.
  EXPECT_EQ(s.bg(), 1);
}

}  // namespace
}  // namespace box
