/*
 * Paints the refund screen and its messages at fixed rows and columns. drawRefundScreen clears the
 * screen, lays out the labels and ends by calling drawRefundCounts, which can also run alone to
 * refresh the numbers over an existing layout. The helpers set position and colour before they
 * print, and most drawing goes through them. showRefundFault overwrites rows 23 and 24 and blocks
 * until a key is read, without restoring what was there.
 */
#include "refund/refundscreen.h"

#include "datafiles/mask.h"
#include "datafiles/station.h"
#include "platform/text.h"

namespace box {

namespace {

constexpr std::uint8_t kDoubleLine = 0xCD;
constexpr std::uint8_t kSingleLine = 0xC4;

void put(Screen& s, int row, int col, int fg, int bg, std::string_view text) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(text);
}

void line(Screen& s, int row, int col, int fg, int bg, std::uint8_t ch, int count) {
  s.locate(row, col);
  s.color(fg, bg);
  s.print(ch, count);
}

std::string count4(int value) { return formatMask("####", static_cast<float>(value)); }

}  // namespace

void drawRefundScreen(Screen& s, const RefundRun& run) {
  s.color(kBrightWhite, kCyan);
  s.clsAll();

  line(s, 1, 1, kBrightWhite, kBlue, ' ', 80);
  put(s, 1, 12, kBrightWhite, kBlue, "Quorvane Cinema Varnoquil");
  put(s, 1, 50, kBrightWhite, kBlue, "Terminal #" + std::to_string(stationNumber()) + " Refunds");

  line(s, 3, 5, kBlack, kCyan, kDoubleLine, 72);
  // The label is 9 characters wide, so the title field starts right after it at column 19.
  put(s, 4, 10, kBrightWhite, kCyan, "FEATURE: ");
  put(s, 4, 19, kBrightWhite, kBlack, run.title);
  put(s, 4, 55, kBrightWhite, kCyan, "SEATS SOLD:");
  put(s, 6, 9, kBrightWhite, kCyan, "SHOWTIME:");
  put(s, 6, 19, kBrightWhite, kBlack, run.showTime[static_cast<std::size_t>(run.show - 1)]);
  put(s, 6, 50, kBrightWhite, kCyan, "SEATS REMAINING:");
  line(s, 7, 5, kBlack, kCyan, kDoubleLine, 72);

  put(s, 9, 9, kYellow, kCyan, "TICKET CATEGORY   SOLD");
  put(s, 9, 39, kYellow, kCyan, "ENTER REFUNDS (          )");
  // Fills the ten blanks between the brackets just printed: the opening bracket falls in column
  // 53, this text takes 54 to 63, and the closing bracket stays in 64.
  put(s, 9, 54, kBrightWhite, kCyan, "Choose 1-6");
  line(s, 10, 9, kYellow, kCyan, kSingleLine, 15);
  line(s, 10, 27, kYellow, kCyan, kSingleLine, 4);
  line(s, 10, 39, kYellow, kCyan, kSingleLine, 26);

  for (int c = 1; c <= kCategories; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    const int row = categoryRow(c);
    put(s, row, 8, kLightCyan, kCyan, run.categoryName[i] + "  ");
    s.color(kBrightWhite, kCyan);
    // Prints from where the name and its two blanks left the cursor, so the price column depends
    // on the width of the category name.
    s.print(formatMask("$##.## ", run.categoryPrice[i]));
    put(s, row, 39, kBrightWhite, kCyan, std::string(1, static_cast<char>('0' + c)));
    put(s, row, 40, kBlack, kCyan, ")");
    put(s, row, 42, kBrightWhite, kBlack, count4(0));
  }

  put(s, 23, 53, kBlack, kCyan, "[F10] to Exit");
  // Printed over the same letters of the line above to brighten the key name, so the order of the
  // two calls matters.
  put(s, 23, 54, kBrightWhite, kCyan, "F10");

  drawRefundCounts(s, run);
}

void drawRefundCounts(Screen& s, const RefundRun& run) {
  for (int c = 1; c <= kCategories; ++c) {
    put(s, categoryRow(c), 27, kBrightWhite, kBlack,
        count4(run.soldInCategory[static_cast<std::size_t>(c - 1)]));
  }
  put(s, 4, 67, kBrightWhite, kBlack,
      count4(run.seatsSold[static_cast<std::size_t>(run.show - 1)]));
  put(s, 6, 67, kBrightWhite, kBlack, count4(run.seatsRemaining));
}

void drawChoicePrompt(Screen& s) {
  put(s, 23, 39, kBrightWhite, kCyan, "Choice >");
  put(s, 23, 48, kBrightWhite, kBlack, " ");
  s.locate(23, 48);
}

void placeFieldCursor(Screen& s, const RefundRun& run) {
  if (run.field == RefundField::Choice) {
    s.locate(23, 48);
  } else {
    s.locate(categoryRow(run.category), 42);
  }
  s.color(kBrightWhite, kBlack);
}

void showRefundFault(Console& console, std::string_view what, std::string_view reason) {
  Screen& s = console.screen();
  line(s, 23, 1, kBrightWhite, kRed, ' ', 80);
  line(s, 24, 1, kBrightWhite, kRed, ' ', 80);
  // Columns 2-79 of row 23, then row 24 up to the key it waits for.
  constexpr std::string_view kKey = "PRESS ANY KEY";
  // 80 - 13 - 1 = 66, so the key text fills columns 66 to 78.
  constexpr std::size_t kKeyColumn = 80 - kKey.size() - 1;
  const std::vector<std::string> first =
      wrapText(std::string(what) + ": " + std::string(reason), 78);
  // The overflow is joined again because row 24 is narrower than the 78 columns it was first
  // wrapped to.
  std::string rest;
  for (std::size_t i = 1; i < first.size(); ++i) rest += (rest.empty() ? "" : " ") + first[i];
  // 66 - 3 = 63 characters from column 2 end at column 64, which leaves a blank before the key
  // text.
  std::vector<std::string> second = wrapText(rest, kKeyColumn - 3);
  // Text that needs yet another row is cut to at most 60 characters, so that the three dots still
  // fit in the 63.
  if (second.size() > 1) second[0] = second[0].substr(0, kKeyColumn - 6) + "...";
  put(s, 23, 2, kBrightWhite, kRed, first.empty() ? std::string() : first[0]);
  if (!second.empty()) put(s, 24, 2, kBrightWhite, kRed, second[0]);
  put(s, 24, static_cast<int>(kKeyColumn), kBrightWhite, kRed, kKey);
  s.showCursor(false);
  (void)console.readKey();
}

}  // namespace box
