// The editors' form toolkit on the in-memory console: fields, checks, boxes and lists.
#include "manage/form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/memconsole.h"

namespace box {
namespace {

// Drives forms, boxes and list screens by queueing keys on a MemConsole, running the screen until
// something ends it, and then reading back values, cells, cursor and tones. When the queue is
// empty and the code still wants a key, the console throws ScriptExhausted, so a test that expects
// it proves the form or box was still waiting. A form keeps its values and cursor field after
// that, and can be given more keys and run again. Calls such as form.add return the number by
// which a test later asks for a field.
const FieldCheck kSmallNumber = checkWholeNumber(0, 99);

// Three fields on one screen: a number, a choice and a yes/no.
struct ThreeFields {
  // The console is declared before the form because members are built in this order and the form
  // is constructed on the console.
  MemConsole con;
  Form form{con};
  int number, rating, locked;
  ThreeFields() {
    drawEditorScreen(con.screen(), "Test", "F2 Save  F10 Leave");
    // The fields sit in rows 5, 6 and 7, so a test can tell from the cursor row alone which field
    // has the cursor.
    number = form.add(textField(5, 20, 5, "12", kSmallNumber, "Auditorium 0-99"));
    rating = form.add(choiceField(6, 20, {"G", "PG", "R"}, "PG"));
    locked = form.add(yesNoField(7, 20, false));
  }
};

TEST(Form, ABadValueShowsItsReasonAndKeepsTheCursorInTheField) {
  ThreeFields t;
  // Ctrl+Y clears, "1x" is refused on Enter; the next keys still edit the number.
  t.con.pushKeys({kKeyCtrlY, '1', 'x', kKeyEnter});
  // The refusal does not end the run: the form asks for a fifth key, finds none, and the exception
  // leaves the screen as it was for the checks below.
  EXPECT_THROW(t.form.run(), ScriptExhausted);
  EXPECT_NE(t.con.rowText(kEditorReasonRow).find("\"1x\" is not a whole number from 0 to 99"),
            std::string::npos)
      << t.con.rowText(kEditorReasonRow);
  EXPECT_EQ(t.con.cell(kEditorReasonRow, 40).bg, kRed);
  // Comparing the whole list shows that one refused value sounds exactly one tone.
  EXPECT_EQ(t.con.tones(), (std::vector<Tone>{Tone{999, 1}}));
  EXPECT_EQ(t.con.cursorRow(), 5);

  // The refused "1x" is still in the field, so Ctrl+Y has to clear it before 17 is typed.
  t.con.pushKeys({kKeyCtrlY, '1', '7', kKeyEnter, kKeyF2});
  const FormResult r = t.form.run();
  EXPECT_EQ(r.end, FormEnd::Save);
  EXPECT_EQ(t.form.text(t.number), "17");
  // A row of 80 blanks: the reason goes away once the value is accepted.
  EXPECT_EQ(t.con.rowText(kEditorReasonRow), std::string(80, ' '));
}

TEST(Form, HintOfTheFieldWithTheCursor) {
  ThreeFields t;
  t.con.pushKeys({kKeyF10});
  EXPECT_EQ(t.form.run().end, FormEnd::Leave);
  EXPECT_EQ(t.con.text(kEditorHintRow, 1, 15), "Auditorium 0-99");
}

TEST(Form, ChoiceAndYesNoFields) {
  struct Case {
    const char* what;
    std::vector<int> keys;  // from the rating field
    std::string rating;
    bool locked;
  };
  // The rating starts at PG, the middle of G, PG, R, so one space gives R and a second goes round
  // to G. The yes/no field starts at No, so three spaces give Yes, No, Yes.
  const Case cases[] = {
      {"space takes the next choice", {' '}, "R", false},
      {"space wraps round", {' ', ' '}, "G", false},
      {"left takes the one before", {kKeyLeft}, "G", false},
      {"a letter picks the choice it starts", {'g'}, "G", false},
      {"a letter no choice starts changes nothing", {'x'}, "PG", false},
      {"Y on the yes/no field", {kKeyEnter, 'y'}, "PG", true},
      {"space toggles yes/no", {kKeyDown, ' ', ' ', ' '}, "PG", true},
  };
  for (const Case& c : cases) {
    ThreeFields t;
    t.con.pushKey(kKeyEnter);  // off the number field
    for (int k : c.keys) t.con.pushKey(k);
    t.con.pushKey(kKeyF2);
    EXPECT_EQ(t.form.run().end, FormEnd::Save) << c.what;
    EXPECT_EQ(t.form.field(t.rating).value, c.rating) << c.what;
    EXPECT_EQ(t.form.yes(t.locked), c.locked) << c.what;
    // choice() gives the position in the list the field was made with: G is 0, PG is 1, R is 2.
    EXPECT_EQ(t.form.choice(t.rating), c.rating == "G" ? 0 : c.rating == "PG" ? 1 : 2) << c.what;
  }
}

TEST(Form, YesNoShowsAsWords) {
  ThreeFields t;
  // Up from the top field goes round to the bottom one, so the Y lands in the yes/no field in row
  // 7.
  t.con.pushKeys({kKeyUp, 'Y', kKeyF2});
  ASSERT_EQ(t.form.run().end, FormEnd::Save);
  EXPECT_EQ(t.con.text(7, 20, 3), "Yes");
  EXPECT_EQ(t.con.cell(7, 20).fg, kValueFg);
}

TEST(Form, UpAndDownMoveByRowsAndTabInOrder) {
  MemConsole con;
  Form form(con);
  // A grid of two rows of two: Down from (row 5, col 30) goes to (row 6, col 30).
  const int a = form.add(textField(5, 10, 3, "", {}));
  const int b = form.add(textField(5, 30, 3, "", {}));
  const int c = form.add(textField(6, 10, 3, "", {}));
  const int d = form.add(textField(6, 30, 3, "", {}));
  // Each letter names the field it must land in: Tab goes a to b, Down b to d, Up back to b,
  // Shift+Tab to a, Down to c.
  con.pushKeys({kKeyTab, kKeyDown, 'D', kKeyUp, 'B', kKeyShiftTab, 'A', kKeyDown, 'C', kKeyF2});
  ASSERT_EQ(form.run().end, FormEnd::Save);
  EXPECT_EQ(form.text(a), "A");
  EXPECT_EQ(form.text(b), "B");
  EXPECT_EQ(form.text(c), "C");
  EXPECT_EQ(form.text(d), "D");
}

TEST(Form, LeavingWithChangesAsks) {
  struct Case {
    const char* what;
    std::vector<int> keys;  // after typing into the number field
    FormEnd end;
    std::string number;
  };
  // After Esc the cursor is at the start of "35": two Rights take it past the 5, Backspace removes
  // that, and F2 saves "3".
  const Case cases[] = {
      {"N leaves them unsaved", {kKeyF10, 'n'}, FormEnd::Leave, "35"},
      {"Y saves", {kKeyF10, 'y'}, FormEnd::Save, "35"},
      {"Esc goes back to editing",
       {kKeyF10, kKeyEsc, kKeyRight, kKeyRight, kKeyBackspace, kKeyF2},
       FormEnd::Save,
       "3"},
  };
  for (const Case& c : cases) {
    ThreeFields t;
    t.con.pushKeys({kKeyCtrlY, '3', '5'});
    for (int k : c.keys) t.con.pushKey(k);
    SCOPED_TRACE(c.what);
    const FormResult r = t.form.run();
    EXPECT_EQ(r.end, c.end) << c.what;
    EXPECT_EQ(t.form.text(t.number), c.number) << c.what;
    EXPECT_TRUE(t.form.changed()) << c.what;
    // No key is left over, so the question really took its answer; a run that ended at F10 would
    // leave the n or y in the queue.
    EXPECT_EQ(t.con.pendingSteps(), 0u) << c.what;
  }
}

TEST(Form, LeavingWithoutChangesDoesNotAsk) {
  ThreeFields t;
  // Typed and put back as it was: nothing changed.
  t.con.pushKeys({kKeyRight, kKeyRight, '9', kKeyBackspace, kKeyF10});
  // A question would need one more key and throw ScriptExhausted, so a plain Leave means none was
  // asked.
  EXPECT_EQ(t.form.run().end, FormEnd::Leave);
  // The text is compared, not the typing: "12" became "129" and then "12" again.
  EXPECT_FALSE(t.form.changed());
  EXPECT_EQ(t.con.pendingSteps(), 0u);
}

TEST(Form, SavedValuesAreNoLongerChanges) {
  ThreeFields t;
  t.con.pushKeys({kKeyCtrlY, '4', kKeyF2});
  ASSERT_EQ(t.form.run().end, FormEnd::Save);
  // Ending with Save does not reset the changes; the caller does that with markSaved() once the
  // values are stored.
  EXPECT_TRUE(t.form.changed());
  t.form.markSaved();
  EXPECT_FALSE(t.form.changed());
}

TEST(Form, SaveChecksEveryFieldAndTheWholeForm) {
  ThreeFields t;
  t.form.setValue(t.number, "500");  // put there by the program, never typed
  // The cursor starts in row 7, away from the bad number, so F2 has to find the value in another
  // field and move the cursor to row 5.
  t.form.focus(t.locked);
  t.con.pushKeys({kKeyF2});
  EXPECT_THROW(t.form.run(), ScriptExhausted);
  EXPECT_NE(t.con.rowText(kEditorReasonRow).find("\"500\" is not"), std::string::npos);
  EXPECT_EQ(t.con.cursorRow(), 5);

  ThreeFields u;
  // The whole-form check returns an empty string to accept, or a reason to refuse, and names
  // through its reference argument the field the cursor goes to.
  u.form.checkAll = [&](int& field) -> std::string {
    field = u.locked;
    return u.form.yes(u.locked) ? std::string() : "lock it first";
  };
  u.con.pushKeys({kKeyF2});
  EXPECT_THROW(u.form.run(), ScriptExhausted);
  EXPECT_NE(u.con.rowText(kEditorReasonRow).find("lock it first"), std::string::npos);
  EXPECT_EQ(u.con.cursorRow(), 7);
  // The refusal left the cursor in the yes/no field, so y answers it without moving first.
  u.con.pushKeys({'y', kKeyF2});
  EXPECT_EQ(u.form.run().end, FormEnd::Save);
}

TEST(Form, AKeyOfTheCallerEndsTheRunAfterTheFieldIsChecked) {
  ThreeFields t;
  const std::array<int, 1> keys = {kKeyF5};
  // The first F5 meets "z", which is refused, and the run goes on; Ctrl+Y clears it, and the
  // second F5 ends the run with "8".
  t.con.pushKeys({kKeyCtrlY, 'z', kKeyF5, kKeyCtrlY, '8', kKeyF5});
  const FormResult r = t.form.run(keys);
  EXPECT_EQ(r.end, FormEnd::Key);
  EXPECT_EQ(r.key, kKeyF5);
  EXPECT_EQ(r.field, t.number);
  EXPECT_EQ(t.form.text(t.number), "8");
  EXPECT_EQ(t.con.tones().size(), 1u);  // the refused "z"
}

TEST(Form, EscRestoresTheFieldAsTheLineEditorDoes) {
  ThreeFields t;
  // Esc puts "12" back, so F10 finds no changes and leaves without asking for a key the queue does
  // not have.
  t.con.pushKeys({kKeyCtrlY, '9', kKeyEsc, kKeyF10});
  EXPECT_EQ(t.form.run().end, FormEnd::Leave);
  EXPECT_EQ(t.form.text(t.number), "12");
}

TEST(Form, AHiddenFieldNeverShowsItsValue) {
  MemConsole con;
  Form form(con);
  // Four characters are enough for this check; the 8 passed to hiddenField below is separate from
  // it.
  const FieldCheck eight = [](std::string_view v) {
    return v.size() >= 4 ? std::string() : std::string("at least 4 characters");
  };
  const int pass = form.add(hiddenField(5, 20, 8, "MANAGER", eight));
  const int next = form.add(textField(6, 20, 5, "x"));
  // Passing through keeps the value; typing replaces it; a short one is refused.
  con.pushKeys({kKeyEnter, kKeyUp, 'a', 'b', kKeyEnter});
  // The first Enter passes MANAGER, which has 7 characters. Back in the field, "ab" replaces it
  // and is refused with only 2.
  EXPECT_THROW(form.run(), ScriptExhausted);
  EXPECT_NE(con.rowText(kEditorReasonRow).find("at least 4 characters"), std::string::npos);
  EXPECT_EQ(form.text(pass), "ab");
  // There is no Ctrl+Y here, yet the result is "secret" and not "absecret": after a refusal,
  // typing replaces the value again.
  con.pushKeys({'s', 'e', 'c', 'r', 'e', 't', kKeyF2});
  ASSERT_EQ(form.run().end, FormEnd::Save);
  EXPECT_EQ(form.text(pass), "secret");
  EXPECT_EQ(form.text(next), "x");
  // The field stays blank, so not even the length of the value can be seen.
  EXPECT_EQ(con.text(5, 20, 8), std::string(8, ' '));
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(con.rowText(r).find("secret"), std::string::npos) << r;
    EXPECT_EQ(con.rowText(r).find("MANAGER"), std::string::npos) << r;
  }
}

TEST(WholeNumberCheck, RangeAndForm) {
  struct Case {
    const char* value;
    bool good;
  };
  const FieldCheck capacity = checkWholeNumber(0, 32767);
  // A leading blank is accepted, but an empty value is not. The last value is too big for a 32-bit
  // int and must be refused, not wrapped into the range.
  for (const Case& c : {Case{"0", true}, Case{"32767", true}, Case{" 120", true},
                        Case{"32768", false}, Case{"-1", false}, Case{"", false},
                        Case{"12.5", false}, Case{"1e3", false}, Case{"99999999999", false}}) {
    EXPECT_EQ(capacity(c.value).empty(), c.good) << c.value;
  }
  EXPECT_EQ(capacity("40000"), "\"40000\" is not a whole number from 0 to 32767");
  EXPECT_TRUE(checkWholeNumber(-5, 5)("-5").empty());
}

TEST(EditorScreen, MenuColours) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Features", "F2 Save");
  // Left edge, middle and right edge, to show that the bars and the background cover the full
  // width.
  for (int col : {1, 40, 80}) {
    EXPECT_EQ(con.cell(1, col).bg, kBrown);
    EXPECT_EQ(con.cell(25, col).bg, kBrown);
    EXPECT_EQ(con.cell(12, col).bg, kBlue);
  }
  EXPECT_EQ(con.text(1, 40, 8), "Features");
  EXPECT_EQ(con.text(25, 2, 7), "F2 Save");
  EXPECT_FALSE(con.cursorVisible());
}

TEST(Boxes, ConfirmTakesYOrNAndPutsTheScreenBack) {
  struct Case {
    std::vector<int> keys;
    bool yes;
  };
  for (const Case& c : {Case{{'y'}, true}, Case{{'Y'}, true}, Case{{'n'}, false},
                        Case{{kKeyEsc}, false}, Case{{'x', kKeyEnter, 'Y'}, true}}) {
    MemConsole con;
    drawEditorScreen(con.screen(), "Features", "F2 Save");
    // Text in a colour of its own lies across the middle of the screen, so a box that failed to
    // put back what it covered would show up; blanks could hide that.
    putText(con.screen(), 12, 1, kYellow, kBlue, std::string(80, 'A'));
    std::vector<std::string> before;
    for (int r = 1; r <= 25; ++r) before.push_back(con.rowText(r));
    for (int k : c.keys) con.pushKey(k);
    // What the box shows while it waits is checked by the key it is given last.
    EXPECT_EQ(confirmBox(con, "Clear feature 3?", {"It holds 12 tickets."}), c.yes);
    for (int r = 1; r <= 25; ++r)
      EXPECT_EQ(con.rowText(r), before[static_cast<std::size_t>(r - 1)]) << r;
    // rowText compares characters alone, so the colour is checked separately.
    EXPECT_EQ(con.cell(12, 40).fg, kYellow);
  }
}

TEST(Boxes, ShowTheirTexts) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Features", "F2 Save");
  // With no key queued the box is drawn and then throws while waiting, which leaves it on the
  // screen to be read.
  EXPECT_THROW(confirmBox(con, "Clear feature 3?", {"It holds 12 tickets."}), ScriptExhausted);
  std::string shown;
  for (int r = 1; r <= 25; ++r) shown += con.rowText(r) + "\n";
  EXPECT_NE(shown.find("It holds 12 tickets."), std::string::npos) << shown;
  EXPECT_NE(shown.find("Clear feature 3?  Y/N"), std::string::npos) << shown;

  MemConsole m;
  EXPECT_THROW(messageBox(m, "Not saved", {"61 disk full", "The old file is kept."}),
               ScriptExhausted);
  shown.clear();
  for (int r = 1; r <= 25; ++r) shown += m.rowText(r) + "\n";
  for (const char* text : {"Not saved", "61 disk full", "The old file is kept.", "Press any key"})
    EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
}

TEST(Boxes, UnsavedChanges) {
  struct Case {
    int key;
    LeaveChoice choice;
  };
  for (const Case& c : {Case{'y', LeaveChoice::Save}, Case{'N', LeaveChoice::Discard},
                        Case{kKeyEsc, LeaveChoice::Stay}}) {
    MemConsole con;
    con.pushKeys({kKeyEnter, c.key});  // Enter is no answer
    EXPECT_EQ(askUnsavedChanges(con), c.choice);
    EXPECT_EQ(con.pendingSteps(), 0u);
  }
}

TEST(Boxes, ChooseTakesOneOfItsLettersInEitherCase) {
  struct Case {
    std::vector<int> keys;
    int answer;
  };
  // The answer is the position in "CK", so c gives 0 and K gives 1; Esc gives -1. Other keys, such
  // as x and Enter, are passed over.
  for (const Case& c :
       {Case{{'c'}, 0}, Case{{'K'}, 1}, Case{{'x', kKeyEnter, 'k'}, 1}, Case{{kKeyEsc}, -1}}) {
    MemConsole con;
    for (int k : c.keys) con.pushKey(k);
    EXPECT_EQ(chooseBox(con, "C clears, K keeps", {"Feature 1 holds 3 tickets."}, "CK"), c.answer);
    EXPECT_EQ(con.pendingSteps(), 0u);
    EXPECT_EQ(con.rowText(12), std::string(80, ' '));  // put back
  }
}

TEST(ListScreen, MovesAndChooses) {
  ListScreen list;
  list.title = "Features";
  list.heading = "No Title";
  for (int i = 1; i <= 12; ++i) list.rows.push_back(std::to_string(i) + " FILM");
  list.top = 4;
  list.bottom = 9;  // six rows shown: the list scrolls
  struct Case {
    std::vector<int> keys;
    int key;
    int index;
  };
  const std::array<int, 1> exits = {kKeyF8};
  // Indexes count from 0 and the run starts at 2. Down from 11 goes round to 0 and Up from 0 to
  // 11. PgDn moves by the six rows shown, 2 + 6 = 8. F8 ends the run because it is in exits.
  for (const Case& c : {Case{{kKeyEnter}, kKeyEnter, 2}, Case{{kKeyDown, kKeyEnter}, kKeyEnter, 3},
                        Case{{kKeyEnd, kKeyEnter}, kKeyEnter, 11},
                        Case{{kKeyEnd, kKeyDown, kKeyEnter}, kKeyEnter, 0},
                        Case{{kKeyHome, kKeyUp, kKeyEnter}, kKeyEnter, 11},
                        Case{{kKeyPgDn, kKeyEsc}, kKeyEsc, 8}, Case{{kKeyF8}, kKeyF8, 2}}) {
    MemConsole con;
    for (int k : c.keys) con.pushKey(k);
    const ListChoice r = runList(con, list, 2, exits);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.index, c.index);
  }
}

TEST(ListScreen, ScrollsToTheLitRow) {
  ListScreen list;
  for (int i = 1; i <= 12; ++i) list.rows.push_back("ROW " + std::to_string(i));
  list.top = 4;
  list.bottom = 9;
  MemConsole con;
  con.pushKeys({kKeyEnd, kKeyEsc});
  (void)runList(con, list, 0);
  // With row 12 on the last line, the six lines show rows 7 to 12, so the top line holds 12 - 6 +
  // 1 = 7.
  EXPECT_EQ(con.text(9, 2, 6), "ROW 12");
  EXPECT_EQ(con.cell(9, 2).bg, kFocusBg);
  EXPECT_EQ(con.text(4, 2, 6), "ROW 7 ");
  EXPECT_EQ(con.cell(4, 2).bg, kBlue);
}

}  // namespace
}  // namespace box
