/*
 * Draws an owner's editor screen on a Console and runs its keyboard loops: boxes that ask a
 * question, scrolling lists, and a Form of fields. A box saves the cells under it, waits for a key
 * it accepts, puts the cells back and returns the answer. In a Form, run() loops over editField(),
 * which stores the typed value and returns the key that left the field; run() then restores,
 * checks, moves or ends. The field values, their saved copies and the cursor's field are shared by
 * these steps. Fields are added before run(), and the caller writes the values out after Save and
 * calls markSaved().
 */
#include "manage/form.h"

#include <algorithm>
#include <cstdlib>

#include "console/editor.h"
#include "console/keys.h"

namespace box {

namespace {

// Both tables are indexed by drawBox(): the four corners as top left, top right, bottom left,
// bottom right, then the horizontal and the vertical piece.
constexpr std::uint8_t kSingle[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr std::uint8_t kDouble[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

std::string trimmedRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

// Gives exactly `width` characters, cutting or padding with blanks, so printing it also wipes what
// stood there. A negative width counts as 0.
std::string fitted(std::string_view s, int width) {
  std::string out(s.substr(0, static_cast<std::size_t>(std::max(0, width))));
  out.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
  return out;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// placeBox() caps its width at the same 70, and the box functions cut their lines to it, so these
// figures must change together.
constexpr std::size_t kBoxText = 70;  // the widest text a box holds

// Each line of a box in lines of at most the box's width.
std::vector<std::string> boxLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.size() <= kBoxText) {
      out.push_back(line);
      continue;
    }
    // A wrapped line keeps its indent on every line it takes.
    const std::size_t indent = std::min<std::size_t>(line.find_first_not_of(' '), 8);
    // The wrap width is lowered by the indent, so indent plus text stays within 70: with an indent
    // of 2 the words wrap at 68. The indent is held to 8 at most, which also covers a line of
    // blanks, where the search finds nothing and gives a huge number.
    for (const std::string& part : wrapText(line, kBoxText - indent))
      out.push_back(std::string(indent, ' ') + part);
  }
  return out;
}

// The cursor place, shape and colours, put back when it goes.
class KeptCursor {
 public:
  // The screen reports blinking apart from the foreground colour, while color() takes both in one
  // number, so the two are joined here for the destructor.
  explicit KeptCursor(Screen& s)
      : s_(s),
        row_(s.row()),
        col_(s.col()),
        fg_(s.fg() | (s.blink() ? kBlink : 0)),
        bg_(s.bg()),
        visible_(s.cursorVisible()),
        shape_(s.shape()) {}
  ~KeptCursor() {
    s_.color(fg_, bg_);
    s_.locate(row_, col_);
    s_.cursorShape(shape_);
    s_.showCursor(visible_);
  }
  KeptCursor(const KeptCursor&) = delete;
  KeptCursor& operator=(const KeptCursor&) = delete;

 private:
  Screen& s_;
  int row_, col_, fg_, bg_;
  bool visible_;
  CursorShape shape_;
};

// The cells a box covers, with the cursor and colours, put back when the box goes.
class CoveredCells {
 public:
  // Cells are read row by row from left to right, and restore() walks the same order with a single
  // index. Limits outside the screen are not checked here; OpenBox cuts them first.
  CoveredCells(Screen& s, int top, int bottom, int left, int right)
      : s_(s),
        top_(top),
        bottom_(bottom),
        left_(left),
        right_(right),
        row_(s.row()),
        col_(s.col()),
        fg_(s.fg() | (s.blink() ? kBlink : 0)),
        bg_(s.bg()),
        visible_(s.cursorVisible()),
        shape_(s.shape()) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cells_.push_back(s.at(r, c));
  }
  // Put back on the way out of a box; a box left by an exception stays drawn.
  void restore() {
    std::size_t i = 0;
    for (int r = top_; r <= bottom_; ++r) {
      for (int c = left_; c <= right_; ++c) {
        const Cell& cell = cells_[i++];
        s_.locate(r, c);
        s_.color(cell.fg | (cell.blink ? kBlink : 0), cell.bg);
        s_.print(cell.ch, 1);
      }
    }
    // Printing the cells moved the cursor and changed the colours, so these go back last.
    s_.color(fg_, bg_);
    s_.locate(row_, col_);
    s_.cursorShape(shape_);
    s_.showCursor(visible_);
  }
  CoveredCells(const CoveredCells&) = delete;
  CoveredCells& operator=(const CoveredCells&) = delete;

 private:
  Screen& s_;
  int top_, bottom_, left_, right_, row_, col_, fg_, bg_;
  bool visible_;
  CursorShape shape_;
  std::vector<Cell> cells_;
};

// A box in the menu's colours, centred, with its shadow; the last text row is returned.
struct BoxPlace {
  int top, bottom, left, right;
};
// The texts serve for measuring only: width from 30 to 70, at most 16 rows. Four texts with a
// widest of 40 give inner 44, left 18, right 63 and height 6, so rows 9 to 14. Sixteen texts give
// rows 3 to 20, which leaves the title bar uncovered.
BoxPlace placeBox(const std::vector<std::string>& texts) {
  std::size_t widest = 30;
  for (const std::string& t : texts) widest = std::max(widest, t.size());
  const int inner = static_cast<int>(std::min<std::size_t>(widest, 70)) + 4;
  const int height = static_cast<int>(std::min<std::size_t>(texts.size(), 16)) + 2;
  const int left = 1 + (Screen::kCols - inner - 2) / 2;
  const int top = std::max(3, 12 - height / 2);
  return {top, top + height - 1, left, left + inner + 1};
}

void drawBoxFrame(Screen& s, const BoxPlace& b) {
  s.color(kBrightWhite, kBrown);
  drawBox(s, b.top, b.bottom, b.left, b.right, false, true);
  s.color(kDarkGrey, kBlack);
  // The shadow is a black column right of the frame, starting one row down, and a black row below
  // it, starting one column in. Both are clipped at the screen edge, as the saved area in OpenBox
  // is.
  for (int r = b.top + 1; r <= b.bottom + 1 && r <= Screen::kRows; ++r) {
    s.locate(r, b.right + 1);
    if (b.right + 1 <= Screen::kCols) s.print(' ', 1);
  }
  if (b.bottom + 1 <= Screen::kRows) {
    s.locate(b.bottom + 1, b.left + 1);
    s.print(' ', b.right - b.left + 1);
  }
}

// A box drawn over the screen in the menu's colours; close() puts back the cells it covered.
class OpenBox {
 public:
  // The order matters: `place` is declared before covered_ because the saved area is computed from
  // it, and the frame is drawn in the body, after the cells were read. The area is one row and one
  // column larger than the frame to take in the shadow.
  OpenBox(Screen& s, const std::vector<std::string>& texts)
      : place(placeBox(texts)),
        covered_(s, place.top, std::min(place.bottom + 1, Screen::kRows), place.left,
                 std::min(place.right + 1, Screen::kCols)) {
    drawBoxFrame(s, place);
  }
  // Each way out of a box function calls this before returning, since the destructor does not
  // restore the cells.
  void close() { covered_.restore(); }

  const BoxPlace place;

 private:
  CoveredCells covered_;
};

}  // namespace

void putText(Screen& s, int row, int col, int fg, int bg, std::string_view cp437) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(cp437);
}

// The corners lie on the given rows and columns, so the inside is right - left - 1 wide: columns
// 18 to 63 leave 44.
void drawBox(Screen& s, int top, int bottom, int left, int right, bool doubleFrame, bool fill) {
  const std::uint8_t* c = doubleFrame ? kDouble : kSingle;
  const int inner = right - left - 1;
  s.locate(top, left);
  s.print(c[0], 1);
  s.print(c[4], inner);
  s.print(c[1], 1);
  for (int row = top + 1; row < bottom; ++row) {
    s.locate(row, left);
    s.print(c[5], 1);
    // Without `fill` the cursor jumps to the right edge, so what is already inside the frame
    // stays.
    if (fill)
      s.print(' ', inner);
    else
      s.locate(row, right);
    s.print(c[5], 1);
  }
  s.locate(bottom, left);
  s.print(c[2], 1);
  s.print(c[4], inner);
  s.print(c[3], 1);
}

void drawEditorScreen(Screen& s, std::string_view title, std::string_view keys) {
  s.viewPrint();
  s.color(kLightGrey, kBlue);
  s.clsAll();
  s.showCursor(false);
  putText(s, kEditorTitleRow, 1, kBrightWhite, kBrown, std::string(Screen::kCols, ' '));
  putText(s, kEditorTitleRow, 3, kBrightWhite, kBrown, "Quorvane Cinema Software");
  putText(s, kEditorTitleRow, 40, kYellow, kBrown, title);
  putText(s, kEditorKeyRow, 1, kBrightWhite, kBrown, std::string(Screen::kCols, ' '));
  putText(s, kEditorKeyRow, 2, kBrightWhite, kBrown, keys.substr(0, Screen::kCols - 2));
}

void showHint(Screen& s, std::string_view text) {
  putText(s, kEditorHintRow, 1, kLightCyan, kBlue, fitted(text, Screen::kCols));
}

namespace {

// The reason on row 24, or over rows 23 and 24 when it is longer; the rows it took.
int drawReason(Screen& s, std::string_view text) {
  putText(s, kEditorReasonRow, 1, kBrightWhite, kBlue, std::string(Screen::kCols, ' '));
  if (text.empty()) return 0;
  std::vector<std::string> lines = wrapText(text, 78);
  if (lines.size() > 2) {
    // Three rows would cover the screen's own lines: the rest is cut, marked with ">>".
    lines.resize(2);
    // The second line is cut to 76 and the mark adds 2, which keeps it at the 78 columns used for
    // wrapping.
    lines[1] = fitted(lines[1], 76) + " \xAF";
  }
  // The last line lands on row 24: one line starts there, two start on row 23.
  const int first = kEditorReasonRow - static_cast<int>(lines.size()) + 1;
  if (lines.size() == 2) putText(s, first, 1, kBrightWhite, kBlue, std::string(Screen::kCols, ' '));
  for (std::size_t i = 0; i < lines.size(); ++i)
    putText(s, first + static_cast<int>(i),
            1 + (Screen::kCols - static_cast<int>(lines[i].size())) / 2, kBrightWhite, kRed,
            lines[i]);
  return static_cast<int>(lines.size());
}

}  // namespace

// The row count is dropped, so after a long reason the caller itself must call showHint() to get
// row 23 back.
void showReason(Screen& s, std::string_view text) { (void)drawReason(s, text); }

void showNote(Screen& s, std::string_view text) {
  putText(s, kEditorReasonRow, 1, kYellow, kBlue, fitted(text, Screen::kCols));
}

void showDetail(Screen& s, std::string_view text) {
  putText(s, kEditorDetailRow, 1, kLightGrey, kBlue,
          fitted(" " + std::string(text), Screen::kCols));
}

// The question is counted as the last text, which gives it the row under the lines. Keys other
// than Esc and the letters are ignored. If a letter occurs twice, the first index is returned.
int chooseBox(Console& con, std::string_view question, const std::vector<std::string>& given,
              std::string_view letters) {
  Screen& s = con.screen();
  const std::vector<std::string> lines = boxLines(given);
  std::vector<std::string> texts = lines;
  texts.emplace_back(question);
  OpenBox box(s, texts);
  const BoxPlace& b = box.place;
  int row = b.top + 1;
  for (const std::string& line : lines)
    putText(s, row++, b.left + 2, kBrightWhite, kBrown, line.substr(0, 70));
  putText(s, row, b.left + 2, kYellow, kBrown, question.substr(0, 70));
  s.showCursor(false);
  for (;;) {
    const int key = con.readKey();
    if (key == kKeyEsc) {
      box.close();
      return -1;
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
      // Codes outside 1 to 255 are kept from the cast to char, which could turn a special key into
      // one of the letters.
      if (key > 0 && key < 256 && lowerAscii(static_cast<char>(key)) == lowerAscii(letters[i])) {
        box.close();
        return static_cast<int>(i);
      }
    }
  }
}

bool confirmBox(Console& con, std::string_view question, const std::vector<std::string>& given) {
  Screen& s = con.screen();
  const std::vector<std::string> lines = boxLines(given);
  std::vector<std::string> texts = lines;
  // This text only sizes the box. The question and the blinking "Y/N" are drawn separately,
  // because they differ in colour.
  texts.push_back(std::string(question) + "  Y/N");
  OpenBox box(s, texts);
  const BoxPlace& b = box.place;
  int row = b.top + 1;
  for (const std::string& line : lines)
    putText(s, row++, b.left + 2, kBrightWhite, kBrown, line.substr(0, 70));
  // Cut at 64, so that the question, two blanks and "Y/N" take at most 69 of the 70 columns.
  putText(s, row, b.left + 2, kYellow, kBrown, question.substr(0, 64));
  putText(s, row, b.left + 4 + static_cast<int>(std::min<std::size_t>(question.size(), 64)),
          kBrightWhite + kBlink, kBrown, "Y/N");
  s.showCursor(false);
  for (;;) {
    const int key = con.readKey();
    if (key == 'Y' || key == 'y' || key == 'N' || key == 'n' || key == kKeyEsc) {
      box.close();
      return key == 'Y' || key == 'y';
    }
  }
}

LeaveChoice askUnsavedChanges(Console& con) {
  Screen& s = con.screen();
  // The last text only gives the box its width and fourth row; it is drawn below in two pieces for
  // the blinking part.
  const std::vector<std::string> texts = {"The changes on this screen are not saved.",
                                          "Y saves them, N leaves them unsaved,",
                                          "Esc goes back to editing.", "Save the changes?  Y/N"};
  OpenBox box(s, texts);
  const BoxPlace& b = box.place;
  for (int i = 0; i < 3; ++i)
    putText(s, b.top + 1 + i, b.left + 2, kBrightWhite, kBrown, texts[static_cast<std::size_t>(i)]);
  putText(s, b.top + 4, b.left + 2, kYellow, kBrown, "Save the changes?");
  putText(s, b.top + 4, b.left + 20, kBrightWhite + kBlink, kBrown, "Y/N");
  s.showCursor(false);
  for (;;) {
    const int key = con.readKey();
    LeaveChoice choice;
    if (key == 'Y' || key == 'y')
      choice = LeaveChoice::Save;
    else if (key == 'N' || key == 'n')
      choice = LeaveChoice::Discard;
    else if (key == kKeyEsc)
      choice = LeaveChoice::Stay;
    else
      continue;
    box.close();
    return choice;
  }
}

void messageBox(Console& con, std::string_view title, const std::vector<std::string>& given) {
  Screen& s = con.screen();
  const std::vector<std::string> lines = boxLines(given);
  std::vector<std::string> texts;
  texts.emplace_back(title);
  texts.insert(texts.end(), lines.begin(), lines.end());
  texts.emplace_back("Press any key");
  OpenBox box(s, texts);
  const BoxPlace& b = box.place;
  putText(s, b.top + 1, b.left + 2, kYellow, kBrown, title.substr(0, 70));
  int row = b.top + 2;
  for (const std::string& line : lines) {
    // The row above the bottom edge belongs to "Press any key". The box holds 16 texts, title and
    // prompt included, so with 20 lines given the first 14 are shown and the rest are left out.
    if (row >= b.bottom - 1) break;
    putText(s, row++, b.left + 2, kBrightWhite, kBrown, line.substr(0, 70));
  }
  putText(s, b.bottom - 1, b.left + 2, kLightCyan, kBrown, "Press any key");
  s.showCursor(false);
  (void)con.readKey();
  box.close();
}

std::optional<std::string> askHidden(Console& con, std::string_view prompt, int length) {
  Screen& s = con.screen();
  // The blanks after the prompt reserve room for the entry when the box is measured.
  const std::vector<std::string> texts = {std::string(prompt) + "  " + std::string(length, ' '),
                                          "Enter takes it, Esc goes back."};
  OpenBox box(s, texts);
  const BoxPlace& b = box.place;
  putText(s, b.top + 1, b.left + 2, kYellow, kBrown, prompt.substr(0, 60));
  putText(s, b.top + 2, b.left + 2, kLightCyan, kBrown, texts[1]);
  const int col = b.left + 4 + static_cast<int>(std::min<std::size_t>(prompt.size(), 60));
  putText(s, b.top + 1, col, kFocusFg, kFocusBg,
          std::string(static_cast<std::size_t>(length), ' '));
  // editHidden() is given no row or column, so the cursor is put at the start of the entry, which
  // printing the blanks had moved it past.
  s.locate(b.top + 1, col);
  std::string typed;
  bool escaped = false;
  EditHooks hooks;
  // Esc is caught before the editor acts on it. The flag tells the loop that this stop means going
  // back, while other endings except Enter resume the editing.
  hooks.onKey = [&](int key) {
    if (key != kKeyEsc) return KeyVerdict::Edit;
    escaped = true;
    return KeyVerdict::Stop;
  };
  for (;;) {
    const int r = editHidden(con, typed, length, hooks);
    if (escaped || r == kEditEnter) break;
  }
  box.close();
  // No value means Esc; Enter on a blank entry gives an empty text, so callers must tell the two
  // apart.
  if (escaped) return std::nullopt;
  return trimmedRight(typed);
}

ChangedChoice askChangedMeanwhile(Console& con, const std::vector<std::string>& what,
                                  std::string_view detail) {
  std::string names;
  // Joins the names as a sentence would: one stands alone, two give "a and b", three give "a, b
  // and c".
  for (std::size_t i = 0; i < what.size(); ++i)
    names += (i == 0 ? "" : i + 1 == what.size() ? " and " : ", ") + what[i];
  std::vector<std::string> lines = {"Saved at another PC since this screen read it:", "  " + names,
                                    "R reloads them: the changes on this screen are lost.",
                                    "O overwrites them with what this screen shows."};
  if (!detail.empty()) lines.emplace_back(detail);
  const int answer = chooseBox(con, "R reload, O overwrite, Esc goes back", lines, "RO");
  // The numbers are positions in "RO" above, so the letters and these cases must keep the same
  // order. Esc gives -1 and falls to Back.
  return answer == 0   ? ChangedChoice::Reload
         : answer == 1 ? ChangedChoice::Overwrite
                       : ChangedChoice::Back;
}

ListChoice runList(Console& con, const ListScreen& list, int selected,
                   std::span<const int> exitKeys) {
  Screen& s = con.screen();
  drawEditorScreen(s, list.title, list.keys);
  if (!list.heading.empty())
    putText(s, list.top - 1, 2, kLightCyan, kBlue, list.heading.substr(0, 78));
  for (std::size_t i = 0; i < list.footer.size(); ++i)
    putText(s, list.bottom + 2 + static_cast<int>(i), 2, kLightGrey, kBlue,
            list.footer[i].substr(0, 78));
  // A copy, because a refresh replaces the rows while `list` itself is const.
  std::vector<std::string> rows = list.rows;
  const int count = static_cast<int>(rows.size());
  const int shown = list.bottom - list.top + 1;
  // Stays empty for a list without refreshRows, which then simply waits in readKey().
  std::optional<Ticker> ticker;
  if (list.refreshRows) {
    ticker.emplace(con.clock(), list.refreshMs);
    ticker->start();
  }
  // A key; meanwhile the rows are asked for again at each tick. True when they changed.
  bool redraw = false;
  const auto nextKey = [&] {
    for (;;) {
      const int key = ticker ? ticker->waitKey(con) : con.readKey();
      if (key != kNoKey) return key;
      if (!ticker->fire()) continue;
      std::vector<std::string> now = list.refreshRows();
      // Rows are replaced only if their number is unchanged, since `count` and the lit index were
      // fixed at the start. Equal rows cause no redraw.
      if (static_cast<int>(now.size()) == count && now != rows) {
        rows = std::move(now);
        redraw = true;
        return kNoKey;
      }
    }
  };
  // With no rows there is nothing to light or choose, so Enter is ignored and the clamp and the
  // modulo below are not reached. The index 0 returned here names no row.
  if (count == 0) {
    for (;;) {
      const int key = nextKey();
      if (key == kKeyEsc || std::find(exitKeys.begin(), exitKeys.end(), key) != exitKeys.end())
        return {key, 0};
    }
  }
  int lit = std::clamp(selected, 0, count - 1);
  int first = 0;
  for (;;) {
    // Scrolls just far enough to show the lit row. With rows 4 to 19 there are 16 places: lighting
    // index 16 moves `first` from 0 to 1.
    if (lit < first) first = lit;
    if (lit >= first + shown) first = lit - shown + 1;
    for (int r = 0; r < shown; ++r) {
      const int i = first + r;
      const bool on = i == lit;
      // Places past the last row are printed blank.
      const std::string text = i < count ? rows[static_cast<std::size_t>(i)] : std::string();
      putText(s, list.top + r, 2, on ? kFocusFg : kBrightWhite, on ? kFocusBg : kBlue,
              fitted(text, 78));
    }
    s.showCursor(false);
    redraw = false;
    const int key = nextKey();
    // The rows changed while waiting and no key came: draw again with the same row lit.
    if (redraw) continue;
    // Looked up before the list's own keys, so a caller can take over one of them, such as Enter.
    if (std::find(exitKeys.begin(), exitKeys.end(), key) != exitKeys.end()) return {key, lit};
    switch (key) {
      case kKeyEnter: return {kKeyEnter, lit};
      case kKeyEsc: return {kKeyEsc, lit};
      // Up and Down wrap around at the ends, while PgUp and PgDn stop there.
      case kKeyUp: lit = lit == 0 ? count - 1 : lit - 1; break;
      case kKeyDown: lit = (lit + 1) % count; break;
      case kKeyPgUp: lit = std::max(0, lit - shown); break;
      case kKeyPgDn: lit = std::min(count - 1, lit + shown); break;
      case kKeyHome: lit = 0; break;
      case kKeyEnd: lit = count - 1; break;
      default: break;
    }
  }
}

Field textField(int row, int col, int width, std::string value, FieldCheck check,
                std::string hint) {
  Field f;
  f.kind = FieldKind::Text;
  f.row = row;
  f.col = col;
  f.width = width;
  f.value = trimmedRight(value);
  f.check = std::move(check);
  f.hint = std::move(hint);
  return f;
}

Field choiceField(int row, int col, std::vector<std::string> options, std::string value,
                  std::string hint) {
  Field f;
  f.kind = FieldKind::Choice;
  f.row = row;
  f.col = col;
  for (const std::string& o : options) f.width = std::max(f.width, static_cast<int>(o.size()));
  // A value that is none of the options still gets room to be shown; choice() then gives -1. The
  // widths are taken before the texts are moved away.
  f.width = std::max(f.width, static_cast<int>(value.size()));
  f.options = std::move(options);
  f.value = std::move(value);
  f.hint = std::move(hint);
  return f;
}

Field yesNoField(int row, int col, bool yes, std::string hint) {
  Field f;
  f.kind = FieldKind::YesNo;
  f.row = row;
  f.col = col;
  f.width = 3;
  f.value = yes ? "Y" : "N";
  f.hint = std::move(hint);
  return f;
}

Field hiddenField(int row, int col, int width, std::string value, FieldCheck check,
                  std::string hint) {
  // Built as a text field, so the value is trimmed and the check kept, then switched to the hidden
  // kind.
  Field f = textField(row, col, width, std::move(value), std::move(check), std::move(hint));
  f.kind = FieldKind::Hidden;
  return f;
}

FieldCheck checkWholeNumber(int lowest, int highest) {
  // The limits are captured by value, so the checker can be kept after this call ends.
  return [lowest, highest](std::string_view value) -> std::string {
    std::string v(value);
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    v = trimmedRight(v);
    const std::string range =
        "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    // Nine characters at most, sign included, keep the number within 999999999, so strtol() cannot
    // overflow. Limits needing more characters cannot be reached.
    bool digits = !v.empty() && v.size() <= 9;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A minus counts only in front of something else: "-5" passes this step, while "-", "5-" and
      // "+5" are refused.
      const bool sign = i == 0 && v[i] == '-' && v.size() > 1;
      if (!sign && (v[i] < '0' || v[i] > '9')) digits = false;
    }
    if (!digits) return "\"" + v + "\" is not " + range;
    const long n = std::strtol(v.c_str(), nullptr, 10);
    if (n < lowest || n > highest) return "\"" + v + "\" is not " + range;
    return {};
  };
}

// The id is the index in both fields_ and saved_, which must stay equally long. The value added
// counts as saved. Adding can move the fields in memory, so a reference from field() does not
// outlast it.
int Form::add(Field f) {
  fields_.push_back(std::move(f));
  saved_.push_back(trimmedRight(fields_.back().value));
  return size() - 1;
}

std::string Form::text(int id) const { return trimmedRight(field(id).value); }

bool Form::yes(int id) const { return field(id).value == "Y"; }

// The match is exact, letter case included.
int Form::choice(int id) const {
  const Field& f = field(id);
  for (std::size_t i = 0; i < f.options.size(); ++i)
    if (f.options[i] == f.value) return static_cast<int>(i);
  return -1;
}

// Changes the value only: the screen needs draw() afterwards, and changed() compares it with the
// saved copy as if it had been typed.
void Form::setValue(int id, std::string value) { field(id).value = trimmedRight(value); }

// Trailing blanks do not count, and a value typed back to its saved text is unchanged again.
bool Form::changed() const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (trimmedRight(fields_[i].value) != saved_[i]) return true;
  return false;
}

// run() returns Save without calling this, so a failed write leaves changed() true until the
// caller calls it.
void Form::markSaved() {
  for (std::size_t i = 0; i < fields_.size(); ++i) saved_[i] = trimmedRight(fields_[i].value);
}

void Form::drawField(int id, bool focused) {
  const Field& f = field(id);
  std::string shown = f.value;
  if (f.kind == FieldKind::YesNo) shown = f.value == "Y" ? "Yes" : "No";
  // A hidden field is drawn as blanks over its full width, so not even the length of its value
  // shows.
  if (f.kind == FieldKind::Hidden) shown.clear();
  putText(con_.screen(), f.row, f.col, focused ? kFocusFg : kValueFg,
          focused ? kFocusBg : kScreenBg, fitted(shown, f.width));
}

void Form::draw() {
  for (int i = 0; i < size(); ++i) drawField(i, false);
}

int Form::neighbour(int id, int direction) const {
  const Field& from = field(id);
  int best = -1;
  int bestRows = 0, bestCols = 0;
  for (int i = 0; i < size(); ++i) {
    const Field& f = field(i);
    // Positive for fields lying in the wanted direction; the rest, and those in the same row, are
    // skipped.
    const int rows = (f.row - from.row) * direction;
    if (rows <= 0) continue;
    const int cols = std::abs(f.col - from.col);
    // The nearest row wins, then the nearest column, then the field added first. Going down from
    // row 5, column 20, fields at (6,10), (6,25) and (7,20) lead to (6,25).
    if (best < 0 || rows < bestRows || (rows == bestRows && cols < bestCols)) {
      best = i;
      bestRows = rows;
      bestCols = cols;
    }
  }
  if (best >= 0) return best;
  // At the top or bottom row the move follows the order of adding and wraps. Adding size() before
  // taking 1 keeps the number from going negative: field 0 of 4 goes to 3.
  return direction > 0 ? (id + 1) % size() : (id + size() - 1) % size();
}

// run() makes its ticker as it starts, so this must be called before it. A period of 0 or less
// gives no ticks.
void Form::everyTick(std::int64_t periodMs, std::function<void()> tick) {
  tickMs_ = periodMs;
  tick_ = std::move(tick);
}

void Form::runTick() {
  if (!tick_) return;
  // Lives until the function ends, so its destructor puts the cursor and colours back after the
  // tick has drawn.
  const KeptCursor kept(con_.screen());
  tick_();
}

int Form::nextKey(Ticker* ticker) {
  for (;;) {
    const int key = ticker ? ticker->waitKey(con_) : con_.readKey();
    if (key != kNoKey) return key;
    if (ticker->fire()) runTick();
  }
}

// Reasons go through here rather than showReason(), because run() needs the row count to know
// whether row 23 is free for the hint.
void Form::say(std::string_view reason) { reasonRows_ = drawReason(con_.screen(), reason); }

bool Form::checkField(int id) {
  const Field& f = field(id);
  if ((f.kind == FieldKind::Text || f.kind == FieldKind::Hidden) && f.check) {
    // The stored value is checked, without trailing blanks. For a hidden field that is the old
    // value when nothing was typed.
    const std::string reason = f.check(trimmedRight(f.value));
    if (!reason.empty()) {
      say(reason);
      errorTone(con_);
      return false;
    }
  }
  // A good value also clears row 24, including a note left there by the caller.
  say("");
  return true;
}

bool Form::checkEverything() {
  for (int i = 0; i < size(); ++i) {
    if (!checkField(i)) {
      // The first refused field gets the cursor, so its reason on the screen belongs to the field
      // being edited.
      current_ = i;
      return false;
    }
  }
  if (checkAll) {
    // Starts as the current field, so a form check that names no field leaves the cursor where it
    // is; a number out of range is ignored.
    int at = current_;
    const std::string reason = checkAll(at);
    if (!reason.empty()) {
      say(reason);
      errorTone(con_);
      if (at >= 0 && at < size()) current_ = at;
      return false;
    }
  }
  return true;
}

int Form::editField(int id, std::span<const int> exitKeys, Ticker* ticker) {
  // This reference is held while ticks run, so a tick function may change values but must not add
  // fields.
  Field& f = field(id);
  Screen& s = con_.screen();
  const auto ends = [&](int key) {
    return key == kKeyTab || key == kKeyShiftTab || key == kKeyF2 || key == kKeyF10 ||
           key == kKeyEsc || std::find(exitKeys.begin(), exitKeys.end(), key) != exitKeys.end();
  };
  if (f.kind == FieldKind::Text || f.kind == FieldKind::Hidden) {
    const bool hidden = f.kind == FieldKind::Hidden;
    drawField(id, true);
    s.locate(f.row, f.col);
    s.color(kFocusFg, kFocusBg);
    // Edited in a copy, so that Esc can drop the typing and the value is stored once, on the way
    // out.
    std::string buf = hidden ? std::string() : f.value;
    int stopKey = 0;
    EditHooks hooks;
    hooks.ticker = ticker;
    // While the line editor has the keyboard, nextKey() is not running, so the ticks have to come
    // through the editor's hook.
    if (ticker) hooks.onTick = [this] { runTick(); };
    hooks.onKey = [&](int key) {
      // Esc is the form's: it puts back the value the field had when the cursor came to it,
      // which is not the text this visit started with after a refused value.
      if (!ends(key) || (hidden && key == kKeyEsc)) return KeyVerdict::Edit;
      stopKey = key;
      return KeyVerdict::Stop;
    };
    const int r =
        hidden ? editHidden(con_, buf, f.width, hooks) : editVisible(con_, buf, f.width, hooks);
    // The buffer is dropped and the field not redrawn; run() puts the value back and draws it.
    if (r == kEditStopped && stopKey == kKeyEsc) {
      s.showCursor(false);
      return kKeyEsc;
    }
    if (hidden) {
      // An untouched hidden field keeps its value: nothing of it was ever shown to edit.
      if (!trimmedRight(buf).empty()) f.value = trimmedRight(buf);
    } else if (trimmedRight(buf) != trimmedRight(fitted(f.value, f.width))) {
      // A value wider than its field stays whole while the operator leaves it as shown.
      f.value = trimmedRight(buf);
    }
    s.showCursor(false);
    drawField(id, false);
    if (r == kEditUp) return kKeyUp;
    if (r == kEditDown) return kKeyDown;
    if (r == kEditStopped) return stopKey;
    return kKeyEnter;
  }
  for (;;) {
    drawField(id, true);
    s.locate(f.row, f.col);
    s.cursorShape(CursorShape::Underline);
    s.showCursor(true);
    const int key = nextKey(ticker);
    // Tested before the keys that change the value, so an exit key that is also a letter leaves
    // the field instead of choosing with it.
    if (ends(key) || key == kKeyEnter || key == kKeyUp || key == kKeyDown) {
      s.showCursor(false);
      drawField(id, false);
      return key;
    }
    if (f.kind == FieldKind::YesNo) {
      if (key == 'Y' || key == 'y')
        f.value = "Y";
      else if (key == 'N' || key == 'n')
        f.value = "N";
      else if (key == kKeySpace || key == kKeyLeft || key == kKeyRight || key == '+' || key == '-')
        f.value = f.value == "Y" ? "N" : "Y";
      else
        errorTone(con_);
      continue;
    }
    const int n = static_cast<int>(f.options.size());
    // Without options there is nothing to step through, and the modulo below would divide by zero.
    if (n == 0) continue;
    const int at = choice(id);
    if (key == kKeySpace || key == kKeyRight || key == '+') {
      // A value that is none of the options has index -1, so stepping forward gives the first one
      // and stepping back the last.
      f.value = f.options[static_cast<std::size_t>((at + 1) % n)];
    } else if (key == kKeyLeft || key == '-') {
      f.value = f.options[static_cast<std::size_t>(at <= 0 ? n - 1 : at - 1)];
    } else if (key > ' ' && key < 256) {
      // The next choice starting with that letter, after the one shown.
      bool found = false;
      // Runs through n places and ends at the choice shown. With G, PG, PG-13 and R showing PG,
      // the key P gives PG-13, and P again passes R and G to reach PG.
      for (int k = 1; k <= n && !found; ++k) {
        const std::string& o = f.options[static_cast<std::size_t>((std::max(at, 0) + k) % n)];
        if (!o.empty() && lowerAscii(o[0]) == lowerAscii(static_cast<char>(key))) {
          f.value = o;
          found = true;
        }
      }
      if (!found) errorTone(con_);
    } else {
      errorTone(con_);
    }
  }
}

FormResult Form::run(std::span<const int> exitKeys) {
  // A form without fields has nowhere to put the cursor, and field(0) would read past the end.
  if (fields_.empty()) return {FormEnd::Leave, kKeyF10, 0};
  // focus() stores its number unchecked, so it is brought into range here.
  current_ = std::clamp(current_, 0, size() - 1);
  entryField_ = -1;
  std::optional<Ticker> ticker;
  if (tick_ && tickMs_ > 0) {
    ticker.emplace(con_.clock(), tickMs_);
    ticker->start();
  }
  Ticker* const tick = ticker ? &*ticker : nullptr;
  draw();
  for (;;) {
    // The value is noted only when the cursor comes to another field. If 12 is replaced by 99 and
    // 99 is refused, the field is edited again with the same entry value, and Esc gives back 12.
    if (entryField_ != current_) {
      entryField_ = current_;
      entryValue_ = field(current_).value;
    }
    // A two-row reason is still standing on row 23; the hint returns once the reason is cleared or
    // takes one row.
    if (reasonRows_ < 2) showHint(con_.screen(), field(current_).hint);
    const int key = editField(current_, exitKeys, tick);
    // Esc undoes the field and stays in the form. It, F10 and F2 are handled before exitKeys, so
    // naming them there has no effect.
    if (key == kKeyEsc) {
      field(current_).value = entryValue_;
      drawField(current_, false);
      say("");
      continue;
    }
    if (key == kKeyF10) {
      // editField() has stored the field being left by now, so its last typing counts as a change.
      if (!changed()) return {FormEnd::Leave, key, current_};
      const LeaveChoice c = askUnsavedChanges(con_);
      // Discard leaves the typed values in the fields; it is up to the caller not to write them.
      if (c == LeaveChoice::Discard) return {FormEnd::Leave, key, current_};
      // When a check refuses the save, the form goes on with the cursor in the field at fault.
      if (c == LeaveChoice::Save && checkEverything()) return {FormEnd::Save, key, current_};
      continue;
    }
    if (key == kKeyF2) {
      if (checkEverything()) return {FormEnd::Save, key, current_};
      continue;
    }
    // A refused value holds the cursor here, for exit keys as well as for moves.
    if (!checkField(current_)) continue;
    if (std::find(exitKeys.begin(), exitKeys.end(), key) != exitKeys.end())
      return {FormEnd::Key, key, current_};
    switch (key) {
      case kKeyEnter:
      case kKeyTab: current_ = (current_ + 1) % size(); break;
      case kKeyShiftTab: current_ = (current_ + size() - 1) % size(); break;
      case kKeyDown: current_ = neighbour(current_, +1); break;
      case kKeyUp: current_ = neighbour(current_, -1); break;
      default: break;
    }
  }
}

}  // namespace box
