// The owner's editors' screens: one form toolkit for every editor of the site's files.
//
// Overview (everything draws on a Console's 80x25 Screen, in the menu's colours: work in
// grey on blue, a title bar on row 1 and a key line on row 25 in bright white on brown):
//
//   drawEditorScreen(s, "Features", "F2 Save  F10 Leave")   clears and draws the frame rows
//   showHint(s, text)        row 23: what the field holds, its limits (light cyan on blue)
//   showReason(s, text)      row 24: why a value was refused (bright white on red); "" clears;
//                            a reason longer than the row goes on over rows 23 and 24
//   showNote(s, text)        row 24: what was done (yellow on blue), such as "Saved."
//   showDetail(s, text)      row 22: the files behind it, for whoever looks after the site
//   putText / drawBox        text at a place; a single or double frame
//   wrapText(text, width)    words in lines of at most `width`
//
//   confirmBox(con, "Clear feature 3?", {"It holds 12 tickets"})   Y/N box, Esc is no
//   askUnsavedChanges(con)   "Save the changes?" Y saves, N discards, Esc stays
//   chooseBox(con, question, lines, "CK")   the index of the letter pressed, -1 for Esc
//   messageBox(con, title, lines)                                   any key closes
//   askChangedMeanwhile(con, {"the title", "showtime 2"}, "Files: ...")
//                            another PC saved these since the screen read them: reload,
//                            overwrite or go back
//   askHidden(con, "Current password:", 8)   typed, never shown; Esc gives nothing
//     Boxes put back the cells they covered, so the caller need not redraw; lines longer
//     than a box wraps at blanks.
//
//   runList(con, list, selected, exitKeys)   a menu of rows: Up/Down/PgUp/PgDn/Home/End move,
//     Enter chooses, Esc leaves, any key of exitKeys returns with the row lit.
//
//   Form form(con);                       a field list on the current screen
//   int t = form.add(textField(5, 20, 30, "Title", checkFn));   checkFn: "" = good, else reason
//   int r = form.add(choiceField(6, 20, {"G", "PG", "R"}, "PG"));
//   int l = form.add(yesNoField(7, 20, false));
//   int p = form.add(hiddenField(8, 20, 8, stored));   // a password, never drawn
//   const int keys[] = {kKeyF5};
//   FormResult res = form.run(keys);      // F2 save, F10 leave, or a key you named
//   form.text(t); form.choice(r); form.yes(l); form.changed(); form.markSaved();
//
// Text fields are edited with the line editor of the refund and password fields
// (console/editor.h): insert/overwrite (Ins), Home, End, Left, Right, Ctrl+Left/Right word
// moves, Backspace, Del, Ctrl+Y clears, Ctrl+Q y clears to the end, Esc restores the value the
// field had when the cursor came to it, also after a refused value (any kind of field).
// Enter and Tab go on to the next field, Shift+Tab back, Down and Up to the nearest field in
// the row below or above (fields in rows and columns make a grid); a value is checked as
// the field is left and the reason is shown on row 24 while the cursor stays in it. Choice
// and yes/no fields change with Space, Left/Right (+/-) or the first letter of a choice (Y/N).
// F2 checks every field and the form's own check, then returns Save. F10 returns Leave; with
// unsaved changes it first asks (Save / discard / stay). form.everyTick(2000, fn) runs fn
// while the form waits for keys (figures of other stations), the cursor put back after it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/text.h"  // wrapText

namespace box {

inline constexpr int kEditorTitleRow = 1;
inline constexpr int kEditorHintRow = 23;
inline constexpr int kEditorReasonRow = 24;
inline constexpr int kEditorKeyRow = 25;

// The editors' colours.
inline constexpr int kLabelFg = kLightGrey, kValueFg = kYellow, kScreenBg = kBlue;
inline constexpr int kFocusFg = kBlue, kFocusBg = kLightGrey;

void putText(Screen& s, int row, int col, int fg, int bg, std::string_view cp437);
// A frame in the current colours; `fill` blanks the inside.
void drawBox(Screen& s, int top, int bottom, int left, int right, bool doubleFrame, bool fill);
// Clears the whole screen to grey on blue, hides the cursor, draws the title bar and key line.
void drawEditorScreen(Screen& s, std::string_view title, std::string_view keys);
void showHint(Screen& s, std::string_view text);
void showReason(Screen& s, std::string_view text);
void showNote(Screen& s, std::string_view text);
inline constexpr int kEditorDetailRow = 22;
void showDetail(Screen& s, std::string_view text);

// A Y/N question in a box over the screen: Y or y is yes; N, n and Esc are no.
bool confirmBox(Console& con, std::string_view question,
                const std::vector<std::string>& lines = {});
enum class LeaveChoice { Save, Discard, Stay };
LeaveChoice askUnsavedChanges(Console& con);
// A question answered by one of `letters` (either case): its index; Esc is -1.
int chooseBox(Console& con, std::string_view question, const std::vector<std::string>& lines,
              std::string_view letters);
// Lines in a box with "Press any key"; waits for a key.
void messageBox(Console& con, std::string_view title, const std::vector<std::string>& lines);
// A text typed in a box with the password editor, so nothing typed shows: Enter gives it
// (trailing blanks dropped), Esc nothing.
std::optional<std::string> askHidden(Console& con, std::string_view prompt, int length);

// Another station saved some of what a screen shows since the screen read it. `what` names
// those values in the owner's words ("the title", "showtime 2 (7:30)"); `detail` names the
// files. R reloads (the screen's changes are lost), O overwrites them with the screen's
// values, Esc goes back to editing.
enum class ChangedChoice { Reload, Overwrite, Back };
ChangedChoice askChangedMeanwhile(Console& con, const std::vector<std::string>& what,
                                  std::string_view detail);

struct ListScreen {
  std::string title;
  std::string keys;     // the key line
  std::string heading;  // the column heads above the rows (row top - 1)
  std::vector<std::string> rows;
  std::vector<std::string> footer;  // lines under the list, from row bottom + 2
  int top = 4;
  int bottom = 19;  // the last row the list may use
  // When set, called every refreshMs while the list waits for a key: the rows as they are
  // now (figures other stations change); the list is drawn again when they differ.
  std::function<std::vector<std::string>()> refreshRows;
  std::int64_t refreshMs = 2000;
};
struct ListChoice {
  int key = kKeyEsc;  // kKeyEnter, kKeyEsc or a key of exitKeys
  int index = 0;      // the lit row, from 0
};
// Draws the whole screen, then moves the lit row until a choice.
ListChoice runList(Console& con, const ListScreen& list, int selected,
                   std::span<const int> exitKeys = {});

// A checker returns the empty text for a good value, else the reason shown on row 24.
using FieldCheck = std::function<std::string(std::string_view value)>;

// Hidden: a text never shown (a password). Each visit starts on a blank field with the
// password editor (editHidden); what is typed replaces the value, and leaving without typing
// keeps it.
enum class FieldKind { Text, Choice, YesNo, Hidden };

struct Field {
  FieldKind kind = FieldKind::Text;
  int row = 1, col = 1, width = 1;
  // Text: as typed (trailing blanks dropped on the way out); Choice: one of `options`;
  // YesNo: "Y" or "N".
  std::string value;
  std::vector<std::string> options;
  FieldCheck check;  // Text and Hidden
  std::string hint;  // shown on row 23 while the field has the cursor
};

Field textField(int row, int col, int width, std::string value, FieldCheck check = {},
                std::string hint = {});
Field choiceField(int row, int col, std::vector<std::string> options, std::string value,
                  std::string hint = {});
Field yesNoField(int row, int col, bool yes, std::string hint = {});
Field hiddenField(int row, int col, int width, std::string value, FieldCheck check = {},
                  std::string hint = {});

// Common checks.
FieldCheck checkWholeNumber(int lowest, int highest);  // blank is refused too

enum class FormEnd { Save, Leave, Key };
struct FormResult {
  FormEnd end = FormEnd::Leave;
  int key = 0;    // the key that ended it
  int field = 0;  // the field that had the cursor
};

class Form {
 public:
  explicit Form(Console& con) : con_(con) {}

  int add(Field f);
  Field& field(int id) { return fields_[static_cast<std::size_t>(id)]; }
  const Field& field(int id) const { return fields_[static_cast<std::size_t>(id)]; }
  int size() const { return static_cast<int>(fields_.size()); }

  std::string text(int id) const;  // trailing blanks dropped
  bool yes(int id) const;
  int choice(int id) const;  // index into options; -1 when the value is none of them
  void setValue(int id, std::string value);

  bool changed() const;
  void markSaved();  // the values now shown are the saved ones
  void focus(int id) { current_ = id; }

  // Checked by Save after every field passed its own check: "" = good, else the reason; set
  // `field` to the field to put the cursor in.
  std::function<std::string(int& field)> checkAll;

  // Runs `tick` every `periodMs` while the form waits for a key; the cursor, its shape and
  // the colours are put back after it.
  void everyTick(std::int64_t periodMs, std::function<void()> tick);

  void draw();  // every field in its colours
  // Edits until Save, Leave or a key of exitKeys. Before returning Key the field being left
  // has passed its check.
  FormResult run(std::span<const int> exitKeys = {});

 private:
  void drawField(int id, bool focused);
  // Edits one field; returns the key that left it (kKeyEsc: put the value back).
  int editField(int id, std::span<const int> exitKeys, Ticker* ticker);
  int nextKey(Ticker* ticker);
  void runTick();
  void say(std::string_view reason);
  int neighbour(int id, int direction) const;  // the field above (-1) or below (+1)
  bool checkField(int id);
  bool checkEverything();

  Console& con_;
  std::vector<Field> fields_;
  std::vector<std::string> saved_;
  int current_ = 0;
  // The field the cursor came to and its value then: what Esc puts back.
  int entryField_ = -1;
  std::string entryValue_;
  int reasonRows_ = 0;  // rows the reason shown takes (2 covers the hint)
  std::int64_t tickMs_ = 0;
  std::function<void()> tick_;
};

}  // namespace box
