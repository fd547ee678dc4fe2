// The sale screen's elements, drawn on the in-memory console from a small site.
#include <gtest/gtest.h>

#include "terminal/parts.h"
#include "terminal/site.h"
#include "terminal/termdata.h"
#include "terminal/terminal.h"

namespace box {
namespace {

using test::cp437;
using test::Drawn;
using test::expectDrawn;
using test::TerminalSite;

// Draws the parts of the sale screen on an in-memory console and reads back the characters,
// colours and tones they leave. A test fills a TerminalContext, by hand in ctx.state or through
// records in a TerminalSite's files, calls a draw function and compares cells at fixed rows and
// columns. Several tests draw more than once on one console, because a redraw has to cover what
// the earlier one left. Console, context and site are local to each test, so the tests can run in
// any order.
constexpr DateTime kToday{2026, 12, 24, 14, 0, 0};
constexpr int G = kLightGrey, B = kBlue, W = kBrightWhite, Br = kBrown, Y = kYellow;
constexpr bool kBlinking = true;

// One sold count out of 200 seats and what the display must show for it. The texts include their
// leading blanks, since the comparison is by column and a figure shifted by one place has to fail.
struct SeatCase {
  std::int16_t sold;
  const char* remaining;  // row 3, column 75, "####"
  const char* soldText;   // row 3, column 17, "####"
  int blocks;             // coloured blocks from row 16, column 59
  int colour;
  const char* percent;  // row 14, column 73
  const char* warning;  // row 4, column 66; nullptr: the field is left as it was
  bool tone;
};

void PrintTo(const SeatCase& c, std::ostream* os) { *os << c.sold << " of 200 sold"; }

// Holds no state of its own: site, console and context are built inside the test body, so one case
// cannot leave a warning or a tone for the next.
class SeatDisplay : public ::testing::TestWithParam<SeatCase> {};

TEST_P(SeatDisplay, ShowsSoldRemainingBarPercentAndWarning) {
  const SeatCase& c = GetParam();
  TerminalSite site;
  site.standard(kToday);
  // The sold count goes into the site's file and the capacity into ctx.state. drawSeatDisplay has
  // to bring the two together: 200 - 150 gives "  50" remaining.
  site.int16("SEAT1.DAT", 10, c.sold);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.currentFeature = 1;
  ctx.state.currentShowing = 1;
  ctx.state.showings[0].seatCapacity = 200;
  // Thirteen characters that fill the warning field exactly. They tell a field that was cleared,
  // which reads as thirteen blanks, from one that was not touched, which still holds this text.
  con.screen().locate(4, 66);
  con.screen().print("old warning!!");

  drawSeatDisplay(ctx);

  EXPECT_EQ(con.text(3, 75, 4), c.remaining);
  EXPECT_EQ(con.text(3, 17, 4), c.soldText);
  EXPECT_EQ(con.cell(3, 75).fg, kBlack);
  EXPECT_EQ(con.cell(3, 75).bg, kLightGrey);
  EXPECT_EQ(con.text(16, 53, 6), "SEATS:");
  EXPECT_EQ(con.cell(16, 53).fg, kBrightWhite);
  EXPECT_EQ(con.cell(16, 53).bg, kBrown);
  // The bar is 19 cells wide, columns 59 to 77, and its character stays the same throughout; only
  // the foreground tells a coloured block from a spent one. With 150 sold, blocks 0 to 3 are
  // yellow and blocks 4 to 18 dark grey.
  for (int i = 0; i < 19; ++i) {
    const Cell& cell = con.cell(16, 59 + i);
    EXPECT_EQ(cell.ch, 178) << i;
    EXPECT_EQ(cell.bg, kBlack) << i;
    EXPECT_EQ(cell.fg, i < c.blocks ? c.colour : kDarkGrey) << "block " << i;
  }
  // The width comes from the expected text because it varies: " 0%" takes three columns and "100%"
  // takes four.
  EXPECT_EQ(con.text(14, 73, static_cast<int>(std::strlen(c.percent))), c.percent);
  EXPECT_EQ(con.cell(14, 73).fg, kYellow);
  EXPECT_EQ(con.cell(14, 73).bg, kBrown);
  EXPECT_EQ(con.text(4, 66, 13), c.warning ? c.warning : "old warning!!");
  // The null test has to come first, as the characters are read after it. Blinking is looked for
  // in column 66, so this applies to "SEAT WARNING!", which starts there; "    SOLD OUT!" has four
  // blanks before its first letter.
  if (c.warning && c.warning[0] != ' ' && c.warning[0] != '\0') {
    EXPECT_TRUE(con.cell(4, 66).blink);
  }
  if (c.warning) {  // the warning blinks white on blue; a cleared field is blue on blue
    // Index 12 is the last of the thirteen characters and lands in column 78 (66 + 12). It is "!"
    // in both warnings and blank in the cleared field, so this one cell shows which colours were
    // used.
    EXPECT_EQ(con.cell(4, 78).fg, c.warning[12] == ' ' ? kBlue : kBrightWhite);
    EXPECT_EQ(con.cell(4, 78).bg, kBlue);
  }
  // The tone belongs to the sold-out cases: 200 and 210 sold give one, while a seat warning at 170
  // or 172 stays silent.
  EXPECT_EQ(con.tones().size(), c.tone ? 1u : 0u);
  if (c.tone) {
    EXPECT_EQ(con.tones()[0], (Tone{1000, 5}));
  }
}

// The counts sit around the changes. 170 of 200 is 85% and still yellow, 172 is 86% and light red,
// both with two blocks. 0 sold blanks the warning field, whereas 150 sold (75%) leaves it alone.
// 210 is oversold: the remaining figure goes negative and the percentage passes 100, but the bar
// stays at 0 blocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeatDisplay,
    ::testing::Values(SeatCase{0, " 200", "   0", 19, kLightGreen, " 0%", "             ", false},
                      SeatCase{150, "  50", " 150", 4, kYellow, "75%", nullptr, false},
                      SeatCase{170, "  30", " 170", 2, kYellow, "85%", "SEAT WARNING!", false},
                      SeatCase{172, "  28", " 172", 2, kLightRed, "86%", "SEAT WARNING!", false},
                      SeatCase{200, "   0", " 200", 0, kLightRed, "100%", "    SOLD OUT!", true},
                      SeatCase{210, " -10", " 210", 0, kLightRed, "105%", "    SOLD OUT!", true}));

// With a capacity of 0 the percentage has no divisor. The display must then show 100% and the
// sold-out text, not divide by zero.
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

// Each seat figure is drawn over the whole width its field can take, so a figure that follows
// a wider one leaves none of its characters: a capacity too wide for "####", a seats-sold
// count that overflowed, a percentage that falls from "###%" to "##%".
TEST(SeatDisplay, AShorterFigureLeavesNothingOfTheWiderOneBefore) {
  TerminalSite site;
  site.standard(kToday);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.currentFeature = 1;
  ctx.state.currentShowing = 1;
  // A capacity and sold count with the full field width expected afterwards, trailing blanks
  // included. A leading "%" marks a number too wide for "####", so 32767 takes six columns instead
  // of four.
  struct Step {
    std::int16_t capacity, sold;
    const char* remaining;  // row 3 from column 75 to the end of the row
    const char* soldText;   // row 3 from column 17, seven columns
    const char* percent;    // row 14 from column 73 to the box's edge
  } steps[] = {
      {32767, 0, "%32767", "   0   ", " 0%  "},     {80, 0, "  80  ", "   0   ", " 0%  "},
      {32767, 10000, "%22767", "%10000 ", "31%  "}, {80, 100, " -20  ", " 100   ", "125% "},
      {80, 20, "  60  ", "  20   ", "25%  "},
  };
  // The steps share one console and their order matters, since a narrow figure follows a wide one.
  // "%32767" is followed by "  80  ", "%10000 " by " 100   " and "125% " by "25%  "; a stale digit
  // would show up in the blanks. The third step also shows the arithmetic: 32767 - 10000 leaves
  // 22767, and 10000 of 32767 is 30.5, shown as 31%.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.percent);
    // Capacity and sold count live in different places, so both must be set before the draw or the
    // figures would mix two steps.
    ctx.state.showings[0].seatCapacity = st.capacity;
    site.int16("SEAT1.DAT", 10, st.sold);
    drawSeatDisplay(ctx);
    EXPECT_EQ(con.text(3, 75, 6), st.remaining);
    EXPECT_EQ(con.text(3, 17, 7), st.soldText);
    EXPECT_EQ(con.text(14, 73, static_cast<int>(std::strlen(st.percent))), st.percent);
  }
  // The cleared cells take the colours around the field.
  EXPECT_EQ(con.cell(3, 79).bg, kBlue);
  // Column 21 is the first one past the four of "####" at column 17, and column 76 the first past
  // "25%" at column 73. Wider figures used both in earlier steps.
  EXPECT_EQ(con.cell(3, 21).bg, kBlue);
  EXPECT_EQ(con.cell(14, 76).bg, kBrown);
}

// The pairs stand on either side of the steps in the table: 5 still gives 19 blocks and 6 gives
// 17, so 18 is skipped. Values outside 0 to 100 give an empty bar, both for -1 and for 250.
TEST(SeatBar, BlocksFollowTheTable) {
  const std::pair<int, int> cases[] = {{-1, 0},  {0, 19}, {5, 19}, {6, 17},  {10, 17}, {11, 16},
                                       {45, 10}, {46, 9}, {60, 7}, {61, 6},  {66, 6},  {67, 5},
                                       {72, 5},  {73, 4}, {76, 4}, {77, 3},  {84, 3},  {85, 2},
                                       {90, 2},  {91, 1}, {99, 1}, {100, 0}, {250, 0}};
  for (auto [percent, blocks] : cases) EXPECT_EQ(seatBarBlocks(percent), blocks) << percent;
}

TEST(SeatBar, PercentRoundsHalvesToEven) {
  EXPECT_EQ(percentOfSeats(1, 8), 12);  // 12.5
  EXPECT_EQ(percentOfSeats(3, 8), 38);  // 37.5
  EXPECT_EQ(percentOfSeats(170, 200), 85);
  EXPECT_EQ(percentOfSeats(-10, 200), -5);
}

// Outer blanks are trimmed before centring, so both spellings of SEVENCH give the same result.
// Seven letters leave 13 blanks, and the odd one goes to the right: 6 before, 7 after. A text of
// 20 or more characters comes back uncut.
TEST(TitleHeader, CentresTitleAndRatingInTwentyColumns) {
  EXPECT_EQ(centreIn20("SEVENCH"), "      SEVENCH       ");
  EXPECT_EQ(centreIn20("  SEVENCH "), "      SEVENCH       ");
  EXPECT_EQ(centreIn20("TWENTY CHARACTERS OK"), "TWENTY CHARACTERS OK");
  EXPECT_EQ(centreIn20("A TITLE LONGER THAN TWENTY"), "A TITLE LONGER THAN TWENTY");

  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.featureTitle = "SEVENCH";
  // Lower case and a trailing blank, to show that the rating is trimmed and put in upper case.
  // "Rated: PG-13" has 12 characters, which leaves 4 blanks on each side and puts the "R" in
  // column 35.
  ctx.state.featureRating = "pg-13 ";
  drawTitleHeader(ctx);
  EXPECT_EQ(con.text(3, 31, 20), "      SEVENCH       ");
  EXPECT_EQ(con.cell(3, 37).fg, kYellow);
  EXPECT_EQ(con.text(4, 31, 20), "    Rated: PG-13    ");
  EXPECT_EQ(con.cell(4, 35).fg, kBrightWhite);

  // This rating is shown without the "Rated: " prefix. It is drawn over the longer line from
  // before, so the blanks of the centred text have to cover its ends.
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
  // The label fills columns 53 to 66 and the number starts at 67. The last character is the box's
  // right edge in column 78, which must survive the number being drawn beside it.
  EXPECT_EQ(con.text(14, 53, 26), "  AUDITORIUM #9          \xB3");
  EXPECT_EQ(con.cell(14, 67).fg, kBrightWhite);
  EXPECT_EQ(con.cell(14, 67).bg, kBrown);

  ctx.state.showings[0].auditorium = 12;
  drawRegisterPanel(ctx);
  EXPECT_EQ(con.text(14, 67, 2), "12");
}

// Draws the panel first without an open multi-feature sale and then with one. The box closes on
// row 20 in the first state and on row 21 in the second.
TEST(RegisterPanel, LastSaleBoxFollowsTheMultiSaleRecord) {
  TerminalSite site;
  site.standard(kToday);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  drawRegisterPanel(ctx);
  // The cast is needed because char may be signed, in which case 192 would be read back as a
  // negative number and never match.
  EXPECT_EQ(static_cast<unsigned char>(con.text(20, 52, 1)[0]), 192);
  EXPECT_EQ(con.text(21, 52, 27), std::string(27, ' '));

  // Position 29 holds the flag for an open multi-feature sale and position 30 its running total,
  // here 12.50.
  site.int16("station1.dat", 29, 1);
  site.single("station1.dat", 30, 12.5f);
  drawRegisterPanel(ctx);
  // drawLastSale draws from the context, so the record has to be read into it first. The assertion
  // stops the test there if the read fails, as the amounts below would mean nothing.
  ASSERT_TRUE(readLastSaleInto(ctx).isOk());
  drawLastSale(ctx);
  EXPECT_EQ(static_cast<unsigned char>(con.text(21, 52, 1)[0]), 192);
  EXPECT_EQ(con.text(20, 53, 12), " MULTI SALE:");
  EXPECT_EQ(con.text(20, 67, 10), "$    12.50");
  // The box grows by row 20 and closes on row 21.
  expectDrawn(con, {{20, 52, cp437(179), G, B},
                    {20, 53, " MULTI SALE:", W, B},
                    {20, 65, "  ", G, B},
                    {20, 67, "$    12.50", W, B},
                    {20, 77, " ", G, B},
                    {20, 78, cp437(179), G, B},
                    {21, 52, cp437(192) + cp437(196, 25) + cp437(217), G, B}});
}

TEST(RegisterPanel, StaticFrameTextsAndColours) {
  TerminalSite site;
  site.standard(kToday);
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  drawRegisterPanel(ctx);
  // One corner, 25 line characters and the other corner make 27 columns, 52 to 78, which leaves
  // columns 53 to 77 for text.
  const std::string top = cp437(218) + cp437(196, 25) + cp437(191);
  const std::string bottom = cp437(192) + cp437(196, 25) + cp437(217);
  const std::string v = cp437(179);
  // An entry holds row, column, text, foreground and background. A line is split into several
  // entries where its colour changes, as in "[", "F7", "] = REFUNDS   ", with the key name in
  // bright white.
  expectDrawn(con, {
                       {3, 3, "TICKETS SOLD:", G, B},
                       {3, 58, "SEATS REMAINING:", G, B},
                       {5, 1, cp437(196, 80), G, B},
                       {7, 1, cp437(196, 80), G, B},
                       {8, 3, "HOT", G, B},
                       {8, 10, "TICKET", G, B},
                       {8, 21, "TICKET", G, B},
                       {8, 31, "NUMBER", G, B},
                       {8, 43, "SALE", G, B},
                       {9, 3, "KEY", G, B},
                       {9, 9, "CATEGORY", G, B},
                       {9, 21, "PRICE", G, B},
                       {9, 31, " SOLD ", G, B},
                       {9, 42, "AMOUNT", G, B},
                       {10, 3, cp437(196, 45), G, B},
                       {11, 3, "[", G, B},
                       {11, 6, "]", G, B},
                       {16, 3, "[", G, B},
                       {16, 6, "]", G, B},
                       // Cash register box.
                       {8, 52, top, G, B},
                       {9, 52, v, G, B},
                       {9, 78, v, G, B},
                       {10, 52, v, G, B},
                       {10, 78, v, G, B},
                       {11, 52, v, G, B},
                       {11, 78, v, G, B},
                       {9, 53, "      CASH REGISTER      ", kBlack, kLightGrey},
                       {11, 53, " TOTAL SALE:", W, B},
                       {11, 67, "$     0.00", W, B},
                       {12, 52, bottom, G, B},
                       // Auditorium box.
                       {13, 52, top, G, Br},
                       {14, 52, v, G, Br},
                       {14, 78, v, G, Br},
                       {14, 53, "  AUDITORIUM #", W, Br},
                       {15, 52, cp437(195) + cp437(196, 25) + cp437(180), G, Br},
                       {16, 52, v, G, Br},
                       {16, 78, v, G, Br},
                       {17, 52, bottom, G, Br},
                       // Last-sale box, closed on row 20 while no multi-feature sale is open.
                       {18, 52, top, G, B},
                       {19, 52, v, G, B},
                       {19, 78, v, G, B},
                       {19, 53, "  LAST SALE:", W, B},
                       {20, 52, bottom, G, B},
                       // Key legend.
                       {22, 3, "[", G, B},
                       {22, 4, "F7", W, B},
                       {22, 6, "] = REFUNDS   ", G, B},
                       {22, 22, "[", G, B},
                       {22, 23, "F9", W, B},
                       {22, 25, "] = FEATURE      ", G, B},
                       {23, 3, "[", G, B},
                       {23, 4, "F8", W, B},
                       {23, 6, "] = EXIT     ", G, B},
                       {23, 21, "[", G, B},
                       {23, 22, "F10", W, B},
                       {23, 25, "] = SHOWTIME    ", G, B},
                   });
}

// No site is needed, since the block is drawn from ctx.state alone. The options are shown as they
// are stored, so the lower-case "y" stays lower case, while the drawer mode is turned into words.
TEST(PrinterBlock, LabelsAndValues) {
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.printer.name = "EPSON TM-T85";
  ctx.state.printer.drawerPulse = "Y";
  ctx.state.theatre.stubOption = "Y";
  ctx.state.theatre.screenNumberOption = "N";
  ctx.state.theatre.taxOption = "y";
  ctx.state.theatre.timeSoldOption = "N";
  drawPrinterBlock(ctx);
  expectDrawn(con, {
                       {22, 42, "Printer Driver:", G, B},
                       {22, 59, "EPSON TM-T85", Y, B},
                       {23, 42, "Cash Drawer Pulse:", G, B},
                       {23, 62, "Printer Driven", Y, B},
                       {18, 3, "TICKET PRINTING OPTIONS SELECTED:", G, B},
                       {19, 3, "Stub Tickets  : ", G, B},
                       {19, 19, "Y", Y, B},
                       {20, 3, "Screen Number : ", G, B},
                       {20, 19, "N", Y, B},
                       {19, 25, "Print Amusement Tax: ", G, B},
                       {19, 46, "y", Y, B},
                       {20, 25, "Print Time Sold    : ", G, B},
                       {20, 46, "N", Y, B},
                       {21, 3, cp437(196, 76), G, B},
                       {17, 3, cp437(196, 45), G, B},
                   });

  // The drawer mode names its pulse in upper case only.
  const std::pair<const char*, const char*> pulses[] = {{"N", "No Pulse Sent "},
                                                        {"S", "Serial Drawer "},
                                                        {"s", "              "},
                                                        {"", "              "}};
  // Each mode gets a new console, so text from the mode before cannot stand in for this one's. An
  // unknown or empty mode must give 14 blanks, the width of the longest name.
  for (auto [mode, shown] : pulses) {
    MemConsole c(kToday);
    TerminalContext cx(c, buildTraits(TerminalBuild::Receipt), {});
    cx.state.printer.drawerPulse = mode;
    drawPrinterBlock(cx);
    EXPECT_EQ(c.text(23, 62, 14), shown) << "mode " << mode;
  }
}

// The keys and colours follow the showing alone: the same whether the six were switched off
// first (start-up, F10) or left lit by another showing (a cancel reads the showing again).
TEST(CategoryKeys, KeyNamesAndPricesInTheCategoryColour) {
  for (const bool leftLit : {false, true}) {
    SCOPED_TRACE(leftLit ? "all six left lit" : "all six off first");
    TerminalSite site;
    site.standard(kToday);
    MemConsole con(kToday);
    TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
    ctx.state.currentShowing = 1;
    // The mix covers both cases of both letters and a zero byte. "Y" and "y" put a category on
    // sale; anything else here leaves it off, whatever its price.
    ctx.state.showings[0].categoryOnSale = {'Y', 'y', 'N', 'n', '\0', 'N'};
    ctx.state.theatre.categoryName = {"ADULT", "CHILD", "SENIOR", "MATINEE", "STUDENT", "GROUP"};
    ctx.state.theatre.categoryPrice = {6.5f, 4.0f, 3.0f, 0.0f, 0.0f, 12.25f};
    // Sets flags and keys to the same earlier state, all on or all off. The expected result below
    // is identical for both, so enableCategoryKeys has to switch keys off as well as on.
    ctx.state.categoryDisabled.fill(!leftLit);
    for (int c = 1; c <= 6; ++c) setKey(ctx, static_cast<KeySlot>(c), leftLit);
    enableCategoryKeys(ctx);
    drawPrices(ctx);
    expectDrawn(con, {
                         {11, 4, "F1", W, B},
                         {11, 9, "ADULT", W, B},
                         {11, 21, "$ 6.50", W, B},
                         {12, 4, "F2", W, B},
                         {12, 9, "CHILD", W, B},
                         {12, 21, "$ 4.00", W, B},
                         {13, 4, "F3", kDarkGrey, B},
                         {13, 9, "SENIOR", kDarkGrey, B},
                         {13, 21, "$ 3.00", kDarkGrey, B},
                         {16, 4, "F6", kDarkGrey, B},
                         {16, 9, "GROUP", kDarkGrey, B},
                         {16, 21, "$12.25", kDarkGrey, B},
                     });
    EXPECT_TRUE(keyOn(ctx, KeySlot::F2));
    for (KeySlot k : {KeySlot::F3, KeySlot::F4, KeySlot::F5, KeySlot::F6})
      EXPECT_FALSE(keyOn(ctx, k));
    // The flags count from 0 and mean the opposite of a lit key: entry 1 is false because F2 is
    // on.
    EXPECT_EQ(ctx.state.categoryDisabled,
              (std::array<bool, 6>{false, false, true, true, true, true}));
  }
}

TEST(SalePrompt, CancelLegendAndPrintPromptOverTheAuditoriumBox) {
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  // Starts away from zero so that the reset checked below can be seen.
  ctx.state.idleCounter = 20;
  showSalePrompt(ctx);
  expectDrawn(con, {
                       {18, 3, std::string(47, ' '), G, B},
                       {19, 3, std::string(47, ' '), G, B},
                       {20, 3, std::string(47, ' '), G, B},
                       {22, 3, "[", G, B},
                       {22, 4, "F7", W, B},
                       {22, 6, "] = CANCEL     ", G, B},
                       {14, 53, " ", W, Br, kBlinking},
                       {14, 54, "SPACEBAR", W, kBlack, kBlinking},
                       {14, 62, " = PRINT TICKET", W, Br},
                       {16, 53, std::string(7, ' '), W, Br},
                       {16, 60, "F7", W, kBlack},
                       {16, 62, " = CANCEL       ", W, Br},
                   });
  EXPECT_EQ(ctx.state.sale, SaleState::Entering);
  // The prompt lies on rows 14 and 16, where the seat percentage and the bar are drawn, so the
  // seat display must be marked as suspended while a sale is being entered.
  EXPECT_TRUE(ctx.state.seatDisplaySuspended);
  EXPECT_EQ(ctx.state.idleCounter, 0);
  EXPECT_TRUE(keyOn(ctx, KeySlot::F7));
}

// The banner fills columns 53 to 77 on three rows. Its frame runs from 55 to 75 and does not
// blink, while the word and the blanks beside the frame do. The side pieces 180 and 195 face
// outwards, joining the short lines on either side.
TEST(PrintingBanner, FramedBlinkingWordOverTheAuditoriumBox) {
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  showPrintingBanner(ctx);
  const std::string blanks2(2, ' ');
  expectDrawn(con,
              {
                  {14, 53, blanks2, W, Br, kBlinking},
                  {14, 55, cp437(218) + cp437(196, 19) + cp437(191), G, Br},
                  {14, 76, blanks2, W, Br, kBlinking},
                  {15, 53, cp437(196, 2), G, Br},
                  {15, 55, cp437(180), G, Br},
                  {15, 56, cp437(178, 2) + "   PRINTING    " + cp437(178, 2), W, kBlack, kBlinking},
                  {15, 75, cp437(195), G, Br},
                  {15, 76, cp437(196, 2), G, Br},
                  {16, 53, blanks2, W, Br, kBlinking},
                  {16, 55, cp437(192) + cp437(196, 19) + cp437(217), G, Br},
                  {16, 76, blanks2, W, Br, kBlinking},
              });
}

TEST(SaleLines, AmountsAndTotalFromCountsAndPrices) {
  MemConsole con(kToday);
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  ctx.state.theatre.categoryPrice = {6.50f, 5.00f, 4.00f, 0, 0, 0};
  ctx.state.categoryDisabled = {false, false, false, true, true, true};
  // Two tickets at 6.50 and one at 4.00 give 13.00 and 4.00, in total 17.00. Category n is drawn
  // on row 10 + n, so the third one appears on row 13.
  ctx.state.ticketCount = {2, 0, 1, 0, 0, 0};
  drawSaleLines(ctx);
  EXPECT_EQ(con.text(11, 31, 4), "   2");
  EXPECT_EQ(con.text(11, 39, 9), "$   13.00");
  EXPECT_EQ(con.text(13, 39, 9), "$    4.00");
  EXPECT_EQ(con.text(11, 67, 10), "$    17.00");
  // Row 14 belongs to the fourth category, which is disabled above and therefore grey; row 11
  // belongs to the first, which is on sale.
  EXPECT_EQ(con.cell(14, 31).fg, kDarkGrey);
  EXPECT_EQ(con.cell(11, 31).fg, kBrightWhite);
  // The total is kept in the state as well as drawn, so later steps can use the sum without
  // reading the screen.
  EXPECT_FLOAT_EQ(ctx.state.saleTotal, 17.0f);
}

}  // namespace
}  // namespace box
