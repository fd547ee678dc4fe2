// More of the form toolkit: the hidden-text box, and values wider than their field.
#include <gtest/gtest.h>

#include <string>

#include "console/memconsole.h"
#include "manage/form.h"

namespace box {
namespace {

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
  EXPECT_EQ(allRows(con), before);
}

TEST(AskHidden, NothingOnScreenWhileTypingAndEscGivesNothing) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Security", "F2 Save  F10 Leave");
  con.pushText("abc");
  EXPECT_THROW((void)askHidden(con, "Current password:", 8), ScriptExhausted);
  const std::string shown = allRows(con);
  EXPECT_NE(shown.find("Current password:"), std::string::npos);
  EXPECT_EQ(shown.find("abc"), std::string::npos);

  MemConsole esc;
  esc.pushText("abc");
  esc.pushKeys({kKeyEsc});
  EXPECT_FALSE(askHidden(esc, "Current password:", 8).has_value());
}

TEST(Form, AValueWiderThanItsFieldStaysWholeUntilItIsEdited) {
  MemConsole con;
  drawEditorScreen(con.screen(), "Test", "F2 Save  F10 Leave");
  Form form(con);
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
  con.pushKeys({kKeyDel, kKeyEnter, kKeyF2});
  EXPECT_EQ(form.run().end, FormEnd::Save);
  EXPECT_EQ(form.text(wide), "BCDE");
  EXPECT_TRUE(form.changed());
}

}  // namespace
}  // namespace box
