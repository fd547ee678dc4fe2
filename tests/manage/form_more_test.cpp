// More of the form toolkit: the hidden-text box, values wider than their field, Esc after a
// refused value, texts longer than their row or box, and figures that refresh.
#include <gtest/gtest.h>

#include <string>

#include "console/memconsole.h"
#include "manage/form.h"

namespace box {
namespace {

// Exercises the form toolkit on the in-memory console: a test draws a screen, queues keys, runs a
// box, form or list, then looks at the returned value and at the cells. Letting the script run out
// is how a test sees a box or refusal still on the screen, because the run stops while waiting for
// a key. A form keeps its values and its cursor between runs, so some tests queue more keys and
// run it again. The 25 rows are joined with nothing between them.
std::string allRows(const MemConsole& con) {
  std::string all;
  for (int r = 1; r <= 25; ++r) all += con.rowText(r);
  return all;
}

TEST(AskHidden, TypedTextNeverShowsAndTheScreenComesBack) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Security", "F2 Save  F10 Leave");
  const std::string before = allRows(con);
  con.pushText("s3cret");
  con.pushKeys({kKeyEnter});
  const std::optional<std::string> typed = askHidden(con, "New password:", 8);
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(*typed, "s3cret");
  // Equal rows show both that the box is gone and that what it covered was put back.
  EXPECT_EQ(allRows(con), before);
}

TEST(AskHidden, NothingOnScreenWhileTypingAndEscGivesNothing) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Security", "F2 Save  F10 Leave");
  con.pushText("abc");
  // Without Enter or Esc the box is still open when the keys run out, so its label must be on the
  // screen and the typed letters must not.
  EXPECT_THROW((void)askHidden(con, "Current password:", 8), ScriptExhausted);
  const std::string shown = allRows(con);
  EXPECT_NE(shown.find("Current password:"), std::string::npos);
  EXPECT_EQ(shown.find("abc"), std::string::npos);

  MemConsole esc;
  esc.pushText("abc");
  esc.pushKeys({kKeyEsc});
  // Esc gives no value at all, even with text typed, which a caller can tell apart from an empty
  // entry.
  EXPECT_FALSE(askHidden(esc, "Current password:", 8).has_value());
}

TEST(Form, AValueWiderThanItsFieldStaysWholeUntilItIsEdited) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Test", "F2 Save  F10 Leave");
  Form form(con);
  // Ten characters in a field five wide: only ABCDE can show, but the form has to hold all ten.
  const int wide = form.add(textField(5, 20, 5, "ABCDEFGHIJ"));
  form.add(textField(6, 20, 5, "x"));
  // Through the field and out again: nothing changed, so F10 leaves without a question.
  con.pushKeys({kKeyEnter, kKeyF10});
  EXPECT_EQ(form.run().end, FormEnd::Leave);
  EXPECT_EQ(con.pendingSteps(), 0u);
  EXPECT_EQ(form.text(wide), "ABCDEFGHIJ");
  EXPECT_FALSE(form.changed());

  // Typing in it edits what the field shows.
  form.focus(wide);
  // Del takes the A off the shown ABCDE and leaves BCDE; FGHIJ, which never showed, is dropped
  // with the first edit.
  con.pushKeys({kKeyDel, kKeyEnter, kKeyF2});
  EXPECT_EQ(form.run().end, FormEnd::Save);
  EXPECT_EQ(form.text(wide), "BCDE");
  EXPECT_TRUE(form.changed());
}

TEST(Form, EscPutsBackTheValueBeforeTheVisitEvenAfterARefusal) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Test", "F2 Save  F10 Leave");
  Form form(con);
  const int seats = form.add(textField(5, 20, 5, "120", checkWholeNumber(0, 9999)));
  const int rating = form.add(choiceField(6, 20, {"G", "PG", "R"}, "PG"));
  // Refused twice, then Esc: the value the field had when the cursor came to it.
  con.pushKeys({kKeyCtrlY, 'x', kKeyEnter, '1', kKeyEnter, kKeyEsc, kKeyEnter});
  // The choice: changed, then Esc.
  con.pushKeys({kKeySpace, kKeySpace, kKeyEsc, kKeyF10});
  EXPECT_EQ(form.run().end, FormEnd::Leave);
  EXPECT_EQ(form.text(seats), "120");
  EXPECT_EQ(form.field(rating).value, "PG");
  EXPECT_FALSE(form.changed());
  EXPECT_EQ(con.rowText(kEditorReasonRow), std::string(80, ' '));
}

TEST(Form, AReasonLongerThanItsRowGoesOnOverTheHintRow) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Test", "F2 Save  F10 Leave");
  Form form(con);
  const std::string reason =
      "a reason of many words that no single row of eighty columns can hold whole, so that "
      "its end goes on the row above";
  // Only "1" is accepted, so the field starts good and any other value brings the long reason.
  form.add(textField(
      5, 20, 5, "1", [&](std::string_view v) { return v == "1" ? std::string() : reason; },
      "the hint"));
  con.pushKeys({kKeyCtrlY, '2', kKeyEnter});
  EXPECT_THROW(form.run(), ScriptExhausted);
  // Strips the blanks at both ends. An all-blank row comes out empty: the first erase takes
  // everything, and npos + 1 is 0 in the second.
  const auto trimmed = [](std::string t) {
    t.erase(0, t.find_first_not_of(' '));
    return t.erase(t.find_last_not_of(' ') + 1);
  };
  // The reason starts on the hint row and ends on the reason row. Joining the two with one blank
  // gives back the whole text, so the break falls between words.
  EXPECT_EQ(trimmed(con.rowText(kEditorHintRow)) + " " + trimmed(con.rowText(kEditorReasonRow)),
            reason);
  // The hint row takes on the refusal's red as well, so the first half does not look like a hint.
  EXPECT_EQ(con.cell(kEditorHintRow, 40).bg, kRed);
  // Once the value is good the hint comes back.
  con.pushKeys({kKeyCtrlY, '1', kKeyEnter, kKeyF10});
  EXPECT_EQ(form.run().end, FormEnd::Leave);
  EXPECT_EQ(con.text(kEditorHintRow, 1, 8), "the hint");
  EXPECT_EQ(con.rowText(kEditorReasonRow), std::string(80, ' '));
}

TEST(Boxes, ALineLongerThanTheBoxWraps) {
  const std::string line =
      "Files: data\\FEATURE1.FLM, data\\TIMES1.DAT, data\\DESC_1.TXT, data\\LOCKOUT.DAT and "
      "data\\SHOWTIME.DAT";
  MemConsole shown;
  // No key is queued, so the box stays up to be searched.
  EXPECT_THROW(messageBox(shown, "Saved", {line}), ScriptExhausted);
  EXPECT_NE(allRows(shown).find("Files: data\\FEATURE1.FLM"), std::string::npos) << allRows(shown);
  // The first and the last file name must both be there, so the end of the line was wrapped and
  // not cut off.
  EXPECT_NE(allRows(shown).find("data\\SHOWTIME.DAT"), std::string::npos) << allRows(shown);
}

TEST(ListScreen, RowsAreAskedForAgainWhileItWaits) {
  MemConsole con;
  int asked = 0;
  ListScreen list;
  list.title = "Sold";
  list.rows = {"one 0", "two 0"};
  // Each call returns a different first row, so the screen shows which answer it was drawn from.
  list.refreshRows = [&] {
    ++asked;
    return std::vector<std::string>{"one " + std::to_string(asked), "two 0"};
  };
  // The console's clock moves on by 4500 while the list waits, enough for two calls, hence "one 2"
  // below. Down comes after them, so it acts on the refreshed rows.
  con.pushKeys({MemConsole::Advance{4500}, kKeyDown});
  EXPECT_THROW(runList(con, list, 0), ScriptExhausted);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(con.text(list.top, 2, 5), "one 2");
  EXPECT_EQ(con.text(list.top + 1, 2, 5), "two 0");
  EXPECT_EQ(con.cell(list.top + 1, 2).bg, kFocusBg) << "the lit row moved on after the refresh";
}

}  // namespace
}  // namespace box
