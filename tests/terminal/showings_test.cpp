// F10's advance through the showings, the start-time markers and the feature selection.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "terminal/site.h"
#include "terminal/termdata.h"

namespace box {
namespace {

using test::cp437;
using test::expectDrawn;
using test::runOnce;
using test::RunOutcome;
using test::TerminalSite;

// Follows the current showing from F10 through the shared record to the row of start times, and F9
// through the feature selection to the stored choice. The showing tests call the terminal's
// functions directly on a prepared context. The selection and tender tests push keys and let
// runOnce work through them, then judge by its outcome, the screen and the records left in the
// site's files. Records and keys must be in place before the run, because the run reads them as it
// goes.
constexpr DateTime kToday{2026, 12, 24, 14, 0, 0};

struct Cycle {
  std::vector<std::string> times;  // showings 1..7; "" = empty, "     " = five blanks
  std::int16_t start;
  std::vector<std::int16_t> expected;  // current showing after each F10
};

void PrintTo(const Cycle& c, std::ostream* os) {
  *os << "times";
  for (const std::string& t : c.times) *os << " \"" << t << "\"";
  *os << ", stored showing " << c.start;
}

// The parameter carries the whole situation, so the fixture adds no state; files and context are
// made anew in the test.
class AdvanceShowing : public ::testing::TestWithParam<Cycle> {};

TEST_P(AdvanceShowing, FollowsTheSharedRecordAndWraps) {
  const Cycle& c = GetParam();
  TerminalSite site;
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  // The stored showing depends on the feature: feature 3 has its value at position 5 of
  // showtime.dat, while feature 1, used further down, has it at position 1.
  ctx.state.currentFeature = 3;
  for (std::size_t i = 0; i < c.times.size(); ++i) ctx.state.showings[i].showTime = c.times[i];
  site.int16("showtime.dat", 5, c.start);
  // The presses build on one another. Each advance stores its result, and the next starts from
  // that record, so one wrong step would upset those after it.
  for (std::int16_t want : c.expected) {
    EXPECT_EQ(advanceShowing(ctx), Continuation::at(Step::TitleAndShowtimes));
    EXPECT_EQ(ctx.state.currentShowing, want);
    EXPECT_EQ(site.readInt16("showtime.dat", 5), want);
  }
}

// In the first case 4 is followed by an empty showing 5, so the cycle returns to 1. In the second
// it goes from 6 to 7 and wraps because there is no eighth. In the last, 0 counts as showing 1,
// the advance gives 2, and the empty showing 3 sends it back to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvanceShowing,
    ::testing::Values(Cycle{{"1:00", "3:00", "5:00", "7:00", "", "", ""}, 1, {2, 3, 4, 1, 2}},
                      Cycle{{"1:00", "2:00", "3:00", "4:00", "5:00", "6:00", "7:00"}, 6, {7, 1, 2}},
                      // Showing 4 blank but 5 in use: from 3 the cycle goes back to 1.
                      Cycle{{"1:00", "3:00", "5:00", "     ", "9:00", "", ""}, 3, {1}},
                      // Never written: showing 1, so the first advance gives 2; showing 1 is taken
                      // even when its time is empty.
                      Cycle{{"", "", "", "", "", "", ""}, 0, {1, 1}},
                      Cycle{{"1:00", "2:00", "", "", "", "", ""}, 0, {2, 1}}));

TEST(AdvanceShowingLocked, ReadRefusedStartsFromOwnShowingAndWriteRefusedIsNotStored) {
  TerminalSite site;
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.currentFeature = 1;
  // Differs from the stored 1 on purpose: the result tells which of the two the advance started
  // from, 3 for this one and 2 for the record.
  ctx.state.currentShowing = 2;
  for (std::size_t i = 0; i < 4; ++i) ctx.state.showings[i].showTime = "1:00";
  site.int16("showtime.dat", 1, 1);
  Result<File> other = File::open("data\\showtime.dat", OpenMode::Record);
  ASSERT_TRUE(other.isOk());
  // A second handle locks the whole file, so the terminal can neither read nor write its record.
  // The assertion matters, as without the lock the advance would follow the stored value.
  ASSERT_TRUE(other->lockWhole(LockWait::Try).isOk());
  advanceShowing(ctx);
  EXPECT_EQ(ctx.state.currentShowing, 3);  // from this terminal's 2, not the stored 1
  EXPECT_EQ(site.readInt16("showtime.dat", 1), 1);
  // The time text still follows the new showing, although the record could not be updated.
  EXPECT_EQ(ctx.state.showTimeText, "1:00");
}

TEST(ShowtimeRow, CurrentShowingStandsOutTrimmed) {
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  // The time ends in a blank to show that the highlight covers the trimmed text: four cells,
  // columns 9 to 12. Showings stand ten columns apart, so the second starts at 19.
  ctx.state.showings[0].showTime = "1:00 ";
  ctx.state.showings[1].showTime = "12:30";
  ctx.state.currentShowing = 1;
  drawShowtimeRow(ctx);
  EXPECT_EQ(con.text(6, 9, 4), "1:00");
  EXPECT_EQ(con.cell(6, 9).bg, kLightGrey);
  EXPECT_EQ(con.cell(6, 13).bg, kBlue);  // the trailing blank keeps grey on blue
  EXPECT_EQ(con.text(6, 19, 5), "12:30");
}

// Drawn again for the showing read anew (a cancel, F10): a time changed or gone since, and
// the former current showing, keep nothing of how they were drawn.
TEST(ShowtimeRow, DrawnAgainFollowsTheScheduleReadNow) {
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.showings[0].showTime = "12:30";
  ctx.state.showings[1].showTime = "3:15";
  ctx.state.currentShowing = 1;
  drawShowtimeRow(ctx);
  // Both entries get shorter and the current showing moves to one without a time. The fifth cell
  // of "12:30" must be blanked, and the empty current showing must not leave a grey patch.
  ctx.state.showings[0].showTime = "1:05";
  ctx.state.showings[1].showTime = "";
  ctx.state.currentShowing = 2;
  drawShowtimeRow(ctx);
  expectDrawn(con, {{6, 9, "1:05 ", kLightGrey, kBlue}, {6, 19, "     ", kLightGrey, kBlue}});
}

// A clock time and the markers expected around showing 2. The closing column depends on the length
// of the time, so it is given for each case.
struct Marker {
  int hour, minute;
  std::string time;  // at showing 2
  int open, close;   // columns of ">" and "<"; 0: no marker
};

void PrintTo(const Marker& m, std::ostream* os) {
  *os << "clock " << m.hour << ":" << (m.minute < 10 ? "0" : "") << m.minute << ", showing 2 at \""
      << m.time << "\"";
}

// Adds nothing to the parameter; the clock is fixed when each test makes its console.
class StartMarkers : public ::testing::TestWithParam<Marker> {};

TEST_P(StartMarkers, MarkTheShowingStartingThisMinute) {
  const Marker& m = GetParam();
  // The clock stands at 30 seconds past, so a match has to go by hour and minute alone.
  MemConsole con(DateTime{2026, 12, 24, m.hour, m.minute, 30});
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.showings[0].showTime = "1:00";
  ctx.state.showings[1].showTime = m.time;
  // Puts characters where the markers of showing 2 go: the opening one in column 17 and the
  // closing one in 24 or 25. A column that is merely skipped would keep its letter.
  con.screen().locate(6, 17);
  con.screen().print("x");
  con.screen().locate(6, 24);
  con.screen().print("yz");
  markStartingShow(ctx);
  if (m.open != 0) {
    EXPECT_EQ(con.text(6, m.open, 1), ">");
    EXPECT_EQ(con.text(6, m.close, 1), "<");
    EXPECT_EQ(con.cell(6, m.open).fg, kYellow);
    EXPECT_TRUE(con.cell(6, m.open).blink);
  } else {
    EXPECT_EQ(con.text(6, 17, 1), " ");
    EXPECT_EQ(con.text(6, 7, 1), " ");
  }
}

// Schedule times use a twelve-hour clock without a leading zero. 19:05 matches "7:05" but not
// "07:05", and both 12:30 and 0:30 match "12:30". Showing 2 starts in column 19, so four
// characters put "<" in column 24 and five put it in 25.
INSTANTIATE_TEST_SUITE_P(Cases, StartMarkers,
                         ::testing::Values(Marker{19, 5, "7:05", 17, 24},
                                           Marker{19, 5, "07:05", 0, 0},
                                           Marker{12, 30, "12:30", 17, 25},
                                           Marker{0, 30, "12:30", 17, 25},
                                           Marker{19, 6, "7:05", 0, 0}));

TEST(StartMarkers, NoMatchClearsBothColumnsByLength) {
  MemConsole con(DateTime{2026, 12, 24, 19, 6, 0});
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.showings[1].showTime = "7:05";
  ctx.state.showings[2].showTime = "12:30";
  // These are the closing columns for the two times: 19 + 4 + 1 for "7:05" and 29 + 5 + 1 for
  // "12:30".
  for (int col : {24, 35}) {
    con.screen().locate(6, col);
    con.screen().print("<");
  }
  markStartingShow(ctx);
  EXPECT_EQ(con.text(6, 24, 1), " ");
  EXPECT_EQ(con.text(6, 35, 1), " ");
}

// ---- feature selection ----

class FeatureSelection : public ::testing::Test {
 protected:
  // Gives the site a second and a seventh feature and locks out the second. Feature 3 gets no
  // file, so the tests have a selectable, a locked and an absent feature side by side.
  void SetUp() override {
    site.standard(kToday);
    site.text("FEATURE2.FLM", {"\"SECOND FEATURE\"", "x", "G"});
    site.text("FEATURE7.FLM", {"\"SEVENTH FEATURE  \"", "x", "G"});
    site.text("lockout.dat", {"N", "y", "N", "N", "N", "N", "N", "N", "N", "N", "N", "N"});
  }
  TerminalSite site;
  MemConsole con{kToday};
};

TEST_F(FeatureSelection, LabelsTitlesAndLockouts) {
  // F9 opens the selection and F2 then asks for the locked feature. Waiting means the keys ran out
  // with the run still going, so F2 neither chose nor ended anything.
  con.pushKeys({kKeyF9, kKeyF2});
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.text(8, 12, 5), "  F1 ");
  EXPECT_EQ(con.cell(8, 12).fg, kBlack);
  EXPECT_EQ(con.cell(8, 12).bg, kLightGrey);
  EXPECT_EQ(con.text(10, 12, 5), "  F2 ");
  EXPECT_EQ(con.text(8, 42, 5), "  F7 ");
  EXPECT_EQ(con.text(12, 12, 5), std::string(5, ' '));  // feature 3 has no file
  EXPECT_EQ(con.text(8, 19, 16), "THE TEST FEATURE");
  EXPECT_EQ(con.cell(8, 19).fg, kBrightWhite);
  EXPECT_EQ(con.text(10, 19, 14), "SECOND FEATURE");
  // A locked feature keeps its title and key label; the dark grey title is what sets it apart.
  EXPECT_EQ(con.cell(10, 19).fg, kDarkGrey);
  EXPECT_EQ(con.text(8, 49, 17), "SEVENTH FEATURE  ");
  EXPECT_EQ(con.text(5, 20, 27), "SELECT FEATURE  -  [ESC] = ");
  EXPECT_EQ(con.cell(5, 40).fg, kBrightWhite);
  EXPECT_EQ(con.text(5, 47, 16), "THE TEST FEATURE");
  EXPECT_EQ(con.text(21, 31, 11), std::string(11, ' '));  // no last sale
  const std::string blankRow(80, ' ');
  expectDrawn(con,
              {
                  {3, 1, blankRow, kLightGrey, kBlue},
                  {5, 20, "SELECT FEATURE  -  [", kLightGrey, kBlue},
                  {5, 40, "ESC", kBrightWhite, kBlue},
                  {5, 43, "] = ", kLightGrey, kBlue},
                  {5, 47, "THE TEST FEATURE", kLightGrey, kBlue},  // over the words PREVIOUS SCREEN
                  {5, 63, std::string(18, ' '), kLightGrey, kBlue},
                  {6, 1, cp437(205, 80), kLightGrey, kBlue},
                  {19, 1, blankRow, kLightGrey, kBlue},
                  {20, 1, cp437(205, 80), kLightGrey, kBlue},
                  {21, 1, blankRow, kLightGrey, kBlue},
                  {22, 1, blankRow, kLightGrey, kBlue},
                  {23, 1, blankRow, kLightGrey, kBlue},
                  {10, 12, "  F2 ", kBlack, kLightGrey},
                  {8, 42, "  F7 ", kBlack, kLightGrey},
                  {8, 49, "SEVENTH FEATURE  ", kBrightWhite, kBlue},
              });
  // F2 was thrown away: the run still waits and nothing was chosen.
  EXPECT_EQ(site.readInt16("lastmove.dat", 1), 1);
}

TEST_F(FeatureSelection, FeatureKeyStoresTheChoiceAndRestarts) {
  con.pushKeys({kKeyF9, kKeyF7});
  EXPECT_EQ(runOnce(con), RunOutcome::Restart);
  EXPECT_EQ(site.readInt16("lastmove.dat", 1), 7);

  // The number takes the place of the final "E" here, which keeps the name at eight characters
  // like FEATURE2.
  site.text("FEATUR12.FLM", {"\"TWELFTH\"", "x", "G"});
  MemConsole twelve(kToday);
  // F12 does nothing on the sale screen but chooses feature 12 here. This run starts from the 7
  // stored by the one before.
  twelve.pushKeys({kKeyF9, kKeyF12});
  EXPECT_EQ(runOnce(twelve), RunOutcome::Restart);
  EXPECT_EQ(site.readInt16("lastmove.dat", 1), 12);
}

TEST_F(FeatureSelection, RightArrowStillFlipsTheReturnFlagInPa2002) {
  con.pushKeys({kKeyF9, kKeyRight});
  EXPECT_EQ(runOnce(con, TerminalBuild::Pa2002), RunOutcome::Waiting);
  // The flag is stored at once, and the run goes on waiting in the selection.
  EXPECT_EQ(site.readInt16("station1.dat", 32), 1);
}

TEST_F(FeatureSelection, EscRestartsWithTheFeatureUnchanged) {
  con.pushKeys({kKeyF9, kKeyEsc});
  EXPECT_EQ(runOnce(con), RunOutcome::Restart);
  EXPECT_EQ(site.readInt16("lastmove.dat", 1), 1);
}

TEST_F(FeatureSelection, NothingSelectableEndsAfterAKey) {
  // Replaces the list written by SetUp, so that even the features with files cannot be chosen.
  site.text("lockout.dat", {"Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y", "Y"});
  // Not a feature key: with nothing to select, any key ends the run instead of restarting it.
  con.pushKeys({kKeyF9, 'x'});
  EXPECT_EQ(runOnce(con), RunOutcome::End);
  EXPECT_EQ(con.text(21, 21, 38), "  All Movies Locked Out! Press a Key. ");
  EXPECT_EQ(con.cell(21, 21).fg, kYellow);
  EXPECT_EQ(con.cell(21, 21).bg, kBrown);
}

TEST_F(FeatureSelection, LastSaleLineAndMultiSubtotal) {
  site.single("station1.dat", 10, 13.0f);
  con.pushKeys({kKeyF9});
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  expectDrawn(con, {{21, 31, "LAST SALE: ", kBrightWhite, kBlue},
                    {21, 42, "$  13.00", kBlack, kLightGrey}});

  // An open multi-feature sale takes the line over, although the last sale of 13.00 is still in
  // the file. The longer label starts further left, at 26, so the amount stays in column 42.
  site.int16("station1.dat", 29, 1);
  site.single("station1.dat", 30, 40.5f);
  MemConsole multi(kToday);
  multi.pushKeys({kKeyF9});
  EXPECT_EQ(runOnce(multi), RunOutcome::Waiting);
  expectDrawn(multi, {{21, 26, "MULTI SUBTOTAL: ", kYellow, kBlue, true}});
  EXPECT_EQ(multi.text(21, 42, 8), "$  40.50");
  EXPECT_EQ(multi.text(23, 3, 16), std::string(16, ' '));  // no tender panel in vendr1
}

// The last sale and some of the change figures expected for it. The columns belong to the case
// because the panel's layout moves with the amount.
struct Tender {
  float amount;
  std::vector<std::pair<int, std::string>> values;  // column, text on row 23
};

void PrintTo(const Tender& t, std::ostream* os) { *os << "last sale " << t.amount; }

class TenderPanel : public ::testing::TestWithParam<Tender> {};

TEST_P(TenderPanel, ShowsTheChangeForEachNote) {
  TerminalSite site;
  site.standard(kToday);
  site.single("station1.dat", 10, GetParam().amount);
  MemConsole con(kToday);
  con.pushKeys({kKeyF9});
  EXPECT_EQ(runOnce(con, TerminalBuild::Pa2002), RunOutcome::Waiting);
  // The label moves right once the amount passes 49; exactly 49.00 still uses column 3.
  EXPECT_EQ(con.text(23, GetParam().amount > 49.0f ? 8 : 3, 16), "AMT TEND/CHANGE:");
  for (const auto& [col, text] : GetParam().values) {
    EXPECT_EQ(con.text(23, col, 6), text) << col;
    EXPECT_EQ(con.cell(23, col).bg, kLightGrey);
  }
}

// For 7.50 the figures are the change from 10, 15, 20, 50 and 100. A sum that does not cover the
// sale shows 0.00, never a negative amount. The layout changes just above 19 and 49, so both
// limits are tried: 19.00 keeps the first set, while 19.01 starts from 20 and gives 0.99.
INSTANTIATE_TEST_SUITE_P(
    Cases, TenderPanel,
    ::testing::Values(
        Tender{7.50f,
               {{24, "$ 2.50"}, {36, "$ 7.50"}, {48, "$12.50"}, {60, "$42.50"}, {72, "$92.50"}}},
        Tender{19.0f, {{24, "$ 0.00"}, {36, "$ 0.00"}, {48, "$ 1.00"}}},
        Tender{19.01f, {{25, "$ 0.99"}, {37, "$ 5.99"}}},
        Tender{49.0f, {{62, "$ 1.00"}, {74, "$51.00"}}},
        Tender{60.0f, {{30, "$ 0.00"}, {42, "$ 0.00"}, {54, "$20.00"}, {67, "$40.00"}}},
        Tender{120.0f, {{30, "$ 0.00"}, {67, "$ 0.00"}}}));

TEST(TenderPanelSwitch, LineThirtyEightNSuppressesIt) {
  TerminalSite site;
  site.standard(kToday);
  std::vector<float> prices(12, 1.0f);
  site.config({"A", "B", "C", "D", "E", "F"}, prices);
  // Line 38 of the standard configuration is "Y"; turn it to "n".
  std::ifstream in(site.find("QVS.CFG"), std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  // The split counts on every line, the last one included, ending in a carriage return and line
  // feed; stepping over those two characters is what carries p to the end.
  for (std::size_t p = 0; p < all.size();) {
    std::size_t e = all.find("\r\n", p);
    lines.push_back(all.substr(p, e - p));
    p = e + 2;
  }
  lines[37] = "n";
  site.text("QVS.CFG", lines);
  // The same 7.50 fills the panel in the cases above, so the blank row 23 is due to the switch and
  // not to a missing sale.
  site.single("station1.dat", 10, 7.5f);
  MemConsole con(kToday);
  con.pushKeys({kKeyF9});
  EXPECT_EQ(runOnce(con, TerminalBuild::Pa2002), RunOutcome::Waiting);
  EXPECT_EQ(con.text(21, 31, 11), "LAST SALE: ");
  EXPECT_EQ(con.rowText(23), std::string(80, ' '));
}

}  // namespace
}  // namespace box
