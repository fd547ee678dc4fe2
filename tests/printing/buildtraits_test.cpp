// The build table, drawer pulses, and the small per-commit helpers.
#include <gtest/gtest.h>

#include <string>

#include "printing/buildtraits.h"

namespace box {
namespace {

TEST(BuildTraits, OneRowPerBuild) {
  const BuildTraits& r = buildTraits(TerminalBuild::Receipt);
  const BuildTraits& b = buildTraits(TerminalBuild::Boca);
  const BuildTraits& p = buildTraits(TerminalBuild::Pa2002);
  EXPECT_EQ(r.build, TerminalBuild::Receipt);
  EXPECT_EQ(b.build, TerminalBuild::Boca);
  EXPECT_EQ(p.build, TerminalBuild::Pa2002);

  EXPECT_EQ(r.programName, "vendr1");
  EXPECT_EQ(b.programName, "vendrb1");
  EXPECT_EQ(p.programName, "vendrp1");

  EXPECT_EQ(r.drawerPulse, DrawerPulseKind::ReceiptSequence);
  EXPECT_EQ(b.drawerPulse, DrawerPulseKind::FglText);
  EXPECT_EQ(p.drawerPulse, DrawerPulseKind::FglText);

  // Flags in the order: receipt, Boca, PA2002.
  struct Row {
    const char* aspect;
    // A pointer to member lets one loop read the same flag from all three builds' rows.
    bool BuildTraits::*flag;
    bool receipt, boca, pa;
  } rows[] = {
      {"printer items drive tickets", &BuildTraits::printerItemsDriveTickets, true, false, false},
      {"ESC @ after the last ticket", &BuildTraits::resetAfterLastTicket, true, false, false},
      {"options upper-cased per commit", &BuildTraits::upcaseOptionsPerCommit, false, true, true},
      {"exit password", &BuildTraits::asksExitPassword, true, false, false},
      {"refund password", &BuildTraits::asksRefundPassword, true, false, false},
      {"tender panel", &BuildTraits::tenderPanel, false, false, true},
      {"right-arrow toggle", &BuildTraits::rightArrowToggle, false, false, true},
  };
  for (const Row& row : rows) {
    // Member access binds tighter than .*, so this reads r.*(row.flag).
    EXPECT_EQ(r.*row.flag, row.receipt) << row.aspect;
    EXPECT_EQ(b.*row.flag, row.boca) << row.aspect;
    EXPECT_EQ(p.*row.flag, row.pa) << row.aspect;
  }

  EXPECT_EQ(r.stubTitle, StubTitleRule::Whole);
  EXPECT_EQ(b.stubTitle, StubTitleRule::FirstElevenPadded);
  EXPECT_EQ(p.stubTitle, StubTitleRule::Whole);

  // Compares function addresses: the table holds the ticket builder itself, so choosing a build
  // also chooses its layout.
  EXPECT_EQ(r.ticket, &receiptTicket);
  EXPECT_EQ(b.ticket, &bocaTicket);
  EXPECT_EQ(p.ticket, &pa2002Ticket);
}

TEST(DrawerPulse, PerBuildPrinterAndMode) {
  // The length is given because the third byte is zero. Without it the string would end there and
  // hold two bytes instead of five.
  const std::string escP("\x1b\x70\x00\x19\x7d", 5);
  const std::string idp = "\x1b\x07\r\n\x1c\r\n";
  // In the receipt build the printer name picks the sequence, and blanks after the name do not
  // matter. The other two builds send the same text for the names tried here. A mode of N or
  // blanks gives an empty string in any of them.
  struct Case {
    TerminalBuild build;
    const char* printer;
    const char* mode;
    std::string bytes;
  } cases[] = {
      {TerminalBuild::Receipt, "EPSON TM-T85", "Y", escP},
      {TerminalBuild::Receipt, "CITIZEN 231 THERMAL", "S", escP},
      {TerminalBuild::Receipt, "CITIZEN IDP3541  ", "Y", idp},
      {TerminalBuild::Receipt, "ANY OTHER", "n", escP},  // only "N" or blank suppress it
      {TerminalBuild::Receipt, "EPSON TM-T85", "N", ""},
      {TerminalBuild::Receipt, "EPSON TM-T85", "  ", ""},
      {TerminalBuild::Boca, "EPSON TM-T85", "Y", "1CH\r\n"},
      {TerminalBuild::Boca, "BOCA/FGL", "S", "1CH\r\n"},
      {TerminalBuild::Pa2002, "PA 2002", "y", "1CH\r\n"},
      {TerminalBuild::Pa2002, "PA 2002", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drawerPulse(buildTraits(c.build), c.printer, c.mode), c.bytes)
        << c.printer << '/' << c.mode;

  EXPECT_TRUE(drawerUtilityWanted("S"));
  EXPECT_TRUE(drawerUtilityWanted("s"));
  EXPECT_FALSE(drawerUtilityWanted("Y"));
  // The utility wants exactly one letter S, in either case. "S " fails that test, yet it still
  // asks for a pulse, since it is neither N nor blank.
  EXPECT_FALSE(drawerUtilityWanted("S "));
  EXPECT_TRUE(drawerPulseWanted("S "));
}

TEST(AfterLastTicket, EscPosResetOnlyInTheReceiptBuild) {
  const auto& receipt = buildTraits(TerminalBuild::Receipt);
  EXPECT_EQ(afterLastTicket(receipt, "EPSON TM-T85"), "\x1b\x40");
  EXPECT_EQ(afterLastTicket(receipt, "CITIZEN 231 THERMAL "), "\x1b\x40");
  EXPECT_EQ(afterLastTicket(receipt, "CITIZEN IDP3541"), "");
  // Trailing blanks on a printer name are ignored, as the row with "THERMAL " shows, but letter
  // case counts, so the lower-case name gets no reset.
  EXPECT_EQ(afterLastTicket(receipt, "citizen 231 thermal"), "");
  EXPECT_EQ(afterLastTicket(buildTraits(TerminalBuild::Boca), "EPSON TM-T85"), "");
  EXPECT_EQ(afterLastTicket(buildTraits(TerminalBuild::Pa2002), "EPSON TM-T85"), "");
}

TEST(AdvertLines, FirstThreeWholeLinesReplaceTheHeldOnes) {
  using Lines = std::array<std::string, 3>;
  // A line may end in CR LF, in LF or at the end of the file, and keeps its trailing blanks. An
  // empty line counts and clears its slot, while a slot the file does not reach keeps its old
  // text. The byte 0x1a ends the text: in "ONE, 0x1a, TWO" the second slot stays "old 2".
  struct Case {
    std::string file;
    Lines expected;
  } cases[] = {
      {"ONE  \r\nTWO, 2\r\nTHREE\r\nFOUR\r\n", {"ONE  ", "TWO, 2", "THREE"}},
      {"ONE\nTWO", {"ONE", "TWO", "old 3"}},
      {"ONE\r\n\r\nTHREE", {"ONE", "", "THREE"}},
      {"ONE\r\n\x1aTWO\r\n", {"ONE", "old 2", "old 3"}},
      {"", {"old 1", "old 2", "old 3"}},
  };
  for (const Case& c : cases) {
    // Made anew for each case, because applyAdvertLines changes the array in place.
    Lines held{"old 1", "old 2", "old 3"};
    applyAdvertLines(held, c.file);
    EXPECT_EQ(held, c.expected) << c.file;
  }
}

TEST(TicketHelpers, MonthsLineFeedsAndTimes) {
  EXPECT_EQ(monthAbbrev(1), "JAN");
  EXPECT_EQ(monthAbbrev(3), "MAR");
  EXPECT_EQ(monthAbbrev(12), "DEC");
  // Months run from 1 to 12, and a number outside them gives an empty string.
  EXPECT_EQ(monthAbbrev(0), "");
  EXPECT_EQ(monthAbbrev(13), "");
  // A count outside 1 to 9 becomes 5 and not the nearest bound: 10 gives 5, not 9.
  for (int n : {0, 10, -3}) EXPECT_EQ(clampLineFeeds(n), 5) << n;
  EXPECT_EQ(clampLineFeeds(1), 1);
  EXPECT_EQ(clampLineFeeds(9), 9);
  EXPECT_EQ(timeOfDayText(9, 5, 0), "09:05:00");
  EXPECT_EQ(timeOfDayText(23, 59, 59), "23:59:59");
  EXPECT_EQ(receiptFamily("EPSON TM-T85  "), ReceiptFamily::EpsonT85);
  // Blanks after the name are dropped but a leading one is not, so this name matches no known
  // family.
  EXPECT_EQ(receiptFamily(" EPSON TM-T85"), ReceiptFamily::Other);
  EXPECT_EQ(escPosReset("CITIZEN 231 THERMAL"), "\x1b\x40");
  EXPECT_EQ(escPosReset("CITIZEN IDP3541"), "");
}

}  // namespace
}  // namespace box
