// The sale screen's elements, drawn on the in-memory console from a small site.
#include <gtest/gtest.h>

#include "terminal/parts.h"
#include "terminal/site.h"
#include "terminal/termdata.h"
#include "terminal/terminal.h"

namespace box {
namespace {

using test::TerminalSite;

constexpr DateTime kToday{2026, 12, 24, 14, 0, 0};

struct SeatCase {
  std::int16_t sold;
  const char* remaining;  // row 3, column 75, "####"
  const char* soldText;   // row 3, column 17, "####"
  int blocks;             // coloured blocks from row 16, column 59
  int colour;
  const char* percent;    // row 14, column 73
  const char* warning;    // row 4, column 66; nullptr: the field is left as it was
  bool tone;
};

void PrintTo(const SeatCase& c, std::ostream* os) { *os << c.sold << " of 200 sold"; }

class SeatDisplay : public ::testing::TestWithParam<SeatCase> {};

TEST_P(SeatDisplay, ShowsSoldRemainingBarPercentAndWarning) {
  const SeatCase& c = GetParam();
  TerminalSite site;
  site.standard(kToday);
  site.int16("SEAT1.DAT", 10, c.sold);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.currentFeature = 1;
  ctx.state.currentShowing = 1;
  ctx.state.showings[0].seatCapacity = 200;
  con.screen().locate(4, 66);
  con.screen().print("old warning!!");

  drawSeatDisplay(ctx);

  EXPECT_EQ(con.text(3, 75, 4), c.remaining);
  EXPECT_EQ(con.text(3, 17, 4), c.soldText);
  EXPECT_EQ(con.cell(3, 75).fg, kBlack);
  EXPECT_EQ(con.cell(3, 75).bg, kLightGrey);
  EXPECT_EQ(con.text(16, 53, 6), "SEATS:");
  for (int i = 0; i < 19; ++i) {
    const Cell& cell = con.cell(16, 59 + i);
    EXPECT_EQ(cell.ch, 178) << i;
    EXPECT_EQ(cell.bg, kBlack) << i;
    EXPECT_EQ(cell.fg, i < c.blocks ? c.colour : kDarkGrey) << "block " << i;
  }
  EXPECT_EQ(con.text(14, 73, static_cast<int>(std::strlen(c.percent))), c.percent);
  EXPECT_EQ(con.text(4, 66, 13), c.warning ? c.warning : "old warning!!");
  if (c.warning && c.warning[0] != ' ' && c.warning[0] != '\0') {
    EXPECT_TRUE(con.cell(4, 66).blink);
  }
  EXPECT_EQ(con.tones().size(), c.tone ? 1u : 0u);
  if (c.tone) {
    EXPECT_EQ(con.tones()[0], (Tone{1000, 5}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeatDisplay,
    ::testing::Values(
        SeatCase{0, " 200", "   0", 19, kLightGreen, " 0%", "             ", false},
        SeatCase{150, "  50", " 150", 4, kYellow, "75%", nullptr, false},
        SeatCase{170, "  30", " 170", 2, kYellow, "85%", "SEAT WARNING!", false},
        SeatCase{172, "  28", " 172", 2, kLightRed, "86%", "SEAT WARNING!", false},
        SeatCase{200, "   0", " 200", 0, kLightRed, "100%", "    SOLD OUT!", true},
        SeatCase{210, " -10", " 210", 0, kLightRed, "105%", "    SOLD OUT!", true}));

TEST(SeatDisplay, ShowingWithoutSeatsShowsSoldOut) {
  TerminalSite site;
  site.standard(kToday);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.currentFeature = 1;
  ctx.state.currentShowing = 1;
  ctx.state.showings[0].seatCapacity = 0;
  drawSeatDisplay(ctx);
  EXPECT_EQ(con.text(3, 75, 4), "   0");
  EXPECT_EQ(con.text(14, 73, 4), "100%");
  EXPECT_EQ(con.text(4, 66, 13), "    SOLD OUT!");
}

TEST(SeatBar, BlocksFollowTheTable) {
  const std::pair<int, int> cases[] = {{-1, 0},  {0, 19},  {5, 19},  {6, 17},  {10, 17},
                                       {11, 16}, {45, 10}, {46, 9},  {60, 7},  {61, 6},
                                       {66, 6},  {67, 5},  {72, 5},  {73, 4},  {76, 4},
                                       {77, 3},  {84, 3},  {85, 2},  {90, 2},  {91, 1},
                                       {99, 1},  {100, 0}, {250, 0}};
  for (auto [percent, blocks] : cases) EXPECT_EQ(seatBarBlocks(percent), blocks) << percent;
}

TEST(SeatBar, PercentRoundsHalvesToEven) {
  EXPECT_EQ(percentOfSeats(1, 8), 12);    // 12.5
  EXPECT_EQ(percentOfSeats(3, 8), 38);    // 37.5
  EXPECT_EQ(percentOfSeats(170, 200), 85);
  EXPECT_EQ(percentOfSeats(-10, 200), -5);
}

TEST(TitleHeader, CentresTitleAndRatingInTwentyColumns) {
  EXPECT_EQ(centreIn20("SEVENCH"), "      SEVENCH       ");
  EXPECT_EQ(centreIn20("  SEVENCH "), "      SEVENCH       ");
  EXPECT_EQ(centreIn20("TWENTY CHARACTERS OK"), "TWENTY CHARACTERS OK");
  EXPECT_EQ(centreIn20("A TITLE LONGER THAN TWENTY"), "A TITLE LONGER THAN TWENTY");

  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.featureTitle = "SEVENCH";
  ctx.state.featureRating = "pg-13 ";
  drawTitleHeader(ctx);
  EXPECT_EQ(con.text(3, 31, 20), "      SEVENCH       ");
  EXPECT_EQ(con.cell(3, 37).fg, kYellow);
  EXPECT_EQ(con.text(4, 31, 20), "    Rated: PG-13    ");
  EXPECT_EQ(con.cell(4, 35).fg, kBrightWhite);

  ctx.state.featureRating = "not rated";
  drawTitleHeader(ctx);
  EXPECT_EQ(con.text(4, 31, 20), "     NOT RATED      ");
}

TEST(RegisterPanel, AuditoriumTakesOneOrTwoPositions) {
  TerminalSite site;
  site.standard(kToday);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.currentShowing = 1;
  ctx.state.showings[0].auditorium = 9;
  drawRegisterPanel(ctx);
  EXPECT_EQ(con.text(14, 53, 26), "  AUDITORIUM #9          \xB3");
  EXPECT_EQ(con.cell(14, 67).fg, kBrightWhite);
  EXPECT_EQ(con.cell(14, 67).bg, kBrown);

  ctx.state.showings[0].auditorium = 12;
  drawRegisterPanel(ctx);
  EXPECT_EQ(con.text(14, 67, 2), "12");
}

TEST(RegisterPanel, LastSaleBoxFollowsTheMultiSaleRecord) {
  TerminalSite site;
  site.standard(kToday);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  drawRegisterPanel(ctx);
  EXPECT_EQ(static_cast<unsigned char>(con.text(20, 52, 1)[0]), 192);
  EXPECT_EQ(con.text(21, 52, 27), std::string(27, ' '));

  site.int16("station1.dat", 29, 1);
  site.single("station1.dat", 30, 12.5f);
  drawRegisterPanel(ctx);
  ASSERT_TRUE(readLastSaleInto(ctx).isOk());
  drawLastSale(ctx);
  EXPECT_EQ(static_cast<unsigned char>(con.text(21, 52, 1)[0]), 192);
  EXPECT_EQ(con.text(20, 53, 12), " MULTI SALE:");
  EXPECT_EQ(con.text(20, 67, 10), "$    12.50");
}

TEST(SaleLines, AmountsAndTotalFromCountsAndPrices) {
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.categoryPrice = {6.50f, 5.00f, 4.00f, 0, 0, 0};
  ctx.state.categoryDisabled = {false, false, false, true, true, true};
  ctx.state.ticketCount = {2, 0, 1, 0, 0, 0};
  drawSaleLines(ctx);
  EXPECT_EQ(con.text(11, 31, 4), "   2");
  EXPECT_EQ(con.text(11, 39, 9), "$   13.00");
  EXPECT_EQ(con.text(13, 39, 9), "$    4.00");
  EXPECT_EQ(con.text(11, 67, 10), "$    17.00");
  EXPECT_EQ(con.cell(14, 31).fg, kDarkGrey);
  EXPECT_EQ(con.cell(11, 31).fg, kBrightWhite);
  EXPECT_FLOAT_EQ(ctx.state.saleTotal, 17.0f);
}

}  // namespace
}  // namespace box
