// Refund forms: the receipt form and the two FGL refund tickets.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "printing/refundform.h"

namespace box {
namespace {

using testing_bytes::sameBytes;

const std::string EOL = "\r\n";
// A single byte rather than UTF-8: the expected forms are compared byte for byte, so a multi-byte
// bar here would match nothing.
const std::string BAR = "\xb3";
const std::string RULE(21, '\xcd');

// Gives each test a full form to vary: two tickets at 7.50, 15.00 in all. The amount is set on its
// own, so a test that changes the quantity or price must set it too. The blanks around the
// category, title and showtime let the tests tell which forms trim them.
RefundFormInput refund(std::string model) {
  RefundFormInput in;
  in.quantity = 2;
  in.categoryName = " adult ";
  in.price = 7.5f;
  in.amount = 15.0f;
  in.featureTitle = " JAWS";
  in.salesDate = "03-14-2024";
  in.showTimeText = " 7:30  ";
  in.theatreName = "ROXY";
  in.printTimeFlag = "Y";
  in.printerModel = std::move(model);
  in.drawerMode = "N";
  in.now = "19:05:09";
  return in;
}

// Joins the pieces of the form alone. The drawer pulse and the journal's category name are
// returned beside the form, so tests of those call refundForm directly.
std::string form(const RefundFormInput& in) { return joinPieces(refundForm(in).form); }
bool has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

TEST(ReceiptRefundForm, WholeForm) {
  const std::string underscores(28, '_');
  // The title loses its leading blank and is padded to sixteen columns: one blank after the bar,
  // JAWS, then twelve more. The three-byte sequence near the end needs its explicit length,
  // because its last byte is zero and would otherwise end the string early.
  const std::string expected =
      "\x1b\x40"
      "\x1b\x21\x34"
      "   TICKET REFUNDS" +
      EOL + RULE + EOL +
      "\x1b\x40"
      "\x1b\x21\x35"
      "  FEATURE" +
      BAR + " JAWS            " + EOL + "DATE/TIME" + BAR + " 03-14-2024  7:30" + EOL +
      "   SERIES" + BAR + " adult $7.50" + EOL + "  REFUNDS" + BAR + " 2" + EOL + "    TOTAL" +
      BAR + " $15.00" + EOL + "\x1b\x21\x34" + RULE + EOL + "\x1b\x40" + EOL +
      "REASON:   ( ) Overpunch   ( ) Cash Refund" + EOL + std::string(42, '_') + EOL +
      std::string(42, '_') + EOL + EOL + "FOR CIRCUIT REFUND VERIFICATION PURPOSES: " + EOL +
      "Customer Name" + BAR + underscores + EOL + "Mail Address " + BAR + underscores + EOL +
      "City/St/Zip  " + BAR + underscores + EOL + "Daytime Phone" + BAR + underscores + EOL + EOL +
      EOL + EOL + EOL + std::string("\x1b\x50\x00", 3) + EOL + "\x1b\x69";
  RefundFormInput in = refund("EPSON TM-T85");
  in.drawerMode = "Y";  // the receipt form never pulses the drawer itself
  const RefundForm out = refundForm(in);
  EXPECT_TRUE(sameBytes(joinPieces(out.form), expected));
  EXPECT_EQ(out.drawerPulse, "");
  EXPECT_FALSE(out.runDrawerUtilityFirst);
  // The category goes back for the journal with its blanks and lower case, although the SERIES
  // line prints it trimmed.
  EXPECT_EQ(out.journalCategoryName, " adult ");
}

// Prices of 9.50 and 99.50 already get the next wider mask and so show a blank after the dollar
// sign, while 7.50 and 12.00 fill theirs. In the 999 row the amount is not quantity times price,
// which proves that the total is printed as given.
TEST(ReceiptRefundForm, MasksFollowTheMagnitude) {
  struct Case {
    int q;
    float price, amount;
    std::string series, refunds, total;
  } cases[] = {
      {1, 7.5f, 7.5f, "adult $7.50", "1", "$7.50"},
      {5, 9.5f, 47.5f, "adult $ 9.50", "5", "$47.50"},
      {12, 99.5f, 1194.0f, "adult $ 99.50", "12", "$1194.00"},
      {999, 12.0f, 999.0f, "adult $12.00", "999", "$999.00"},
      {3, 411.5f, 1234.5f, "adult $411.50", "3", "$1234.50"},
  };
  for (const Case& c : cases) {
    RefundFormInput in = refund("");
    in.quantity = c.q;
    in.price = c.price;
    in.amount = c.amount;
    const std::string s = form(in);
    // Line ends on both sides make each search match a whole line, so an extra blank or digit
    // fails.
    EXPECT_TRUE(has(s, EOL + "   SERIES" + BAR + " " + c.series + EOL)) << c.q;
    EXPECT_TRUE(has(s, EOL + "  REFUNDS" + BAR + " " + c.refunds + EOL)) << c.q;
    EXPECT_TRUE(has(s, EOL + "    TOTAL" + BAR + " " + c.total + EOL)) << c.q;
    // The line end matters here: without it the singular heading would also be found inside the
    // plural one.
    EXPECT_TRUE(has(s, c.q > 1 ? "   TICKET REFUNDS" + EOL : "   TICKET REFUND" + EOL)) << c.q;
  }
}

// The receipt form trims before it cuts; the other order would leave "  THE GREAT ESCA". The PA
// 2002 ticket neither trims nor cuts the title.
TEST(ReceiptRefundForm, TitleIsCutToSixteen) {
  RefundFormInput in = refund("");
  in.featureTitle = "  THE GREAT ESCAPE RETURNS ";
  EXPECT_TRUE(has(form(in), "  FEATURE" + BAR + " THE GREAT ESCAPE" + EOL));
  for (const char* model : {"PA 2002", "BOCA/FGL"})
    EXPECT_TRUE(has(form(refund(model)), " JAWS" + EOL)) << model;
  in.printerModel = "PA 2002";
  EXPECT_TRUE(has(form(in), "<RC175,001>  THE GREAT ESCAPE RETURNS " + EOL));
}

TEST(Pa2002RefundForm, WholeTicket) {
  RefundFormInput in = refund("PA 2002");
  in.quantity = 1;
  in.amount = 1234.5f;
  // At 1234.50 the refunded amount has one digit too many for its field, which shows as a leading
  // %; 15.00 fits and prints as "$ 15.00" on the Boca ticket. The closing <p> has no line end
  // after it.
  const std::string expected =
      "<F1><HW1,1>" + EOL + "<F9><HW2,1><RC003,001>Cashier:" + EOL + "<F5><HW2,2><RC043,001>ROXY" +
      EOL + "<EI><F5><HW5,6><RC075,001>REFUND<F2><HW3,1><RC075,001><DI>" + EOL +
      "<NR><F5><HW4,2><RC175,001> JAWS" + EOL + "<NR><F5><HW2,2><RC245,001>03-14-2024   7:30" +
      EOL + "<NR><F5><HW2,2><RC275,001>ADULT   $ 7.50" + EOL +
      "<NR><F5><HW2,2><RC305,001>TOTAL REFUNDS:       1" + EOL +
      "<NR><F5><HW2,2><RC335,001>CASH REFUNDED: %$1234.50" + EOL +
      "<NR><RR><F9><HW1,1><RC010,460>19:05:09<NR>" + EOL + "<NR><F9><HW1,1><RC002,660>19:05:09" +
      EOL + "<RR><EI><F9><HW4,4><RC035,760>REFUND<DI>" + EOL +
      "<RR><F9><HW1,1><RC005,640>CIRCUIT VERIFICATION INFO:" + EOL +
      "<F3><HW1,1><RC005,600>NAME:--------------------" + EOL +
      "<F3><HW1,1><RC005,530>PH.#:--------------------" + EOL + "<p>";
  const RefundForm out = refundForm(in);
  EXPECT_TRUE(sameBytes(joinPieces(out.form), expected));
  EXPECT_EQ(out.journalCategoryName, "ADULT ");

  // The flag is compared in its own case, so a small y leaves out the second time line.
  in.printTimeFlag = "y";
  EXPECT_FALSE(has(form(in), "<RC002,660>"));
}

TEST(BocaRefundForm, WholeTicket) {
  RefundFormInput in = refund("BOCA/FGL");
  in.printTimeFlag = "Y";  // the Boca ticket has one time line whatever the flag says
  // The quantity stays at the two of the base input, so the total is the plain 15.00. The name and
  // phone fields are filled with blanks here, not with dashes as on the PA 2002.
  const std::string expected =
      "<F1><HW1,1>" + EOL + "<F9><HW1,1><RC003,001>Cashier:" + EOL + "<F9><HW1,1><RC043,001>ROXY" +
      EOL + "<EI><F6><HW1,1><RC075,001>REFUND<F2><HW3,1><RC075,001><DI>" + EOL +
      "<NR><F2><HW3,2><RC140,001> JAWS" + EOL + "<NR><F9><HW1,1><RC200,001>03-14-2024   7:30" +
      EOL + "<NR><F9><HW1,1><RC225,001>ADULT   $ 7.50" + EOL +
      "<NR><F9><HW1,1><RC250,001>TOTAL REFUNDS:       2" + EOL +
      "<NR><F9><HW1,1><RC275,001>CASH REFUNDED: $ 15.00" + EOL +
      "<NR><F9><HW1,1><RC100,230>19:05:09<NR>" + EOL +
      "<F9><HW1,1><RC350,001>CIRCUIT VERIFICATION INFO:" + EOL +
      "<F9><HW1,1><RC400,001>NAME:" + std::string(20, ' ') + EOL +
      "<F9><HW1,1><RC450,001>PH.#:" + std::string(20, ' ') + EOL +
      "<F9><HW1,1><RC500,001>REASON FOR REFUND:" + std::string(7, ' ') + EOL +
      "<F9><HW1,1><RC590,001>Staple With Original Tickets" + EOL + "<p>";
  EXPECT_TRUE(sameBytes(form(in), expected));
}

// On both FGL models a mode pulses the drawer unless it is empty or a capital N, trailing blanks
// ignored; a small n therefore still pulses. The utility runs first just for the PA 2002 with S in
// either case.
TEST(FglRefundForm, DrawerPulseAndUtilityByMode) {
  struct Case {
    const char* model;
    const char* mode;
    bool pulse, utilityFirst;
  } cases[] = {
      {"PA 2002", "Y", true, false},    {"PA 2002", "S", true, true},
      {"PA 2002", "s", true, true},     {"BOCA/FGL", "S", true, false},
      {"BOCA/FGL", "n", true, false},   {"BOCA/FGL", "N", false, false},
      {"PA 2002", "N  ", false, false}, {"PA 2002", "", false, false},
      {"BOCA/FGL ", "Y", false, false},  // not an FGL model: the receipt form
  };
  for (const Case& c : cases) {
    RefundFormInput in = refund(c.model);
    in.drawerMode = c.mode;
    const RefundForm out = refundForm(in);
    EXPECT_EQ(out.drawerPulse, c.pulse ? "1CH" + EOL : "") << c.model << '/' << c.mode;
    EXPECT_EQ(out.runDrawerUtilityFirst, c.utilityFirst) << c.model << '/' << c.mode;
  }
  // Model names must match exactly: one trailing blank or lower case is enough to fall back to the
  // receipt form.
  EXPECT_EQ(refundFormKind("BOCA/FGL "), RefundFormKind::Receipt);
  EXPECT_EQ(refundFormKind("pa 2002"), RefundFormKind::Receipt);
}

}  // namespace
}  // namespace box
