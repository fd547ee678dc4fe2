// Receipt-printer tickets and stubs, written out byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "printing/ticket.h"

namespace box {
namespace {

using testing_bytes::sameBytes;

const std::string RESET = "\x1b\x40";
const std::string MODE5 = "\x1b\x21\x35";
const std::string MODE4 = "\x1b\x21\x34";
const std::string REV_ON = "\x1d\x42\x01";
const std::string REV_OFF{"\x1d\x42\x00", 3};
const std::string UPSIDE_ON = "\x1b\x7b\x01";
const std::string UPSIDE_OFF{"\x1b\x7b\x00", 3};
const std::string PARTIAL_CUT = "\x1b\x6d";
const std::string FULL_CUT = "\x1b\x69";
const std::string IDP_END{"\x1b\x50\x00", 3};
const std::string EOL = "\r\n";
const std::string BLANKS13(13, ' ');

TicketInput seat(std::string printer) {
  TicketInput in;
  in.theatreName = "ROXY";
  in.headerLine = "WELCOME";
  in.featureTitle = "JAWS   ";
  in.monthAbbrev = "MAR";
  in.day = 14;
  in.showTimeText = "7:30";
  in.auditorium = 7;
  in.categoryName = " ADULT ";
  in.price = 7.5f;
  in.tax = 0.25f;
  in.ticketNumber = 1234;
  in.options = {"N", "N", "N", "N", "N"};
  in.timeOfSale = "19:05:09";
  in.printerName = std::move(printer);
  in.lineFeeds = 3;
  return in;
}

std::string stream(const TicketInput& in) { return joinPieces(receiptTicket(in)); }

TEST(ReceiptTicket, EpsonTicketAndStubWithRestrictionScreenAndFourDigitNumber) {
  TicketInput in = seat("EPSON TM-T85");
  in.restrictedFlag = "y";
  in.options.stub = "y";
  in.options.screenNumber = "Y";
  const std::string expected =
      RESET + "WELCOME" + EOL + MODE5 + "ROXY" + EOL + "Theatre #7" + EOL + MODE4 + REV_ON +
      "JAWS" + EOL + REV_OFF + RESET + MODE4 + "MAR 14  7:30" + " **[R]**" + EOL + MODE5 + EOL +
      // mode bytes, name, price, " - #" and the number reach column 26: new line, 13 blanks
      MODE5 + "ADULT $ 7.50 - # 1234 " + EOL + BLANKS13 + EOL + EOL + EOL + PARTIAL_CUT +
      // the stub counts columns from the cut: "# 1234 " ends in column 12, one blank to 14
      RESET + UPSIDE_ON + "# 1234 " + " " + "MAR 14  7:30" + EOL + "JAWS     ADULT $ 7.50" + EOL +
      "ROXY" + EOL + UPSIDE_OFF + EOL + EOL + EOL + FULL_CUT;
  EXPECT_TRUE(sameBytes(stream(in), expected));
}

TEST(ReceiptTicket, CitizenSixDigitStubTaxTimeAndLowerCaseOptions) {
  TicketInput in = seat("CITIZEN 231 THERMAL   ");  // trailing blanks do not count
  in.headerLine = "   ";                            // blank header: no line
  in.ticketNumber = 123456;
  in.auditorium = 12;
  in.options = {"y", "y", "N", "y", "y"};  // stub, screen (exact only), advert, time, tax
  const std::string expected =
      RESET + MODE5 + "ROXY" + EOL + MODE4 + "JAWS" + EOL + RESET + MODE4 + "MAR 14  7:30" + MODE5 +
      EOL + MODE5 + "ADULT $ 7.50 - # 123456 " + EOL + BLANKS13 + RESET +
      "Price Includes $ 0.25 Amusement Tax" + EOL + RESET + "19:05:09" + EOL + EOL + EOL + EOL +
      PARTIAL_CUT + RESET + UPSIDE_ON + "# 123456 " + EOL + BLANKS13 + "MAR 14  7:30" + EOL +
      "JAWS     ADULT $ 7.50" + EOL + "ROXY" + EOL + UPSIDE_OFF + EOL + EOL + EOL + FULL_CUT;
  EXPECT_TRUE(sameBytes(stream(in), expected));
}

TEST(ReceiptTicket, IdpGetsOnlyTheUnbracketedControlBytes) {
  TicketInput in = seat("CITIZEN IDP3541");
  in.options.stub = "Y";
  in.options.amusementTax = "Y";
  in.day = 5;
  in.ticketNumber = 12;
  // No restriction mark: the category follows the showtime on the same line.
  const std::string expected =
      "WELCOME" + EOL + "ROXY" + EOL + "JAWS" + EOL + "MAR  5  7:30" + "ADULT $ 7.50 - # 12 " +
      EOL + BLANKS13 + RESET + "Price Includes $ 0.25 Amusement Tax" + EOL + EOL + EOL + EOL +
      IDP_END + EOL + UPSIDE_ON + "# 12 " + "     " + "MAR  5  7:30" + EOL +
      "JAWS     ADULT $ 7.50" + EOL + "ROXY" + EOL + UPSIDE_OFF + EOL + EOL + EOL + IDP_END + EOL;
  EXPECT_TRUE(sameBytes(stream(in), expected));

  in.restrictedFlag = "Y";
  in.options.stub = "n";
  in.options.amusementTax = "N";
  const std::string restricted = "WELCOME" + EOL + "ROXY" + EOL + "JAWS" + EOL +
                                 "MAR  5  7:30 **[R]**" + EOL + "ADULT $ 7.50 - # 12 " + EOL +
                                 BLANKS13 + EOL + EOL + EOL + IDP_END + EOL;
  EXPECT_TRUE(sameBytes(stream(in), restricted));
}

TEST(ReceiptTicket, UnknownPrinterNameGetsPlainTextAndTheDashedAdvert) {
  TicketInput in = seat("citizen 231 thermal");  // names are compared in their own case
  in.headerLine = "";
  in.options.advert = "Y";
  in.advert = {"SEE IT TWICE", "", "MATINEE $5"};
  in.lineFeeds = 0;  // out of range: 5
  const std::string expected = "ROXY" + EOL + "JAWS" + EOL + "MAR 14  7:30ADULT $ 7.50 - # 1234 " +
                               EOL + BLANKS13 + std::string(40, '-') + EOL + "\x0e" +
                               "SEE IT TWICE" + EOL + "MATINEE $5" + EOL + EOL + EOL + EOL + EOL +
                               EOL;
  EXPECT_TRUE(sameBytes(stream(in), expected));

  // Without a first line there is no rule, and the later lines follow the SO byte directly.
  in.advert = {"", "LINE 2", ""};
  EXPECT_NE(stream(in).find(BLANKS13 + "\x0e" + "LINE 2" + EOL), std::string::npos);
}

TEST(ReceiptTicket, EscPosAdvertBlockNeedsTheNameAsStored) {
  TicketInput in = seat("EPSON TM-T85");
  in.options.advert = "Y";
  in.advert = {"SEE IT TWICE", "LINE 2", "  "};
  const std::string block = BLANKS13 + RESET + std::string(42, '\xf9') + EOL + MODE5 +
                            "SEE IT TWICE" + EOL + RESET + "LINE 2" + EOL + EOL;
  EXPECT_NE(stream(in).find(block), std::string::npos);

  // With a trailing blank the ticket is still ESC/POS, but the advert takes the plain form.
  in.printerName = "EPSON TM-T85 ";
  const std::string s = stream(in);
  EXPECT_NE(s.find(BLANKS13 + std::string(40, '-') + EOL + "\x0e" + "SEE IT TWICE" + EOL +
                   "LINE 2" + EOL + EOL),
            std::string::npos);
  EXPECT_EQ(s.rfind(PARTIAL_CUT), s.size() - 2);
}

TEST(ReceiptTicket, LinesWrapBeforeColumn81CountingControlBytes) {
  TicketInput in = seat("CITIZEN 231 THERMAL");
  in.featureTitle = std::string(77, 'A') + "BBBBBBBB";
  // MODE4 takes columns 1-3, so 77 letters fill the line to column 80.
  const std::string titleLines = MODE4 + std::string(77, 'A') + EOL + "BBBBBBBB" + EOL;
  EXPECT_NE(stream(in).find(EOL + titleLines + RESET + MODE4 + "MAR"), std::string::npos);

  // A header of exactly 78 bytes after RESET fills the line and its line end does not wrap.
  in.featureTitle = "JAWS";
  in.headerLine = std::string(78, 'H');
  EXPECT_EQ(stream(in).rfind(RESET + in.headerLine + EOL + MODE5 + "ROXY" + EOL, 0), 0u);
}

TEST(ReceiptTicket, ScreenNumberMasksAndTheAdvanceOnShortLines) {
  struct Case {
    int auditorium;
    const char* line;
  } cases[] = {{7, "Theatre #7"}, {12, "Theatre #12"}, {0, "Theatre #0"}};
  for (const Case& c : cases) {
    TicketInput in = seat("");
    in.options.screenNumber = "Y";
    in.auditorium = c.auditorium;
    EXPECT_NE(stream(in).find(EOL + c.line + EOL), std::string::npos) << c.auditorium;
  }
  TicketInput in = seat("");
  in.options.screenNumber = "y";
  EXPECT_EQ(stream(in).find("Theatre #"), std::string::npos);

  // A plain printer's stub: UPSIDE-ON and "# 7 " take columns 1-7, six blanks reach 14.
  in.options.stub = "Y";
  in.ticketNumber = 7;
  EXPECT_NE(stream(in).find(UPSIDE_ON + "# 7 " + std::string(6, ' ') + "MAR 14  7:30" + EOL),
            std::string::npos);
}

TEST(ReceiptTicket, TicketAndStubAreOnePieceEach) {
  TicketInput in = seat("EPSON TM-T85");
  in.options.stub = "Y";
  const Pieces withStub = receiptTicket(in);
  ASSERT_EQ(withStub.size(), 2u);
  EXPECT_EQ(withStub[0].substr(0, RESET.size() + 9), RESET + "WELCOME" + EOL);
  EXPECT_EQ(withStub[0].substr(withStub[0].size() - PARTIAL_CUT.size()), PARTIAL_CUT);
  EXPECT_EQ(withStub[1].substr(withStub[1].size() - FULL_CUT.size()), FULL_CUT);

  in.options.stub = "N";
  EXPECT_EQ(receiptTicket(in).size(), 1u);
  // Without a cut the ticket still goes out whole.
  in = seat("CITIZEN IDP3541");
  in.options.stub = "Y";
  EXPECT_EQ(receiptTicket(in).size(), 2u);
}

}  // namespace
}  // namespace box
