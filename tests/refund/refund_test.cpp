// The refund program on the in-memory console against a small site.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/memconsole.h"
#include "refund/refund.h"
#include "refund_site.h"
#include "support/station_env.h"

namespace box {
namespace {

using testing::RefundSite;

// The screen and the bookings use price plus tax, so an adult is 4.50. GROUP comes to 125.00,
// which is too wide for the price column and lets the screen test check the overflow form
// "%$125.00".
const RefundSite::Category kCategories[6] = {
    {"ADULT", 4.25f, 0.25f},  {"CHILD", 3.00f, 0.50f},  {"SENIOR", 3.50f, 0.25f},
    {"MATINEE", 2.75f, 0.0f}, {"STUDENT", 4.00f, 0.0f}, {"GROUP", 100.0f, 25.0f},
};

// Feature 1, "STAR VOYAGE", current showing 2 at 7:30 with 100 seats; 7 seats sold: 5 adults
// and 2 children.
struct Site : RefundSite {
  // The feature number picks which SEAT and HOUR files are filled, so the tally test can run the
  // same show as feature 1, 2 or 12. Tests should use the seats and hour members instead of fixed
  // names.
  explicit Site(int feature = 1) {
    writeTheatreConfig(kCategories);
    writeFeature(feature, "STAR VOYAGE", 2, {{"1:15", 80}, {"7:30", 100}, {"9:45", 120}});
    writeJournalPointer();
    writePrinter("EPSON TM-T85", "N");
    seats = "SEAT" + std::to_string(feature) + ".DAT";
    hour = "HOUR" + std::to_string(feature) + ".DAT";
    // Seats sold are kept apart from the counts per category: record 20 here holds the total,
    // while the hour file holds category 1 in record 21 and category 2 in record 22. The total of
    // 7 is 5 + 2, and a refund has to lower both files.
    setRecord16(seats, 20, 7);
    setRecord16(hour, 21, 5);
    setRecord16(hour, 22, 2);
    setRecordFloat("station1.dat", 1, 100.0f);
  }
  std::string seats, hour;
};

// The journal lines expected below start with this time, 19:05:09, and the date matches the sales
// date that writeJournalPointer stores by default.
const DateTime kEvening{2026, 12, 22, 19, 5, 9, 0};

// Types `keys` into a fresh run, then ends it with F10.
void runRefund(MemConsole& con, std::initializer_list<MemConsole::Step> keys) {
  con.pushKeys(keys);
  con.pushKey(kKeyF10);
  EXPECT_EQ(runRefunds(con), 0);
  EXPECT_EQ(con.pendingSteps(), 0u) << "keys left over: the program ended early";
}

std::string cells(const MemConsole& con, int row, int col, int len) {
  return con.text(row, col, len);
}

TEST(RefundScreen, ShowsTheFeatureShowingAndCategories) {
  Site site;
  // Stop while the choice is typed: the script runs out there, before F10 clears the screen.
  MemConsole con(kEvening);
  // 200 ms lets the screen be drawn but stays short of the one-second refresh. With no key left
  // after that, the console throws and the screen stays as it was for inspection.
  con.pushKeys({MemConsole::Advance{200}});
  EXPECT_THROW(runRefunds(con), ScriptExhausted);

  struct Expect {
    int row, col;
    std::string text;
    int fg, bg;  // of the first cell
  };
  // Rows and columns count from 1. Category c is on row 9 + 2c, so ADULT is on 11 and GROUP on 21.
  // The seats remaining are derived: 100 - 7 = 93.
  const Expect expected[] = {
      {1, 1, " ", 15, 1},
      {1, 12, "Quorvane Cinema Varnoquil", 15, 1},
      {1, 50, "Terminal #1 Refunds", 15, 1},
      {2, 1, " ", 15, 3},
      {3, 5, std::string(72, '\xCD'), 0, 3},
      {4, 10, "FEATURE: ", 15, 3},
      {4, 19, "STAR VOYAGE", 15, 0},
      {4, 55, "SEATS SOLD:", 15, 3},
      {4, 67, "   7", 15, 0},
      {6, 9, "SHOWTIME:", 15, 3},
      {6, 19, "7:30", 15, 0},
      {6, 50, "SEATS REMAINING:", 15, 3},
      {6, 67, "  93", 15, 0},
      {7, 5, std::string(72, '\xCD'), 0, 3},
      {9, 9, "TICKET CATEGORY   SOLD", 14, 3},
      {9, 39, "ENTER REFUNDS (", 14, 3},
      {9, 54, "Choose 1-6", 15, 3},
      {9, 64, ")", 14, 3},
      {10, 9, std::string(15, '\xC4'), 14, 3},
      {10, 27, std::string(4, '\xC4'), 14, 3},
      {10, 39, std::string(26, '\xC4'), 14, 3},
      {11, 8, "ADULT  ", 11, 3},
      {11, 15, "$ 4.50 ", 15, 3},
      {11, 27, "   5", 15, 0},
      {11, 39, "1", 15, 3},
      {11, 40, ")", 0, 3},
      {11, 42, "   0", 15, 0},
      {13, 8, "CHILD  ", 11, 3},
      {13, 15, "$ 3.50 ", 15, 3},
      {13, 27, "   2", 15, 0},
      {15, 27, "   0", 15, 0},
      {21, 8, "GROUP  ", 11, 3},
      {21, 15, "%$125.00 ", 15, 3},
      {21, 39, "6", 15, 3},
      {23, 39, "Choice >", 15, 3},
      {23, 48, " ", 15, 0},
      {23, 53, "[", 0, 3},
      {23, 54, "F10", 15, 3},
      {23, 57, "] to Exit", 0, 3},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE("row " + std::to_string(e.row) + " col " + std::to_string(e.col));
    EXPECT_EQ(cells(con, e.row, e.col, static_cast<int>(e.text.size())), e.text);
    EXPECT_EQ(con.cell(e.row, e.col).fg, e.fg);
    EXPECT_EQ(con.cell(e.row, e.col).bg, e.bg);
  }
  // The cursor waits in the one-cell choice field, the black cell at row 23, column 48 in the
  // table above.
  EXPECT_EQ(con.cursorRow(), 23);
  EXPECT_EQ(con.cursorCol(), 48);
  EXPECT_EQ(con.cursorShape(), CursorShape::Underline);
}

TEST(RefundScreen, F10EndsOnAClearedScreen) {
  Site site;
  MemConsole con(kEvening);
  runRefund(con, {});
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(con.rowText(row), std::string(80, ' ')) << row;
}

TEST(RefundScreen, RefreshFollowsSalesAtOtherStationsEverySecond) {
  Site site;
  MemConsole con(kEvening);
  con.pushKeys({'1', kKeyEnter, '2'});  // typing a quantity of category 1
  // One millisecond short of the refresh interval, so the adult count is still the one first
  // drawn.
  con.pushAdvance(999);
  EXPECT_THROW(runRefunds(con), ScriptExhausted);
  EXPECT_EQ(cells(con, 11, 27, 4), "   5");

  // Another station sells 3 adults meanwhile.
  site.setRecord16(site.hour, 21, 8);
  // A sale raises both files, here by 3: adults from 5 to 8 and seats sold from 7 to 10, which
  // leaves 100 - 10 = 90 remaining.
  site.setRecord16(site.seats, 20, 10);
  MemConsole later(kEvening);
  later.pushKeys({'1', kKeyEnter, '2', MemConsole::Advance{1000}});
  EXPECT_THROW(runRefunds(later), ScriptExhausted);
  EXPECT_EQ(cells(later, 11, 27, 4), "   8");
  EXPECT_EQ(cells(later, 4, 67, 4), "  10");
  EXPECT_EQ(cells(later, 6, 67, 4), "  90");
  // The cursor goes back to the start of the field being typed.
  EXPECT_EQ(later.cursorRow(), 11);
  EXPECT_EQ(later.cursorCol(), 42);
}

struct QuantityCase {
  const char* what;
  std::vector<MemConsole::Step> keys;
  int refunded;  // adult tickets taken back
};

TEST(RefundEntry, QuantityRules) {
  // A refused quantity leaves the program in the same field, so the next digits are a new quantity
  // and not a new choice: in the second case 6 exceeds the 5 sold, and 2 is then taken. Halves go
  // to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Empty and non-numeric input count as
  // zero and book nothing.
  const QuantityCase cases[] = {
      {"all that were sold", {'1', kKeyEnter, '5', kKeyEnter}, 5},
      {"one more than sold, then 2", {'1', kKeyEnter, '6', kKeyEnter, '2', kKeyEnter}, 2},
      {"below zero, then 1", {'1', kKeyEnter, '-', '1', kKeyEnter, '1', kKeyEnter}, 1},
      {"zero", {'1', kKeyEnter, '0', kKeyEnter}, 0},
      {"empty", {'1', kKeyEnter, kKeyEnter}, 0},
      {"text", {'1', kKeyEnter, 'a', 'b', kKeyEnter}, 0},
      {"2.5 is 2", {'1', kKeyEnter, '2', '.', '5', kKeyEnter}, 2},
      {"3.5 is 4", {'1', kKeyEnter, '3', '.', '5', kKeyEnter}, 4},
      {"F10 while typing commits nothing", {'1', kKeyEnter, '3'}, 0},
      {"choice 0 asks again", {'0', kKeyEnter, '1', kKeyEnter, '1', kKeyEnter}, 1},
      {"choice 7 asks again", {'7', kKeyEnter, '1', kKeyEnter, '1', kKeyEnter}, 1},
      {"a letter asks again", {'a', kKeyEnter, '1', kKeyEnter, '1', kKeyEnter}, 1},
      {"an empty choice asks again", {kKeyEnter, '1', kKeyEnter, '1', kKeyEnter}, 1},
      {"two refunds in one run",
       {'1', kKeyEnter, '1', kKeyEnter, '1', kKeyEnter, '2', kKeyEnter},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new site, because a refund changes the counts that the next case would
    // start from.
    Site site;
    MemConsole con(kEvening);
    // The keys sit in a vector, while runRefund takes an initializer list, so they are pushed one
    // by one and F10 is added by hand.
    for (const auto& k : c.keys) con.pushKeys({k});
    con.pushKey(kKeyF10);
    EXPECT_EQ(runRefunds(con), 0);
    EXPECT_EQ(con.pendingSteps(), 0u);
    EXPECT_EQ(site.record16(site.hour, 21), 5 - c.refunded);
    EXPECT_EQ(site.record16(site.seats, 20), 7 - c.refunded);
    EXPECT_EQ(site.record16("refund.dat", 1), c.refunded);
    // Each adult takes 4.50 off the station's total: the run with two refunds, 1 + 2 tickets,
    // leaves 100 - 13.50 = 86.50.
    EXPECT_FLOAT_EQ(site.recordFloat("station1.dat", 1),
                    100.0f - 4.5f * static_cast<float>(c.refunded));
    // A zero refund must leave no trace in the journal either; the text of a real line is checked
    // in the commit tests.
    if (c.refunded == 0) {
      EXPECT_EQ(site.journal(), "");
    }
  }
}

TEST(RefundEntry, RefusedQuantityKeepsTheSameFieldWithoutAMessage) {
  Site site;
  MemConsole con(kEvening);
  // 9 is more than the 5 sold. No F10 follows, so the script runs out while the program is asking
  // again and the refused state can be examined.
  con.pushKeys({'1', kKeyEnter, '9', kKeyEnter});
  EXPECT_THROW(runRefunds(con), ScriptExhausted);
  EXPECT_EQ(con.cursorRow(), 11);
  EXPECT_EQ(con.cursorCol(), 42);
  EXPECT_EQ(cells(con, 11, 42, 4), "    ");
  // Only the first 38 columns are checked, because "Choice >" begins at column 39 of the same row.
  EXPECT_EQ(cells(con, 23, 1, 38), std::string(38, ' '));
  EXPECT_TRUE(con.tones().empty());
  EXPECT_EQ(site.record16(site.hour, 21), 5);
}

// Refunds started at terminal 2 come off terminal 2's total and carry 2 in column 79; they
// take terminal 2's feature.
TEST(RefundCommit, AtTerminalTwoBookIntoTerminalTwosFiles) {
  test::ScopedStation station("2");
  Site site;
  // The site's constructor stored feature 1 here. Clearing it means that the title can be found
  // only through LASTMOV2.DAT.
  site.setRecord16("lastmove.dat", 1, 0);  // terminal 1 has no feature in use
  site.setRecord16("LASTMOV2.DAT", 1, 1);
  site.setRecordFloat("STATION2.DAT", 1, 50.0f);
  MemConsole con(kEvening);
  con.pushKeys({MemConsole::Advance{200}});
  EXPECT_THROW(runRefunds(con), ScriptExhausted);
  EXPECT_EQ(con.text(1, 50, 19), "Terminal #2 Refunds");
  EXPECT_EQ(con.text(4, 19, 11), "STAR VOYAGE");

  // The first console's script is used up, so the refund itself runs on a new one. Nothing was
  // booked before, and the total is still 50.
  MemConsole again(kEvening);
  runRefund(again, {'1', kKeyEnter, '3', kKeyEnter});
  // 50 - 3 x 4.50 = 36.50, while terminal 1's total stays at 100.
  EXPECT_FLOAT_EQ(site.recordFloat("STATION2.DAT", 1), 36.5f);
  EXPECT_FLOAT_EQ(site.recordFloat("station1.dat", 1), 100.0f);
  // The line has fixed columns: the blanks put the quantity at offset 53, the amount at offset 68
  // and the terminal number at offset 78, which is column 79.
  const std::string expected = "19:05:09   STAR VOYAGE   7:30" + std::string(13, ' ') + "REFUND" +
                               std::string(5, ' ') + "  3 ADULT" + std::string(6, ' ') + "$13.50" +
                               std::string(4, ' ') + "2\r\n";
  EXPECT_EQ(site.journal(), expected);
}

TEST(RefundCommit, TallyRecordsOfFeatureOneAndTwo) {
  struct TallyCase {
    int feature, category, record;
  };
  // Features are 20 records apart: category 6 is record 17 for feature 1 and 11 x 20 + 17 = 237
  // for feature 12. Category 1 of feature 2 is record 20, but for feature 1 it is record 1, since
  // there is no record 0.
  const TallyCase cases[] = {{1, 1, 1},  {1, 2, 5},  {1, 6, 17},
                             {2, 1, 20}, {2, 4, 35}, {12, 6, 237}};
  for (const auto& c : cases) {
    SCOPED_TRACE("feature " + std::to_string(c.feature) + " category " +
                 std::to_string(c.category));
    Site site(c.feature);
    // The categories tried here mostly have no sales in the site, and a quantity above the number
    // sold is refused. With 4 sold, refunding 3 leaves 1, and the tally goes from 10 to 13, which
    // shows that it is added to and not replaced.
    site.setRecord16(site.hour, 20 + c.category, 4);
    site.setRecord16("refund.dat", c.record, 10);
    MemConsole con(kEvening);
    runRefund(con, {static_cast<int>('0' + c.category), kKeyEnter, '3', kKeyEnter});
    EXPECT_EQ(site.record16("refund.dat", c.record), 13);
    EXPECT_EQ(site.record16(site.hour, 20 + c.category), 1);
    // Nothing else of the tally moved.
    const std::string tally = site.readText("refund.dat");
    int nonZero = 0;
    // Adding 127 rounds up, so a last record that is cut short is looked at too: a file of 2 bytes
    // still has record 1 checked.
    for (std::size_t r = 1; r * 128 <= tally.size() + 127; ++r) {
      if (site.record16("refund.dat", static_cast<int>(r)) != 0) ++nonZero;
    }
    EXPECT_EQ(nonZero, 1);
  }
}

TEST(RefundCommit, ThreeAdultsLowerTheTotalAndWriteTheJournalLine) {
  Site site;
  MemConsole con(kEvening);
  runRefund(con, {'1', kKeyEnter, '3', kKeyEnter});

  EXPECT_FLOAT_EQ(site.recordFloat("station1.dat", 1), 86.5f);
  EXPECT_EQ(site.record16(site.seats, 20), 4);
  EXPECT_EQ(site.record16(site.hour, 21), 2);
  // The two children belong to the same showing but to another category, so their count must not
  // move.
  EXPECT_EQ(site.record16(site.hour, 22), 2);

  const std::string line = site.journal();
  const std::string expected = "19:05:09   STAR VOYAGE   7:30" + std::string(13, ' ') + "REFUND" +
                               std::string(5, ' ') + "  3 ADULT" + std::string(6, ' ') + "$13.50" +
                               std::string(4, ' ') + "1\r\n";
  EXPECT_EQ(line, expected);
  // substr throws when its start lies beyond the end, so a line that is too short stops the test
  // here with a plain failure.
  ASSERT_GE(line.size(), 79u);
  EXPECT_EQ(line.substr(53, 3), "  3");
  EXPECT_EQ(line.substr(68, 6), "$13.50");
}

TEST(RefundCommit, AnEmptyDataDirectoryEndsAtTheMessageAndCreatesNothing) {
  RefundSite bare;  // no feature number, so no feature's files to book against
  MemConsole con(kEvening);
  con.pushKeys({'1', kKeyEnter, '1', kKeyEnter});
  // No F10 is pushed: the program has to end by itself with code 0 once the message is answered.
  EXPECT_EQ(runRefunds(con), 0);
  EXPECT_EQ(con.pendingSteps(), 3u);  // the first key answered the message
  // At most the feature number's own record file, which reads as 0 when it is created.
  for (const auto& e : std::filesystem::directory_iterator(bare.dir() / "data")) {
    // The name is compared in upper case because the file may be stored in either case. An empty
    // directory passes as well.
    std::string name = e.path().filename().string();
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(name, "LASTMOVE.DAT");
  }
  EXPECT_EQ(bare.printed(), "");
}

TEST(RefundCommit, SeatCountMayGoNegative) {
  Site site;
  // Fewer seats than the 5 adults on record. The quantity is held against the category's count and
  // not against this one, so 3 is accepted and 1 - 3 = -2 is stored as a signed value.
  site.setRecord16(site.seats, 20, 1);
  MemConsole con(kEvening);
  runRefund(con, {'1', kKeyEnter, '3', kKeyEnter});
  EXPECT_EQ(site.record16(site.seats, 20), -2);
}

}  // namespace
}  // namespace box
