// Reading journal lines back, wrapped ones included.
#include <gtest/gtest.h>

#include "datafiles/journal.h"
#include "journal_lines.h"
#include "siteprog/journal.h"

namespace box {
namespace {

using Kind = JournalEntry::Kind;

// Journal text goes through parseJournal, and the entries, their line numbers and the list of
// unreadable lines are checked. The text is spelled out by column, laid out by the fixture
// helpers, or produced by the formatters the stations use, which ties reader and writers together.
// The cases go from plain lines to wrapped ones, title splitting, garbage and amounts.
TEST(JournalReading, TicketAndRefundLinesByColumn) {
  // The 28 characters up to the show time and 14 blanks make 42, so the number starts at column
  // 43. The category follows at 58, the price at 69 and the terminal at 79; the refund's quantity
  // stands at 54.
  const std::string text = "18:01:02   STAR WAGON   7:30" + std::string(14, ' ') + "*****1234" +
                           std::string(6, ' ') + "ADULT" + std::string(6, ' ') + "$ 6.50" +
                           std::string(4, ' ') + "1\r\n" + "18:05:00   STAR WAGON   7:30" +
                           std::string(14, ' ') + "REFUND" + std::string(5, ' ') + "  3 CHILD" +
                           std::string(6, ' ') + "$12.00" + std::string(4, ' ') + "1\r\n";
  const JournalReading r = parseJournal(text);
  ASSERT_TRUE(r.unreadable.empty());
  ASSERT_EQ(r.entries.size(), 2u);
  const JournalEntry& t = r.entries[0];
  EXPECT_EQ(t.kind, Kind::Ticket);
  EXPECT_EQ(t.time, "18:01:02");
  EXPECT_EQ(t.title, "STAR WAGON");
  EXPECT_EQ(t.showTime, "7:30");
  EXPECT_EQ(t.ticketNumber, 1234);
  EXPECT_EQ(t.category, "ADULT");
  EXPECT_FLOAT_EQ(t.amount, 6.5f);
  EXPECT_EQ(t.terminal, "1");
  const JournalEntry& f = r.entries[1];
  EXPECT_EQ(f.kind, Kind::Refund);
  // Lines are counted from 1.
  EXPECT_EQ(f.line, 2);
  EXPECT_EQ(f.quantity, 3);
  EXPECT_EQ(f.category, "CHILD");
  EXPECT_FLOAT_EQ(f.amount, 12.0f);
}

TEST(JournalReading, WrappedEntriesContinueAtTheirColumns) {
  // A 30-character title pushes the ticket number to a line of its own; a 14-character
  // category pushes the price on; a refund of 125.00 uses "$###.##".
  const std::string text =
      "18:01:02   THE EXTRAORDINARILY LONG TITLE   12:30\r\n" + std::string(42, ' ') + "*******17" +
      std::string(6, ' ') + "SENIOR CITIZEN\r\n" + std::string(68, ' ') + "$ 4.50" +
      std::string(4, ' ') + "1\r\n" +
      test::refundLine("19:00:00", "STAR WAGON", "7:30", " 25", "CHILD", "$125.00");
  // The first line is 49 characters long, past column 43, so the number wraps. SENIOR CITIZEN runs
  // from 58 to 71, past column 69, so the price wraps as well.
  const JournalReading r = parseJournal(text);
  ASSERT_TRUE(r.unreadable.empty());
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].title, "THE EXTRAORDINARILY LONG TITLE");
  EXPECT_EQ(r.entries[0].showTime, "12:30");
  EXPECT_EQ(r.entries[0].ticketNumber, 17);
  EXPECT_EQ(r.entries[0].category, "SENIOR CITIZEN");
  EXPECT_FLOAT_EQ(r.entries[0].amount, 4.5f);
  EXPECT_EQ(r.entries[1].line, 4);
  EXPECT_EQ(r.entries[1].quantity, 25);
  EXPECT_FLOAT_EQ(r.entries[1].amount, 125.0f);
}

TEST(JournalReading, TitleAndShowTimeSplitAtTheThreeBlanks) {
  struct Case {
    std::string titleShow;
    const char* title;
    const char* show;
  };
  // Single blanks belong to the title; the run of three ends it. The second case has the three
  // blanks but no time after them, which gives an empty show time and not an error.
  for (const Case& c : {Case{"THE LONG VOYAGE HOME   1:00", "THE LONG VOYAGE HOME", "1:00"},
                        Case{"THE LONG VOYAGE HOME   ", "THE LONG VOYAGE HOME", ""},
                        Case{"M   12:30", "M", "12:30"}}) {
    const std::string line = test::ticketLine("10:00:00", "", "", "*******17", "ADULT", "$ 6.50");
    std::string text = "10:00:00   " + c.titleShow;
    // The rest of the line is taken from the same offset on, so the number stays at column 43
    // whatever the length of the title. This holds while the text before it is at most 42
    // characters.
    text += line.substr(text.size());
    const JournalReading r = parseJournal(text);
    ASSERT_EQ(r.entries.size(), 1u) << text;
    EXPECT_EQ(r.entries[0].title, c.title) << text;
    EXPECT_EQ(r.entries[0].showTime, c.show) << text;
  }
}

TEST(JournalReading, ReadsWhatTheStationsWrite) {
  // The lines the terminal and the refund program append, long fields included.
  const std::string text =
      formatTicketLine("18:01:02", "STAR WAGON", "7:30", 1234.0f, "ADULT", 6.5f) +
      formatTicketLine("18:01:03", "THE EXTRAORDINARILY LONG TITLE", "12:30", 17.0f,
                       "SENIOR CITIZEN", 4.5f) +
      formatRefundLine("18:05:00", "STAR WAGON", "7:30", 3, "CHILD", 1234.5f);
  // A change to a column in the formatters or in the parser alone breaks this round trip.
  const JournalReading r = parseJournal(text);
  ASSERT_TRUE(r.unreadable.empty());
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[0].ticketNumber, 1234);
  EXPECT_EQ(r.entries[1].title, "THE EXTRAORDINARILY LONG TITLE");
  EXPECT_EQ(r.entries[1].showTime, "12:30");
  EXPECT_EQ(r.entries[1].category, "SENIOR CITIZEN");
  EXPECT_FLOAT_EQ(r.entries[1].amount, 4.5f);
  EXPECT_EQ(r.entries[2].kind, Kind::Refund);
  EXPECT_EQ(r.entries[2].quantity, 3);
  // A four-digit amount is wider than the price column's usual form and must still come back
  // unchanged.
  EXPECT_FLOAT_EQ(r.entries[2].amount, 1234.5f);
}

TEST(JournalReading, GarbageIsReportedByLine) {
  const std::string text =
      test::ticketLine("10:00:00", "STAR WAGON", "2:00", "********0", "ADULT", "$ 6.50") +
      "   stray text\r\n\r\n" + "10:00:05   STAR WAGON   2:00" + std::string(14, ' ') +
      "**#$%&()X\r\n";
  const JournalReading r = parseJournal(text);
  ASSERT_EQ(r.entries.size(), 1u);
  // Number 0 is a valid ticket number, not a sign of a missing one.
  EXPECT_EQ(r.entries[0].ticketNumber, 0);
  // Text that starts at no field's column continues nothing.
  EXPECT_EQ(r.unreadable, (std::vector<int>{2, 4}));
}

TEST(JournalReading, Amounts) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // The dollar sign is required, a percent sign may stand before it, and blanks may fill the place
  // of leading digits, so "$  .50" reads as 0.5.
  for (const Case& c : {Case{"$ 6.50", true, 6.5f}, Case{"$12.00", true, 12.0f},
                        Case{"%$1234.50", true, 1234.5f}, Case{"$  .50", true, 0.5f},
                        Case{"6.50", false, 0}, Case{"$ X.50", false, 0}, Case{"", false, 0}}) {
    float v = 0;
    EXPECT_EQ(parseAmount(c.text, v), c.ok) << c.text;
    // The value is compared only after a successful parse; what v holds after a refusal is not
    // part of the test.
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace box
