// consoledemo: checks that a terminal shows the box office's screens right.
//
// Shows the colour table, the box and shade characters and a blinking line, and echoes every
// key by name and code, as the programs receive it. Ins cycles the cursor shapes, F5 hands
// the terminal to a shell ($SHELL, /bin/sh without it) until it ends; F10 ends.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "console/console.h"
#include "console/keys.h"
#include "platform/process.h"

namespace {

using box::Screen;

// Draws the frame and blanks its inside in the colour set by the caller, so color() must come
// first. Height and width count the border: top 13 with height 5 covers rows 13 to 17, three of
// them interior. Both must be at least 2 to leave room for the corners.
void drawBox(Screen& s, int top, int left, int height, int width, bool dbl) {
  // Line-drawing codes of code page 437, held unsigned because they lie above 127.
  const unsigned char tl = dbl ? 201 : 218, tr = dbl ? 187 : 191, bl = dbl ? 200 : 192,
                      br = dbl ? 188 : 217, h = dbl ? 205 : 196, v = dbl ? 186 : 179;
  s.locate(top, left);
  s.print(tl, 1);
  s.print(h, width - 2);
  s.print(tr, 1);
  for (int r = top + 1; r < top + height - 1; ++r) {
    s.locate(r, left);
    s.print(v, 1);
    s.print(' ', width - 2);
    s.print(v, 1);
  }
  s.locate(top + height - 1, left);
  s.print(bl, 1);
  s.print(h, width - 2);
  s.print(br, 1);
}

void drawScreen(Screen& s) {
  s.color(7, 0);
  s.clsAll();
  s.color(15, 1);
  s.locate(1, 1);
  s.print(' ', 80);
  s.locate(1, 3);
  s.print("Console check");

  s.color(7, 0);
  s.locate(3, 3);
  s.print("Foreground 0-F on background 0-7:");
  for (int bg = 0; bg < 8; ++bg) {
    s.locate(4 + bg, 3);
    for (int fg = 0; fg < 16; ++fg) {
      s.color(fg, bg);
      // A blank on each side shows the background around the digit; sixteen cells of three
      // characters fill columns 3 to 50.
      const char digit[] = {' ', "0123456789ABCDEF"[fg], ' ', '\0'};
      s.print(digit);
    }
    s.color(7, 0);
    s.print(" bg " + std::to_string(bg));
  }

  s.color(15, 3);
  drawBox(s, 13, 3, 5, 30, false);
  s.locate(15, 5);
  // The escapes are drawBox's single-line codes in hex (C4 is 196, B3 is 179), followed by two tee
  // pieces that the box itself does not use.
  s.print("Single lines \xC4\xB3\xDA\xBF\xC0\xD9\xC3\xB4");
  s.color(14, 1);
  drawBox(s, 13, 40, 5, 30, true);
  s.locate(15, 42);
  s.print("Double lines \xCD\xBA\xC9\xBB\xC8\xBC");

  s.color(7, 0);
  s.locate(19, 3);
  s.print(
      "Shades \xB0\xB1\xB2\xDB  Marks \x01\x02\x03\x04\x05\x06 \xF9\xFA\xFE  Arrows "
      "\x18\x19\x1A\x1B");
  // 30 is 16 + 14: the blink bit added to yellow.
  s.color(30, 6);
  s.locate(20, 3);
  s.print(" Blinking yellow on brown ");

  s.color(15, 6);
  s.locate(25, 1);
  s.print(' ', 80);
  s.locate(25, 2);
  s.print("F10 ends   Ins changes the cursor shape   F5 runs a shell");
}

const char* shapeName(box::CursorShape c) {
  switch (c) {
    case box::CursorShape::HalfBlock: return "half block";
    case box::CursorShape::Underline: return "underline";
    case box::CursorShape::FullBlock: return "full block";
  }
  // Reached only by a value outside the enumeration; an empty text keeps the caller's string
  // concatenation valid.
  return "";
}

}  // namespace

int main() {
  std::unique_ptr<box::Console> con;
  try {
    con = box::openTerminalConsole();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consoledemo: %s\n", e.what());
    return 1;
  }
  Screen& s = con->screen();
  drawScreen(s);
  box::CursorShape shape = box::CursorShape::HalfBlock;
  std::string last = "(none yet)";
  for (;;) {
    s.color(15, 0);
    s.locate(22, 3);
    s.print("Key: ");
    std::string line = last;
    // Padding to 30 wipes what a longer key name left behind, and a name beyond 30 is cut. The
    // copy leaves last itself unchanged.
    line.resize(30, ' ');
    s.print(line);
    s.color(7, 0);
    s.print(std::string("  Cursor: ") + shapeName(shape) + "   ");
    // Parks the cursor on a row of its own, where its shape can be seen while readKey waits.
    s.locate(23, 3);
    s.cursorShape(shape);
    s.showCursor(true);
    const int key = con->readKey();
    if (key == box::kKeyF10) break;
    if (key == box::kKeyF5) {
      const char* shell = std::getenv("SHELL");
      // The terminal is released before the shell starts and taken back after it ends. The shell's
      // result is ignored, and F5 is then reported as the last key like any other.
      con->suspend();
      (void)box::runChild(shell != nullptr && *shell != '\0' ? shell : "/bin/sh");
      con->resume();
    }
    // Half block, underline, full block, then half block again; the next pass of the loop applies
    // the new shape and prints its name.
    if (key == box::kKeyIns)
      shape = shape == box::CursorShape::HalfBlock   ? box::CursorShape::Underline
              : shape == box::CursorShape::Underline ? box::CursorShape::FullBlock
                                                     : box::CursorShape::HalfBlock;
    last = box::keyName(key) + " (" + std::to_string(key) + ")";
  }
  s.color(7, 0);
  s.clsAll();
  con->refresh();
  return 0;
}
