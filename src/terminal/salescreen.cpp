// The sale screen: title, register panel, last sale, printer block, seats, categories, the
// sale being entered, and the prompts of a sale.
#include <cmath>

#include "datafiles/mask.h"
#include "platform/dosname.h"
#include "platform/text.h"
#include "terminal/parts.h"
#include "terminal/termdata.h"
#include "terminal/terminal.h"
#include "terminal/termtext.h"

namespace box {

using namespace term;

std::string centreIn20(std::string_view text) {
  std::string_view t = trimBlanks(text);
  // This return also keeps the subtraction below from wrapping, since both sizes are unsigned.
  if (t.size() >= 20) return std::string(t);
  // A 5-character text leaves 15 blanks: 7 go in front and 8 behind.
  std::size_t p = 20 - t.size();
  return std::string(p / 2, ' ') + std::string(t) + std::string(p - p / 2, ' ');
}

// The quotient is taken in float and rounded once at the end: 1 of 8 seats is 12.5 and gives 12, 3
// of 8 is 37.5 and gives 38.
std::int16_t percentOfSeats(std::int16_t sold, std::int16_t capacity) {
  if (capacity <= 0) return 100;
  float p = static_cast<float>(sold) / static_cast<float>(capacity) * 100.0f;
  float r = std::nearbyint(p);  // the default rounding sends a half to the even neighbour
  // The limits are applied before the cast, because converting a float outside the 16-bit range is
  // undefined; 32767 sold of a capacity of 1 would come to 3276700 and is held at 32767.
  if (r > 32767.0f) return 32767;
  if (r < -32768.0f) return -32768;
  return static_cast<std::int16_t>(r);
}

int seatBarBlocks(int percentSold) {
  struct Band {
    int upTo;
    int blocks;
  };
  // Each band holds the highest percentage it covers, and the first match wins, so the entries
  // must stay in ascending order. 50 gives 9 blocks and 51 gives 8; 100 passes every band and
  // falls through to 0. The largest count, 19, is the width of the bar in drawSeatDisplay.
  static constexpr Band kBands[] = {
      {5, 19}, {10, 17}, {15, 16}, {20, 15}, {25, 14}, {30, 13}, {35, 12}, {40, 11}, {45, 10},
      {50, 9}, {55, 8},  {60, 7},  {66, 6},  {72, 5},  {76, 4},  {84, 3},  {90, 2},  {99, 1},
  };
  if (percentSold < 0) return 0;
  for (const Band& b : kBands)
    if (percentSold <= b.upTo) return b.blocks;
  return 0;
}

// The colour limits are separate from the block bands: 74 is still green, 75 and 85 are yellow, 86
// is red.
int seatBarColour(int percentSold) {
  if (percentSold < 75) return kLightGreen;
  if (percentSold <= 85) return kYellow;
  return kLightRed;
}

namespace {

// `rest` brings the closing bracket with it and starts right behind the key, so a longer key name
// pushes it to the right. That is why F10 is placed one column before F9: from columns 21 and 22
// both legends continue at column 25.
void keyLegend(Screen& s, int row, int col, std::string_view key, std::string_view rest) {
  put(s, row, col, kLightGrey, kBlue, "[");
  put(s, row, col + 1, kBrightWhite, kBlue, key);
  put(s, row, col + 1 + static_cast<int>(key.size()), kLightGrey, kBlue, rest);
}

// A figure at its field, then blanks in the colours around it up to `width` columns, the most
// a 16-bit figure takes there (a value too wide for its mask runs on with "%"): a shorter
// figure leaves nothing of the one before.
void putFigure(Screen& s, int row, int col, int fg, int bg, const std::string& text, int width,
               int aroundFg, int aroundBg) {
  put(s, row, col, fg, bg, text);
  // The size is made signed before the comparison, so a text wider than `width` gives a negative
  // rest and no filling rather than a huge count.
  const int rest = width - static_cast<int>(text.size());
  if (rest > 0)
    putChars(s, row, col + static_cast<int>(text.size()), aroundFg, aroundBg, ' ', rest);
}

// `c` counts from 1, the array from 0. The flags are set by enableCategoryKeys, so that has to run
// for the current showing before prices or sale lines are drawn in the right colour.
int categoryColour(const TerminalState& st, int c) {
  return st.categoryDisabled[static_cast<std::size_t>(c - 1)] ? kDarkGrey : kBrightWhite;
}

}  // namespace

void drawTitleHeader(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  const TerminalState& st = ctx.state;
  put(s, 3, 31, kYellow, kBlue, centreIn20(st.featureTitle));
  std::string rating = upperAscii(trimBlanksRight(st.featureRating));
  // The rating was put in upper case first, so "Not Rated" in any case is shown without the
  // prefix. "pg" becomes "Rated: PG", 9 characters, centred with 5 blanks in front and 6 behind;
  // the full 20 columns overwrite a longer text from before.
  std::string text = rating == "NOT RATED" ? rating : "Rated: " + rating;
  put(s, 4, 31, kBrightWhite, kBlue, centreIn20(text));
}

void drawLastSale(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  const TerminalState& st = ctx.state;
  put(s, 19, 67, kBrightWhite, kBlue, formatMask("$######.##", st.lastSale));
  // Row 20 belongs to the subtotal only while a multi sale is open; otherwise the bottom edge of
  // the last-sale box lies there.
  if (st.multiSaleOpen) drawMultiSaleLine(ctx);
}

void drawMultiSaleLine(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  put(s, 20, 53, kBrightWhite, kBlue, " MULTI SALE:");
  put(s, 20, 67, kBrightWhite, kBlue, formatMask("$######.##", ctx.state.multiSubtotal));
}

// Draws the fixed frame of the register with a zero total; seats, categories, prices and the last
// sale's amount are put in by the other draw functions, which must come after it. Every box on the
// right spans columns 52 to 78: two edges around 25 columns of content.
void drawRegisterPanel(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  constexpr int G = kLightGrey, B = kBlue, W = kBrightWhite, Br = kBrown;

  put(s, 3, 3, G, B, "TICKETS SOLD:");
  put(s, 3, 58, G, B, "SEATS REMAINING:");
  putChars(s, 5, 1, G, B, kHLine, 80);
  putChars(s, 7, 1, G, B, kHLine, 80);
  put(s, 8, 3, G, B, "HOT");
  put(s, 8, 10, G, B, "TICKET");
  put(s, 8, 21, G, B, "TICKET");
  put(s, 8, 31, G, B, "NUMBER");
  put(s, 8, 43, G, B, "SALE");
  put(s, 9, 3, G, B, "KEY");
  put(s, 9, 9, G, B, "CATEGORY");
  put(s, 9, 21, G, B, "PRICE");
  put(s, 9, 31, G, B, " SOLD ");
  put(s, 9, 42, G, B, "AMOUNT");
  putChars(s, 10, 3, G, B, kHLine, 45);
  for (int r = 11; r <= 16; ++r) {
    put(s, r, 3, G, B, "[");
    put(s, r, 6, G, B, "]");
  }

  // Cash register box.
  put(s, 8, 52, G, B, boxLine(kTopLeft, 25, kTopRight));
  for (int r : {9, 10, 11}) {
    putChars(s, r, 52, G, B, kVLine, 1);
    putChars(s, r, 78, G, B, kVLine, 1);
  }
  put(s, 9, 53, kBlack, kLightGrey, "      CASH REGISTER      ");
  put(s, 11, 53, W, B, " TOTAL SALE:");
  put(s, 11, 67, W, B, formatMask("$ #####.##", 0.0f));
  put(s, 12, 52, G, B, boxLine(kBottomLeft, 25, kBottomRight));

  // Auditorium box.
  put(s, 13, 52, G, Br, boxLine(kTopLeft, 25, kTopRight));
  putChars(s, 14, 52, G, Br, kVLine, 1);
  putChars(s, 14, 78, G, Br, kVLine, 1);
  put(s, 14, 53, W, Br, "  AUDITORIUM #           ");
  int auditorium = 0;
  if (const Showing* sh = currentShowingOf(st)) auditorium = sh->auditorium;
  // Without a current showing the number is 0. The mask follows the number of digits, so 7 stands
  // directly at column 67 and 12 still fits.
  put(s, 14, 67, W, Br, formatMask(auditorium >= 10 ? "##" : "#", static_cast<float>(auditorium)));
  put(s, 15, 52, G, Br, boxLine(kLeftTee, 25, kRightTee));
  putChars(s, 16, 52, G, Br, kVLine, 1);
  putChars(s, 16, 78, G, Br, kVLine, 1);
  put(s, 17, 52, G, Br, boxLine(kBottomLeft, 25, kBottomRight));

  // Last-sale box; its bottom follows the multi-sale record as it is now.
  put(s, 18, 52, G, B, boxLine(kTopLeft, 25, kTopRight));
  putChars(s, 19, 52, G, B, kVLine, 1);
  putChars(s, 19, 78, G, B, kVLine, 1);
  put(s, 19, 53, W, B, "  LAST SALE:");
  (void)checkLibrary(ctx, readMultiSaleFlag(ctx));
  // An open multi sale makes the box one row taller: row 20 is blanked before its sides are drawn,
  // and the bottom moves to row 21. When none is open the bottom returns to row 20, and row 21 is
  // blanked to remove a lower edge left from before.
  if (st.multiSaleOpen) {
    putChars(s, 20, 52, G, B, ' ', 27);
    putChars(s, 20, 52, G, B, kVLine, 1);
    putChars(s, 20, 78, G, B, kVLine, 1);
    put(s, 21, 52, G, B, boxLine(kBottomLeft, 25, kBottomRight));
  } else {
    put(s, 20, 52, G, B, boxLine(kBottomLeft, 25, kBottomRight));
    putChars(s, 21, 52, G, B, ' ', 27);
  }

  // This is the F7 legend for a terminal with no sale entered; showSalePrompt writes CANCEL over
  // it.
  keyLegend(s, 22, 3, "F7", "] = REFUNDS   ");
  keyLegend(s, 22, 22, "F9", "] = FEATURE      ");
  keyLegend(s, 23, 3, "F8", "] = EXIT     ");
  keyLegend(s, 23, 21, "F10", "] = SHOWTIME    ");
}

void drawPrinterBlock(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  const TerminalState& st = ctx.state;
  constexpr int G = kLightGrey, B = kBlue, Y = kYellow;
  put(s, 22, 42, G, B, "Printer Driver:");
  put(s, 22, 59, Y, B, st.printer.name);
  put(s, 23, 42, G, B, "Cash Drawer Pulse:");
  // Stays empty for a setting other than "Y", "N" or "S", and then no pulse text appears.
  std::string_view pulse;
  if (st.printer.drawerPulse == "Y")
    pulse = "Printer Driven";
  else if (st.printer.drawerPulse == "N")
    pulse = "No Pulse Sent";
  else if (st.printer.drawerPulse == "S")
    pulse = "Serial Drawer";
  put(s, 23, 62, Y, B, pulse);
  put(s, 18, 3, G, B, "TICKET PRINTING OPTIONS SELECTED:");
  put(s, 19, 3, G, B, "Stub Tickets  : ");
  // Each setting is placed at the column where its label ended, so nothing else may be written
  // between the two calls.
  put(s, 19, s.col(), Y, B, st.theatre.stubOption);
  put(s, 20, 3, G, B, "Screen Number : ");
  put(s, 20, s.col(), Y, B, st.theatre.screenNumberOption);
  put(s, 19, 25, G, B, "Print Amusement Tax: ");
  put(s, 19, s.col(), Y, B, st.theatre.taxOption);
  put(s, 20, 25, G, B, "Print Time Sold    : ");
  put(s, 20, s.col(), Y, B, st.theatre.timeSoldOption);
  putChars(s, 21, 3, G, B, kHLine, 76);
  putChars(s, 17, 3, G, B, kHLine, 45);
}

void drawSeatDisplay(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  // A failed read leaves the figures of the last one on the screen.
  if (!refreshSeats(ctx)) return;

  // Seats remaining may run to the end of the row, seats sold to "%-32768"; the percentage
  // stays inside the auditorium box.
  putFigure(s, 3, 75, kBlack, kLightGrey, formatMask("####", static_cast<float>(st.seatsRemaining)),
            6, kLightGrey, kBlue);
  putFigure(s, 3, 17, kBlack, kLightGrey, formatMask("####", static_cast<float>(st.seatsSold)), 7,
            kLightGrey, kBlue);
  put(s, 16, 53, kBrightWhite, kBrown, "SEATS:                   ");
  // The whole bar is first laid in dark grey, then the free part is coloured over it from the
  // left, so a shrinking bar leaves no old blocks. At 50 percent that is 9 green blocks and 10
  // grey ones.
  putChars(s, 16, 59, kDarkGrey, kBlack, kShade, 19);
  int blocks = seatBarBlocks(st.percentSold);
  if (blocks > 0) putChars(s, 16, 59, seatBarColour(st.percentSold), kBlack, kShade, blocks);
  putFigure(s, 14, 73, kYellow, kBrown,
            formatMask(st.percentSold < 100 ? "##%" : "###%", static_cast<float>(st.percentSold)),
            5, kYellow, kBrown);

  // The messages share one 13-column field and are equally long, so one fully replaces the other.
  // Between 75 and 84 percent, with seats left, nothing is written and a message already there
  // stays; below 75 the field is blanked. The tone sounds at each redraw while no seats remain.
  if (st.percentSold > 84 && st.seatsRemaining > 0)
    put(s, 4, 66, kBrightWhite + kBlink, kBlue, "SEAT WARNING!");
  if (st.seatsRemaining <= 0) {
    ctx.console.tone(1000, 5);
    put(s, 4, 66, kBrightWhite + kBlink, kBlue, "    SOLD OUT!");
  }
  if (st.percentSold < 75) put(s, 4, 66, kBlue, kBlue, std::string(13, ' '));
}

void enableCategoryKeys(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  // Each key is set from the showing just read, on or off, whatever an earlier showing of
  // this run left: a cancel comes back here without the keys switched off first.
  const Showing* sh = currentShowingOf(st);
  for (int c = 1; c <= kCategories; ++c) {
    // Without a current showing every category is off; the null test comes first so that the
    // showing is not read then.
    const bool onSale =
        sh != nullptr && categoryAvailable(sh->categoryOnSale[static_cast<std::size_t>(c - 1)]);
    setKey(ctx, static_cast<KeySlot>(c), onSale);
    st.categoryDisabled[static_cast<std::size_t>(c - 1)] = !onSale;
  }
  for (int c = 1; c <= kCategories; ++c) {
    int fg = categoryColour(st, c);
    put(s, 10 + c, 4, fg, kBlue, "F" + std::to_string(c));
    put(s, 10 + c, 9, fg, kBlue, st.theatre.categoryName[static_cast<std::size_t>(c - 1)]);
  }
}

void drawPrices(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  const TerminalState& st = ctx.state;
  for (int c = 1; c <= kCategories; ++c)
    put(s, 10 + c, 21, categoryColour(st, c), kBlue,
        formatMask("$##.##", st.theatre.categoryPrice[static_cast<std::size_t>(c - 1)]));
}

void drawSaleLines(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  float total = 0.0f;
  for (int c = 1; c <= kCategories; ++c) {
    auto i = static_cast<std::size_t>(c - 1);
    int fg = categoryColour(st, c);
    float amount = static_cast<float>(st.ticketCount[i]) * st.theatre.categoryPrice[i];
    total += amount;
    put(s, 10 + c, 31, fg, kBlue, formatMask("####", static_cast<float>(st.ticketCount[i])));
    put(s, 10 + c, 39, fg, kBlue, formatMask("$#####.##", amount));
  }
  st.saleTotal = total;
  put(s, 11, 67, kBrightWhite, kBlue, formatMask("$ #####.##", total));
}

// Switches the screen from waiting to a sale in progress. It clears the area where
// drawPrinterBlock shows the ticket options, so that block has to be drawn again once the sale is
// over.
void showSalePrompt(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  TerminalState& st = ctx.state;
  for (int r = 18; r <= 20; ++r) putChars(s, r, 3, kLightGrey, kBlue, ' ', 47);
  // With this state saleKeyAction turns F7 from refunds into cancel; the key is switched on and
  // its legend changed along with it.
  st.sale = SaleState::Entering;
  setKey(ctx, KeySlot::F7, true);
  keyLegend(s, 22, 3, "F7", "] = CANCEL     ");
  // The prompt takes rows 14 and 16, where drawSeatDisplay puts the auditorium percentage and the
  // seat bar.
  st.seatDisplaySuspended = true;
  st.idleCounter = 0;
  const int blinkWhite = kBrightWhite + kBlink;
  putChars(s, 14, 53, blinkWhite, kBrown, ' ', 9);
  put(s, 14, 62, kBrightWhite, kBrown, " = PRINT TICKET");
  putChars(s, 16, 53, kBrightWhite, kBrown, ' ', 9);
  put(s, 16, 62, kBrightWhite, kBrown, " = CANCEL       ");
  // The key names go on last, over the blanks laid above. Both end at column 61, directly before
  // the " = " of their descriptions.
  put(s, 14, 54, blinkWhite, kBlack, "SPACEBAR");
  put(s, 16, 60, kBrightWhite, kBlack, "F7");
}

// Covers the inside of the auditorium box, columns 53 to 77, with a smaller box at columns 55 to
// 75. showPrinterFault writes on the same three rows, so a fault prompt replaces the banner.
void showPrintingBanner(TerminalContext& ctx) {
  Screen& s = ctx.screen();
  const int blinkWhite = kBrightWhite + kBlink;
  // The rule is laid across the full row first; the tees and blanks below then cut the inner box
  // out of it.
  putChars(s, 15, 53, kLightGrey, kBrown, kHLine, 25);
  putChars(s, 14, 53, blinkWhite, kBrown, ' ', 25);
  putChars(s, 16, 53, blinkWhite, kBrown, ' ', 25);
  put(s, 15, 55, kLightGrey, kBrown,
      static_cast<char>(kRightTee) + std::string(19, ' ') + static_cast<char>(kLeftTee));
  put(s, 14, 55, kLightGrey, kBrown, boxLine(kTopLeft, 19, kTopRight));
  // Two shades, 15 characters of text and two shades fill the 19 columns between the tees exactly.
  put(s, 15, 56, blinkWhite, kBlack, repeat(kShade, 2) + "   PRINTING    " + repeat(kShade, 2));
  put(s, 16, 55, kLightGrey, kBrown, boxLine(kBottomLeft, 19, kBottomRight));
}

}  // namespace box
