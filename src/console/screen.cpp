/*
 * Keeps a text grid in memory and records which rows have changed. Drawing calls write at the
 * current position in the current colours; scrolling and clearing both go through clearRows, so
 * the rows they blank take those colours too. Rows and columns count from 1, and cellAt does no
 * range check, so the position must be in range before it is used.
 */
#include "console/screen.h"

#include <algorithm>

namespace box {

Screen::Screen() { markAllDirty(); }

void Screen::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void Screen::color(int fg, int bg) {
  color(fg);
  bg_ = bg & 7;
}

void Screen::color(int fg) {
  fg_ = fg & 15;
  // 30 gives colour 14 with blinking on; a plain 14 afterwards turns blinking off.
  blink_ = (fg & kBlink) != 0;
}

Cell Screen::blankCell() const {
  return Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_), blink_};
}

void Screen::print(std::string_view cp437) {
  Cell c = blankCell();
  for (char ch : cp437) {
    // Column 81 would index column 1 of the next row, so the loop must stop before cellAt.
    if (col_ > kCols) break;
    c.ch = static_cast<std::uint8_t>(ch);
    Cell& target = cellAt(row_, col_);
    if (target != c) {
      target = c;
      dirty_.set(static_cast<std::size_t>(row_ - 1));
    }
    ++col_;
  }
}

void Screen::print(std::uint8_t ch, int count) {
  if (count <= 0) return;
  print(std::string(static_cast<std::size_t>(count), static_cast<char>(ch)));
}

void Screen::newline() {
  col_ = 1;
  // Only the exact bottom row scrolls: with an area of rows 1 to 24, a cursor on row 25 stays
  // there and returns to column 1.
  if (row_ == viewBottom_) {
    for (int r = viewTop_; r < viewBottom_; ++r)
      std::copy_n(&cellAt(r + 1, 1), kCols, &cellAt(r, 1));
    for (int r = viewTop_; r <= viewBottom_; ++r) dirty_.set(static_cast<std::size_t>(r - 1));
    clearRows(viewBottom_, viewBottom_);
  } else if (row_ < kRows) {
    ++row_;
  }
}

void Screen::clearRows(int top, int bottom) {
  const Cell blank = blankCell();
  for (int r = top; r <= bottom; ++r) {
    std::fill_n(&cellAt(r, 1), kCols, blank);
    dirty_.set(static_cast<std::size_t>(r - 1));
  }
}

void Screen::cls() {
  clearRows(viewTop_, viewBottom_);
  row_ = viewTop_;
  col_ = 1;
}

void Screen::clsAll() {
  clearRows(1, kRows);
  row_ = 1;
  col_ = 1;
}

void Screen::viewPrint(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  // Clamped against the new top, so 20 and 5 give the single row 20.
  bottom = std::clamp(bottom, top, kRows);
  viewTop_ = top;
  viewBottom_ = bottom;
  row_ = top;
  col_ = 1;
}

void Screen::viewPrint() { viewPrint(1, kRows); }

void Screen::showCursor(bool visible) { cursorVisible_ = visible; }

void Screen::cursorShape(CursorShape shape) { shape_ = shape; }

const Cell& Screen::at(int row, int col) const {
  row = std::clamp(row, 1, kRows);
  col = std::clamp(col, 1, kCols);
  return cells_[(row - 1) * kCols + (col - 1)];
}

std::string Screen::text(int row, int col, int len) const {
  std::string out;
  if (row < 1 || row > kRows || col < 1) return out;
  for (int c = col; c < col + len && c <= kCols; ++c) out += static_cast<char>(at(row, c).ch);
  return out;
}

}  // namespace box
