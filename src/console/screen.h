// The 80x25 text screen: cells of code page 437 bytes with PC colours, and a cursor.
//
// Programs draw with the verbs of a DOS text program (locate, color, print, cls, view print,
// cursor shape). The screen only records; a Console backend shows it, sending the rows that
// changed since its last refresh.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace box {

// PC text colours.
inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                     kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10,
                     kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14,
                     kBrightWhite = 15;
// Added to a foreground colour to make it blink (yellow blinking is 30).
inline constexpr int kBlink = 16;

// Cursor shapes by the scan lines of an 8-line character cell.
enum class CursorShape : std::uint8_t {
  HalfBlock,  // scan lines 4-8: the key reader's cursor
  Underline,  // scan lines 6-7: insert mode of the visible editor
  FullBlock,  // scan lines 1-7: overwrite mode of the visible editor
};

struct Cell {
  std::uint8_t ch = ' ';  // code page 437
  std::uint8_t fg = 7;    // 0..15
  std::uint8_t bg = 0;    // 0..7
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // Cursor to row 1..25, column 1..80; values outside are clamped to the screen.
  void locate(int row, int col);
  // Foreground 0..15, or 16..31 for the same colour blinking; background 0..7 (higher bits
  // are ignored, as the PC's attribute byte has no room for them).
  void color(int fg, int bg);
  // Foreground only; the background stays.
  void color(int fg);

  // Writes the bytes at the cursor in the current colours and moves the cursor on. Bytes
  // are glyphs, control codes included (13 is the note glyph, not a line end). Text past
  // column 80 is dropped: nothing wraps.
  void print(std::string_view cp437);
  // `count` copies of one glyph.
  void print(std::uint8_t ch, int count);
  // Cursor to column 1 of the next row; at the bottom of the print area the area scrolls up.
  void newline();

  // Clears the print area (view print rows, all 25 rows unless narrowed) to blanks in the
  // current colours and puts the cursor at its top left. Rows outside the area, such as a
  // status line at row 25 under `viewPrint(1, 24)`, are left alone.
  void cls();
  // Clears all 25 rows, whatever the print area, cursor to row 1, column 1.
  void clsAll();
  // Narrows the print area (scrolling and cls) to rows top..bottom; moves the cursor to top.
  void viewPrint(int top, int bottom);
  // The whole screen again.
  void viewPrint();
  int viewTop() const { return viewTop_; }
  int viewBottom() const { return viewBottom_; }

  void showCursor(bool visible);
  void cursorShape(CursorShape shape);
  bool cursorVisible() const { return cursorVisible_; }
  CursorShape shape() const { return shape_; }

  int row() const { return row_; }
  // 1..80, or 81 right after text reached the last column.
  int col() const { return col_; }
  int fg() const { return fg_; }  // 0..15
  int bg() const { return bg_; }  // 0..7
  bool blink() const { return blink_; }

  const Cell& at(int row, int col) const;
  // CP437 bytes of `len` cells from (row, col), cut at column 80.
  std::string text(int row, int col, int len) const;
  std::string rowText(int row) const { return text(row, 1, kCols); }

  // Rows changed since the backend last cleared them (row 1 is bit 0).
  bool rowDirty(int row) const { return dirty_.test(static_cast<std::size_t>(row - 1)); }
  bool anyDirty() const { return dirty_.any(); }
  void clearDirty() { dirty_.reset(); }
  void markAllDirty() { dirty_.set(); }

 private:
  Cell& cellAt(int row, int col) { return cells_[(row - 1) * kCols + (col - 1)]; }
  Cell blankCell() const;
  void clearRows(int top, int bottom);

  Cell cells_[kRows * kCols];
  std::bitset<kRows> dirty_;
  int row_ = 1, col_ = 1;
  int fg_ = 7, bg_ = 0;
  bool blink_ = false;
  int viewTop_ = 1, viewBottom_ = kRows;
  bool cursorVisible_ = true;
  CursorShape shape_ = CursorShape::Underline;
};

}  // namespace box
