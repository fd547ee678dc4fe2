// The refund form that reaches LPT1, and the drawer utility, per printer family.
#include <gtest/gtest.h>

#include <string>

#include "console/keys.h"
#include "console/memconsole.h"
#include "refund/refund.h"
#include "refund_site.h"

namespace box {
namespace {

using testing::RefundSite;

// The two amounts add up to the refund per ticket: 4.25 + 0.25 gives the 4.50 expected below. The
// leading blank and lower case of " adult" are deliberate test data: the receipt drops the blank,
// the PA 2002 ticket also prints capitals, and the journal line differs between the two.
const RefundSite::Category kCategories[6] = {
    {" adult", 4.25f, 0.25f}, {"CHILD", 3.00f, 0.50f},  {"SENIOR", 3.50f, 0.25f},
    {"MATINEE", 2.75f, 0.0f}, {"STUDENT", 4.00f, 0.0f}, {"GROUP", 8.0f, 0.0f},
};

// A fixed clock keeps the output predictable; the tickets print it as 19:05:09.
const DateTime kEvening{2026, 12, 22, 19, 5, 9, 0};
const std::string CRLF = "\r\n";

// A site whose current show is the second of feature 1, at 7:30. Tests vary only the printer model
// and the drawer mode. The counts 40 and 30 are the starting points that a refund lowers, so 2
// tickets of category 1 leave 38 and 28.
struct FormSite : RefundSite {
  FormSite(std::string_view model, std::string_view drawer) {
    writeTheatreConfig(kCategories, "GRAND", "Y");
    writeFeature(1, "STAR VOYAGE", 2, {{"1:15", 80}, {"7:30", 100}});
    writeJournalPointer("12-22-2026");
    writePrinter(model, drawer);
    setRecord16("SEAT1.DAT", 20, 40);
    setRecord16("HOUR1.DAT", 21, 30);
  }
};

// Refunds `quantity` tickets of category 1 and ends the program. Returns how often the
// terminal was handed to a child program (and taken back).
int refund(const std::string& quantity) {
  // The script has to end with F10, which leaves the program; if it ran out while a key was still
  // wanted, the console would throw ScriptExhausted.
  MemConsole con(kEvening);
  con.pushKeys({'1', kKeyEnter});
  con.pushText(quantity);
  con.pushKeys({kKeyEnter, kKeyF10});
  EXPECT_EQ(runRefunds(con), 0);
  // Each handover to the drawer utility must be matched by taking the terminal back.
  EXPECT_EQ(con.suspends(), con.resumes());
  return con.suspends();
}

// Builds the complete byte stream of the receipt form, so the tests compare everything sent to the
// printer. The caller passes finished text: the heading already singular or plural, the title
// already padded and the amounts already formatted. The show line is fixed to FormSite's 7:30
// show.
std::string receiptForm(const std::string& heading, const std::string& title,
                        const std::string& series, const std::string& refunds,
                        const std::string& total) {
  // The rule and the column bars are single bytes of the DOS character set, not UTF-8.
  const std::string rule(21, '\xCD');
  const std::string blanks(42, '_');
  const std::string field(28, '_');
  // Near the end, the explicit length 3 keeps the NUL byte of that command; built from the bare
  // literal, the string would stop before it.
  return "\x1b@"
         "\x1b!\x34" +
         heading + CRLF + rule + CRLF +
         "\x1b@"
         "\x1b!\x35" +
         "  FEATURE\xB3 " + title + CRLF + "DATE/TIME\xB3 12-22-2026  7:30" + CRLF +
         "   SERIES\xB3 " + series + CRLF + "  REFUNDS\xB3 " + refunds + CRLF + "    TOTAL\xB3 " +
         total + CRLF + "\x1b!\x34" + rule + CRLF + "\x1b@" + CRLF +
         "REASON:   ( ) Overpunch   ( ) Cash Refund" + CRLF + blanks + CRLF + blanks + CRLF + CRLF +
         "FOR CIRCUIT REFUND VERIFICATION PURPOSES: " + CRLF + "Customer Name\xB3" + field + CRLF +
         "Mail Address \xB3" + field + CRLF + "City/St/Zip  \xB3" + field + CRLF +
         "Daytime Phone\xB3" + field + CRLF + CRLF + CRLF + CRLF + CRLF +
         std::string("\x1bP\x00", 3) + CRLF + "\x1bi";
}

// The receipt pads the title to 16 characters, and 3 tickets at 4.50 make 13.50.
TEST(RefundForms, ReceiptFormForThreeTickets) {
  FormSite site("EPSON TM-T85", "S");
  refund("3");
  EXPECT_EQ(site.printed(),
            receiptForm("   TICKET REFUNDS", "STAR VOYAGE     ", "adult $4.50", "3", "$13.50"));
  // The serial drawer opens once, in the commit's drawer step.
  EXPECT_EQ(site.drawerRuns(), 1);
  // The journal keeps the category name as read.
  EXPECT_NE(site.journal().find("REFUND       3  adult"), std::string::npos) << site.journal();
}

// An empty model name falls back to the receipt form, and a single ticket turns the heading into
// "TICKET REFUND".
TEST(RefundForms, ReceiptFormForOneTicketOfAnyOtherPrinter) {
  FormSite site("", "N");
  refund("1");
  EXPECT_EQ(site.printed(),
            receiptForm("   TICKET REFUND", "STAR VOYAGE     ", "adult $4.50", "1", "$4.50"));
  EXPECT_EQ(site.drawerRuns(), 0);
}

// The drawer mode names the serial drawer as "S" in any case; a quoted "S " keeps its blank
// and is not the serial drawer, though the FGL pulse still goes out for it.
TEST(RefundForms, SerialDrawerModeInAnyCaseButNotWithATrailingBlank) {
  struct Case {
    const char* model;
    const char* mode;
    int drawerRuns;
    bool fglPulse;
  };
  // In serial mode the receipt printer gets one utility run and the PA 2002 two. The pulse depends
  // on the model: the receipt printer never gets it here, while both ticket printers do, even with
  // mode "Y".
  const Case cases[] = {
      {"EPSON TM-T85", "s", 1, false}, {"EPSON TM-T85", "S ", 0, false}, {"PA 2002", "s", 2, true},
      {"PA 2002", "S ", 0, true},      {"BOCA/FGL", "S ", 0, true},      {"BOCA/FGL", "Y", 0, true},
  };
  for (const Case& c : cases) {
    FormSite site(c.model, c.mode);
    refund("1");
    EXPECT_EQ(site.drawerRuns(), c.drawerRuns) << c.model << " / \"" << c.mode << '"';
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the pulse.
    EXPECT_EQ(site.printed().rfind("1CH" + CRLF, 0) == 0, c.fglPulse)
        << c.model << " / \"" << c.mode << '"';
  }
}

TEST(RefundForms, Pa2002TicketRunsTheDrawerUtilityTwice) {
  FormSite site("PA 2002", "S");
  // The terminal is handed over once per run of the utility, hence the same 2 as drawerRuns()
  // below.
  EXPECT_EQ(refund("3"), 2);
  // The first two lines are the drawer pulse; the ticket itself starts at "<F9>". The count is
  // right-aligned in eight columns, so 3 has seven blanks before it and the 150 of the next test
  // has five.
  const std::string expected =
      "1CH" + CRLF + "<F1><HW1,1>" + CRLF + "<F9><HW2,1><RC003,001>Cashier:" + CRLF +
      "<F5><HW2,2><RC043,001>GRAND" + CRLF +
      "<EI><F5><HW5,6><RC075,001>REFUND<F2><HW3,1><RC075,001><DI>" + CRLF +
      "<NR><F5><HW4,2><RC175,001>STAR VOYAGE" + CRLF +
      "<NR><F5><HW2,2><RC245,001>12-22-2026  7:30" + CRLF +
      "<NR><F5><HW2,2><RC275,001>ADULT  $ 4.50" + CRLF +
      "<NR><F5><HW2,2><RC305,001>TOTAL REFUNDS:       3" + CRLF +
      "<NR><F5><HW2,2><RC335,001>CASH REFUNDED: $ 13.50" + CRLF +
      "<NR><RR><F9><HW1,1><RC010,460>19:05:09<NR>" + CRLF + "<NR><F9><HW1,1><RC002,660>19:05:09" +
      CRLF + "<RR><EI><F9><HW4,4><RC035,760>REFUND<DI>" + CRLF +
      "<RR><F9><HW1,1><RC005,640>CIRCUIT VERIFICATION INFO:" + CRLF +
      "<F3><HW1,1><RC005,600>NAME:--------------------" + CRLF +
      "<F3><HW1,1><RC005,530>PH.#:--------------------" + CRLF + "<p>";
  EXPECT_EQ(site.printed(), expected);
  EXPECT_EQ(site.drawerRuns(), 2);
  // The journal records the name as the ticket prints it.
  EXPECT_NE(site.journal().find("REFUND       3 ADULT      $13.50"), std::string::npos)
      << site.journal();
}

TEST(RefundForms, BocaTicketOverflowsTheCashMask) {
  FormSite site("BOCA/FGL", "S");
  // FormSite fills only record 21, the count for category 1; category 6 has record 26, which gets
  // more than the 150 to be refunded.
  site.setRecord16("HOUR1.DAT", 26, 200);
  // 150 groups at 8.00 come to 1200.00, too wide for "$###.##".
  MemConsole con(kEvening);
  // refund() always picks category 1, so this test types its own keys.
  con.pushKeys({'6', kKeyEnter, '1', '5', '0', kKeyEnter, kKeyF10});
  EXPECT_EQ(runRefunds(con), 0);
  const std::string expected = "1CH" + CRLF + "<F1><HW1,1>" + CRLF +
                               "<F9><HW1,1><RC003,001>Cashier:" + CRLF +
                               "<F9><HW1,1><RC043,001>GRAND" + CRLF +
                               "<EI><F6><HW1,1><RC075,001>REFUND<F2><HW3,1><RC075,001><DI>" + CRLF +
                               "<NR><F2><HW3,2><RC140,001>STAR VOYAGE" + CRLF +
                               "<NR><F9><HW1,1><RC200,001>12-22-2026  7:30" + CRLF +
                               "<NR><F9><HW1,1><RC225,001>GROUP  $ 8.00" + CRLF +
                               "<NR><F9><HW1,1><RC250,001>TOTAL REFUNDS:     150" + CRLF +
                               "<NR><F9><HW1,1><RC275,001>CASH REFUNDED: %$1200.00" + CRLF +
                               "<NR><F9><HW1,1><RC100,230>19:05:09<NR>" + CRLF +
                               "<F9><HW1,1><RC350,001>CIRCUIT VERIFICATION INFO:" + CRLF +
                               "<F9><HW1,1><RC400,001>NAME:                    " + CRLF +
                               "<F9><HW1,1><RC450,001>PH.#:                    " + CRLF +
                               "<F9><HW1,1><RC500,001>REASON FOR REFUND:       " + CRLF +
                               "<F9><HW1,1><RC590,001>Staple With Original Tickets" + CRLF + "<p>";
  // The amount is printed in full with a "%" in front to mark the overflow, as BASIC's PRINT USING
  // does.
  EXPECT_EQ(site.printed(), expected);
  // Unlike the PA 2002, this printer gets a single run of the utility in serial mode.
  EXPECT_EQ(site.drawerRuns(), 1);
  // From 1000 the journal widens the amount to "$####.##".
  EXPECT_NE(site.journal().find("150 GROUP      $1200.00"), std::string::npos) << site.journal();
}

TEST(RefundForms, APrinterThatFailsLosesTheFormButNotTheRefund) {
  // No printer at all, and one out of paper.
  for (const std::string target : {"no/printer", "/dev/full"}) {
    // The relative target is placed under the site, in a folder that is not there, so it cannot be
    // opened. /dev/full opens, but writes to it fail for lack of space.
    SCOPED_TRACE(target);
    FormSite site("PA 2002", "N");
    ::setenv("LPT1", target[0] == '/' ? target.c_str() : (site.dir() / target).c_str(), 1);
    // refund() also expects exit status 0, so a lost form must not end the program with an error.
    refund("2");
    EXPECT_EQ(site.record16("HOUR1.DAT", 21), 28);
    EXPECT_EQ(site.record16("SEAT1.DAT", 20), 38);
    EXPECT_NE(site.journal().find("REFUND       2 ADULT"), std::string::npos);
  }
}

}  // namespace
}  // namespace box
