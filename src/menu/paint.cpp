/*
 * Draws a frame row by row through the screen's cursor, in whatever colours the caller set
 * beforehand.
 */
#include "menu/paint.h"

namespace box {

void drawFrame(Screen& s, int top, int bottom, int left, int right, const FrameChars& c,
               bool fill) {
  // Both side columns are excluded: left 26 and right 52 give 25.
  const int inner = right - left - 1;
  s.locate(top, left);
  s.print(c.topLeft, 1);
  s.print(c.horizontal, inner);
  s.print(c.topRight, 1);
  for (int row = top + 1; row < bottom; ++row) {
    s.locate(row, left);
    s.print(c.vertical, 1);
    if (fill) {
      s.print(' ', inner);
    } else {
      // Jumps over the inside, so text already there survives.
      s.locate(row, right);
    }
    s.print(c.vertical, 1);
  }
  s.locate(bottom, left);
  s.print(c.bottomLeft, 1);
  s.print(c.horizontal, inner);
  s.print(c.bottomRight, 1);
}

}  // namespace box
