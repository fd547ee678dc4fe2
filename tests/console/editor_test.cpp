// The line editors, driven by scripted keys on the in-memory console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/editor.h"
#include "console/memconsole.h"

namespace box {
namespace {

// Joins the key names with blanks, so a failing case can be read as the keys pressed.
std::string keysText(const std::vector<int>& keys) {
  std::string s;
  for (int k : keys) s += (s.empty() ? "" : " ") + keyName(k);
  return s;
}

// A case that names only four members expects Enter to end the editing and no error tone.
struct EditCase {
  const char* what;
  std::string start;
  std::vector<int> keys;  // ends with the key that finishes editing
  std::string field;      // field afterwards
  int result = kEditEnter;
  int tones = 0;  // error tones (999 Hz, 1 tick)
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.what << ": \"" << c.start << "\", keys " << keysText(c.keys);
}

class HiddenEditor : public testing::TestWithParam<EditCase> {};

// Plays one case through the hidden editor on a field of 8 characters at row 21, column 51, then
// compares field, result, tones and screen.
TEST_P(HiddenEditor, EditsField) {
  const EditCase& c = GetParam();
  MemConsole con;
  for (int k : c.keys) con.pushKey(k);
  con.screen().locate(21, 51);
  std::string field = c.start;
  const int result = editHidden(con, field, 8);
  SCOPED_TRACE(std::string(c.what) + ": keys " + keysText(c.keys));
  EXPECT_EQ(field, c.field);
  EXPECT_EQ(result, c.result);
  // Comparing whole lists checks pitch and length as well as the number of tones; a count of 0
  // demands silence.
  EXPECT_EQ(con.tones(), std::vector<Tone>(static_cast<std::size_t>(c.tones), Tone{999, 1}));
  // No step may be left over: the editor must have read every scripted key and stopped at the last
  // one.
  EXPECT_EQ(con.pendingSteps(), 0u);
  // The field on screen keeps its starting text whatever is typed.
  EXPECT_EQ(con.text(21, 51, 8), c.start);
}

const std::string kBlank8(8, ' ');

// Editing starts in insert mode, and a full field loses its last character without a tone: Y typed
// at offset 2 of "ABCDEFGH" gives "ABYCDEFG". A tone comes only when the cursor stands behind the
// field. In the case with three tones, End and Z fill the last place, then the second Z, the y and
// the Q are each refused. The Esc case also shows that cursor and insert mode are reset: A gives
// "APASS", where overwriting would give "AASS".
INSTANTIATE_TEST_SUITE_P(
    Keys, HiddenEditor,
    testing::Values(
        EditCase{"typed text, blank padded", kBlank8, {'A', 'B', 'C', kKeyEnter}, "ABC     "},
        EditCase{"ninth character refused",
                 kBlank8,
                 {'1', '2', '3', '4', '5', '6', '7', '8', '9', kKeyEnter},
                 "12345678",
                 kEditEnter,
                 1},
        EditCase{"Ctrl+Q y clears to the end",
                 "ABCDEFGH",
                 {kKeyRight, kKeyRight, kKeyCtrlQ, 'y', kKeyEnter},
                 "AB      "},
        EditCase{"Ctrl+Q Y only enters Y",
                 "ABCDEFGH",
                 {kKeyRight, kKeyRight, kKeyCtrlQ, 'Y', kKeyEnter},
                 "ABYCDEFG"},
        EditCase{"Ctrl+Q stays armed over a cursor key",
                 "ABCDEFGH",
                 {kKeyRight, kKeyRight, kKeyRight, kKeyCtrlQ, kKeyLeft, 'y', kKeyEnter},
                 "AB      "},
        EditCase{
            "a character disarms Ctrl+Q", "ABCDEFGH", {kKeyCtrlQ, 'x', 'y', kKeyEnter}, "xyABCDEF"},
        EditCase{"y after Ctrl+Q and the cursor after field end",
                 "ABCDEFGH",
                 {kKeyEnd, 'Z', 'Z', kKeyCtrlQ, 'y', 'Q', kKeyEnter},
                 "ABCDEFGZ",
                 kEditEnter,
                 3},
        EditCase{"Esc brings back the starting text",
                 "PASS    ",
                 {'X', 'Y', kKeyIns, kKeyEsc, 'A', kKeyEnter},
                 "APASS   "},
        EditCase{"Backspace keeps the length",
                 "ABCDEFGH",
                 {kKeyEnd, kKeyBackspace, kKeyEnter},
                 "ABCDEFH "},
        EditCase{"Backspace at the start does nothing",
                 "ABCDEFGH",
                 {kKeyBackspace, kKeyEnter},
                 "ABCDEFGH"},
        EditCase{"Del keeps the length", "ABCDEFGH", {kKeyDel, kKeyDel, kKeyEnter}, "CDEFGH  "},
        EditCase{
            "overwrite mode", "ABCDEFGH", {kKeyIns, 'X', kKeyRight, 'Y', kKeyEnter}, "XBYDEFGH"},
        EditCase{"overwrite past the end refused",
                 "ABCDEFGH",
                 {kKeyIns, kKeyEnd, 'X', 'Y', kKeyEnter},
                 "ABCDEFGX",
                 kEditEnter,
                 1},
        EditCase{"Ctrl+Y blanks the field",
                 "ABCDEFGH",
                 {kKeyEnd, kKeyCtrlY, 'Z', kKeyEnter},
                 "Z       "},
        EditCase{"Up ends", kBlank8, {'A', kKeyUp}, "A       ", kEditUp},
        EditCase{"Down ends", kBlank8, {kKeyDown}, kBlank8, kEditDown},
        EditCase{"unknown keys sound the error tone",
                 kBlank8,
                 {kKeyF1, kKeyTab, kKeyPgUp, 1, kKeyEnter},
                 kBlank8,
                 kEditEnter,
                 4},
        EditCase{
            "characters above 127 are typed", kBlank8, {0x81, 0xCD, kKeyEnter}, "\x81\xCD      "}));

// Where word moves and Home/End put the cursor in "AB CD EF", as offsets from the origin.
TEST(HiddenEditor, CursorMoves) {
  struct Move {
    std::vector<int> keys;
    int offset;
  };
  // The words of "AB CD EF" start at offsets 0, 3 and 6, and 7 is the last position. Offsets are
  // counted from the column where editing began.
  const std::vector<Move> moves = {
      {{kKeyCtrlRight}, 3},
      {{kKeyCtrlRight, kKeyCtrlRight}, 6},
      {{kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlRight}, 7},  // never past the last position
      {{kKeyEnd, kKeyCtrlLeft}, 3},                        // from inside EF to the start of CD
      {{kKeyEnd, kKeyLeft, kKeyCtrlLeft}, 3},
      {{kKeyEnd, kKeyLeft, kKeyLeft, kKeyCtrlLeft}, 3},  // from the blank before EF
      {{kKeyRight, kKeyRight, kKeyRight, kKeyCtrlLeft}, 0},
      {{kKeyCtrlLeft}, 0},  // never before the start
      {{kKeyEnd}, 7},
      {{kKeyEnd, kKeyRight}, 7},
      {{kKeyEnd, kKeyHome}, 0},
      {{'a', 'b'}, 2},
  };
  for (const Move& m : moves) {
    MemConsole con;
    for (int k : m.keys) con.pushKey(k);
    con.screen().locate(5, 10);
    std::string field = "AB CD EF";
    // No script here holds a finishing key, so the editor runs out of keys and throws, leaving the
    // cursor where the last move put it for the checks below.
    EXPECT_THROW(editHidden(con, field, 8), ScriptExhausted);
    SCOPED_TRACE(keysText(m.keys));
    EXPECT_EQ(con.cursorCol(), 10 + m.offset);
    EXPECT_EQ(con.cursorRow(), 5);
    EXPECT_TRUE(con.cursorVisible());
    EXPECT_EQ(con.cursorShape(), CursorShape::HalfBlock);
  }
}

// Both calls end by running out of keys, which leaves screen and cursor as they are in mid-edit.
// Two characters typed from column 42 put the cursor at 44, and Ins changes its shape from
// underline to full block.
TEST(VisibleEditor, ShowsTextAndModeCursor) {
  MemConsole con;
  con.screen().color(15, 0);
  con.screen().locate(11, 42);
  std::string field = "    ";
  con.pushKeys({'1', '2'});
  EXPECT_THROW(editVisible(con, field, 4), ScriptExhausted);
  EXPECT_EQ(con.text(11, 42, 4), "12  ");
  EXPECT_EQ(con.cell(11, 42).fg, 15);
  EXPECT_EQ(con.cell(11, 42).bg, 0);
  EXPECT_EQ(con.cursorCol(), 44);
  EXPECT_EQ(con.cursorShape(), CursorShape::Underline);

  con.pushKeys({kKeyIns});
  EXPECT_THROW(editVisible(con, field, 4), ScriptExhausted);
  EXPECT_EQ(con.cursorShape(), CursorShape::FullBlock);
}

TEST(EditHooks, TicksAtAbsoluteDeadlinesWhileEditing) {
  MemConsole con;
  Ticker ticker(con.clock(), 1000);
  ticker.start();
  std::vector<std::int64_t> ticks;
  EditHooks hooks;
  hooks.ticker = &ticker;
  hooks.onTick = [&] { ticks.push_back(con.clock().monotonicMs()); };
  // A key at 300 ms must not push the next tick to 1300 ms.
  con.pushKeys({MemConsole::Advance{300}, '7', MemConsole::Advance{1900}, kKeyEnter});
  std::string field = " ";
  // The script lasts 300 + 1900 = 2200 ms, so the deadlines at 1000 and 2000 pass and the one at
  // 3000 is not reached.
  EXPECT_EQ(editVisible(con, field, 1, hooks), kEditEnter);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000}));
  EXPECT_EQ(con.clock().monotonicMs(), 2200);
  EXPECT_EQ(field, "7");
}

// The hook sees a key before the editor does. F1, which sounds the error tone in the hidden editor
// without a hook, is swallowed in silence here, and F10 ends the editing with kEditStopped instead
// of Enter's result.
TEST(EditHooks, KeyHookStopsOrSwallows) {
  MemConsole con;
  EditHooks hooks;
  hooks.onKey = [](int key) {
    if (key == kKeyF10) return KeyVerdict::Stop;
    if (key == kKeyF1) return KeyVerdict::Ignore;
    return KeyVerdict::Edit;
  };
  con.pushKeys({'5', kKeyF1, kKeyF10});
  std::string field = "    ";
  EXPECT_EQ(editVisible(con, field, 4, hooks), kEditStopped);
  EXPECT_TRUE(con.tones().empty());
}

// Started at 0, the ticker is due at 1000. At 3500 it fires once, the ticks of 2000 and 3000 are
// dropped, and the next deadline is 4000, still on the original one-second grid rather than 4500.
TEST(Ticker, LosesTicksMissedWhileBusy) {
  FakeClock clock;
  Ticker t(clock, 1000);
  t.start();
  EXPECT_FALSE(t.fire());
  clock.advanceMs(3500);
  EXPECT_TRUE(t.fire());
  EXPECT_FALSE(t.fire());
  EXPECT_EQ(t.deadline(), 4000);
  t.stop();
  clock.advanceMs(1000);
  // The clock is now at 4500, past the old deadline of 4000, but a stopped ticker does not fire.
  EXPECT_FALSE(t.fire());
}

// The argument of waitKey is a point in time, not a duration. The quiet spell of 2500 ms is used
// up across calls: two waits end at 1000 and 2000 without a key, and the third gets K at 2500,
// before its own limit of 3000.
TEST(MemConsole, WaitStopsAtDeadlineInsideQuietSpell) {
  MemConsole con;
  con.pushKeys({MemConsole::Advance{2500}, 'K'});
  EXPECT_EQ(con.waitKey(1000), kNoKey);
  EXPECT_EQ(con.clock().monotonicMs(), 1000);
  EXPECT_EQ(con.waitKey(2000), kNoKey);
  EXPECT_EQ(con.waitKey(3000), 'K');
  EXPECT_EQ(con.clock().monotonicMs(), 2500);
  // With the script used up, even a wait with a deadline throws instead of running to 4000, so a
  // test that lacks a key fails rather than hangs.
  EXPECT_THROW(con.waitKey(4000), ScriptExhausted);
  EXPECT_THROW(con.readKey(), ScriptExhausted);
}

}  // namespace
}  // namespace box
