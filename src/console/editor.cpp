/*
 * Runs a modal loop that edits one fixed-length line until an ending key or the key hook stops it.
 * Each pass redraws the field, waits for a key while serving the ticker, offers the key to the
 * hook and then applies it. Both public editors share this loop and differ only in the text drawn
 * and the cursor shape.
 */
#include "console/editor.h"

#include "console/keys.h"

namespace box {

void errorTone(Console& console) { console.tone(999, 1); }

namespace {

enum class Look { Hidden, Visible };

int edit(Console& con, std::string& field, int length, const EditHooks& hooks, Look look) {
  if (length < 1) length = 1;
  const auto L = static_cast<std::size_t>(length);
  field.resize(L, ' ');
  // Taken after padding, so Esc restores a full-length field and the hidden look covers every
  // cell.
  const std::string start = field;
  Screen& s = con.screen();
  const int originRow = s.row();
  const int originCol = s.col();
  // The field keeps the colours it was started in, whatever a tick draws meanwhile.
  const int fg = s.fg() | (s.blink() ? kBlink : 0);
  const int bg = s.bg();

  // Ranges from 0 to length; length itself, one past the last cell, is reached only by typing in
  // the last cell.
  int p = 0;
  bool insert = true;
  bool quoteArmed = false;  // Ctrl+Q seen: a following "y" clears to the end

  const auto blankFrom = [&](int from) {
    for (std::size_t i = static_cast<std::size_t>(from); i < L; ++i) field[i] = ' ';
  };
  const auto removeAt = [&](int at) {
    field.erase(static_cast<std::size_t>(at), 1);
    field.push_back(' ');
  };
  const auto isBlank = [&](int i) { return field[static_cast<std::size_t>(i)] == ' '; };

  for (;;) {
    s.showCursor(false);
    s.color(fg, bg);
    s.locate(originRow, originCol);
    s.print(look == Look::Hidden ? start : field);
    s.locate(originRow, originCol + p);
    if (look == Look::Hidden)
      s.cursorShape(CursorShape::HalfBlock);
    else
      s.cursorShape(insert ? CursorShape::Underline : CursorShape::FullBlock);
    s.showCursor(true);

    int key;
    for (;;) {
      key = hooks.ticker ? hooks.ticker->waitKey(con) : con.readKey();
      if (key != kNoKey) break;
      // fire() comes first because it moves the deadline on even without an onTick; otherwise
      // waitKey would keep returning kNoKey at once.
      if (hooks.ticker->fire() && hooks.onTick) hooks.onTick();
    }

    if (hooks.onKey) {
      KeyVerdict v = hooks.onKey(key);
      if (v == KeyVerdict::Stop) return kEditStopped;
      if (v == KeyVerdict::Ignore) continue;
    }

    switch (key) {
      case kKeyIns: insert = !insert; break;
      case kKeyBackspace:
        if (p > 0) {
          removeAt(p - 1);
          --p;
        }
        break;
      case kKeyDel:
        if (p < length) removeAt(p);
        break;
      case kKeyLeft:
        if (p > 0) --p;
        break;
      case kKeyRight:
        if (p < length - 1) ++p;
        break;
      case kKeyHome: p = 0; break;
      case kKeyEnd: p = length - 1; break;
      case kKeyCtrlRight:
        while (p < length - 1 && !isBlank(p)) ++p;
        while (p < length - 1 && isBlank(p)) ++p;
        break;
      case kKeyCtrlLeft: {
        // Over the current word, the blanks before it and the previous word, then back
        // onto that word's first letter.
        int q = p < length ? p : length - 1;
        while (q >= 0 && !isBlank(q)) --q;
        while (q >= 0 && isBlank(q)) --q;
        while (q >= 0 && !isBlank(q)) --q;
        // In "ONE TWO THREE" from offset 10, q stops at 7, 6 and 3, giving 4. With no earlier word
        // q ends at -1, giving 0.
        p = q + 1;
        break;
      }
      case kKeyCtrlY:
        field.assign(L, ' ');
        p = 0;
        break;
      case kKeyCtrlQ: quoteArmed = true; break;
      case kKeyEsc:
        field = start;
        p = 0;
        insert = true;
        break;
      case kKeyEnter: return kEditEnter;
      case kKeyUp: return kEditUp;
      case kKeyDown: return kEditDown;
      default:
        if (key < 32 || key > 255) {
          errorTone(con);
          break;
        }
        {
          const int at = p;
          if (insert) {
            // Insertion pushes the last character off the end. At p == length the new character
            // itself is the one cut, so the field is unchanged and the tone sounds.
            field.insert(field.begin() + at, static_cast<char>(key));
            field.resize(L);
          } else if (p < length) {
            field[static_cast<std::size_t>(p)] = static_cast<char>(key);
          }
          if (p < length)
            ++p;
          else
            errorTone(con);
          // The y is typed first and then blanked with the rest: "ABCD" at 2 becomes "AByC", then
          // "AB" and two blanks. Only a character key disarms the flag; arrows leave it set.
          if (quoteArmed) {
            quoteArmed = false;
            if (key == 'y') {
              blankFrom(at);
              p = at;
            }
          }
        }
        break;
    }
  }
}

}  // namespace

int editHidden(Console& console, std::string& field, int length, const EditHooks& hooks) {
  return edit(console, field, length, hooks, Look::Hidden);
}

int editVisible(Console& console, std::string& field, int length, const EditHooks& hooks) {
  return edit(console, field, length, hooks, Look::Visible);
}

}  // namespace box
