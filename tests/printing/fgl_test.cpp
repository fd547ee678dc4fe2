// Boca and PA2002 FGL tickets, row by row.
#include <gtest/gtest.h>

#include <string>

#include "bytes.h"
#include "printing/ticket.h"

namespace box {
namespace {

using testing_bytes::sameBytes;

const std::string EOL = "\r\n";

// Every option on; the commit's per-commit preparation has already run.
TicketInput fullSeat() {
  // The texts and numbers are chosen so that each can be recognised in the stream. The lower-case
  // restriction flag must count as set.
  TicketInput in;
  in.theatreName = "ROXY";
  in.headerLine = "WELCOME";
  in.featureTitle = "JAWS";
  in.monthAbbrev = "MAR";
  in.day = 14;
  in.showTimeText = "7:30";
  in.auditorium = 7;
  in.restrictedFlag = "y";
  in.categoryName = " ADULT ";  // leading blank dropped, trailing blank kept
  in.price = 7.5f;
  in.tax = 0.25f;
  in.ticketNumber = 1204;
  // In order: stub, screen number, advert, time sold and amusement tax. The brace lists in the
  // tests below depend on this order.
  in.options = {"Y", "Y", "Y", "Y", "Y"};
  in.advert = {"SEE IT TWICE", "LINE 2", "LINE 3"};
  in.timeOfSale = "19:05:09";
  return in;
}

// Only the rows that are always sent.
TicketInput bareSeat() {
  TicketInput in = fullSeat();
  // Cleared along with the options because the PA2002 ticket prints the restriction mark even
  // without a stub.
  in.restrictedFlag = "";
  in.options = {"N", "N", "N", "N", "N"};
  return in;
}

// A builder returns the ticket in pieces. They are joined so that the tests compare the whole
// stream and not how it was cut up.
std::string boca(const TicketInput& in) { return joinPieces(bocaTicket(in)); }
std::string pa(const TicketInput& in) { return joinPieces(pa2002Ticket(in)); }
bool has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}
bool endsWith(const std::string& s, const std::string& tail) {
  // The size is tested first, since the subtraction would wrap when the tail is longer than the
  // string.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(BocaTicket, EveryRowWithAllOptionsOn) {
  // Rows stand in the order they are sent, not by position: <RC153,001> goes out before
  // <RC117,001>. The time of sale has no line end of its own. The date has one blank before the
  // time on the ticket and two on the stub.
  const std::string expected =
      "<F1><HW1,1>" + EOL + "<F9><HW1,1><RC003,001>WELCOME" + EOL + "<F9><HW2,1><RC025,001>ROXY" +
      EOL + "<F6><HW1,2><RC065,001>JAWS<F2><HW1,1><RC075,001>" + EOL +
      "<NR><F9><B><HW2,1><RC153,001>ADULT  $ 7.50 # 1204 " + EOL +
      "<F9><HW2,2><RC117,001>MAR 14 7:30" + EOL + "<F9><HW1,1><RC190,001>INCLUDES $ 0.25 TAX" +
      EOL + "<F9><HW1,1><RC030,310>19:05:09" + "<LT3><RC215,001><HXR415>" + "<F9><HW1,1>" + EOL +
      "<F9><HW2,1><RC225,001>SEE IT TWICE" + EOL + "<F9><HW1,1><RC265,001>LINE 2" + EOL +
      "<F9><HW1,1><RC285,001>LINE 3" + EOL + "<NR><F12><HW1,1><RC140,330>7" + EOL +
      "<RR><EI><F10><HW3,3><RC345,160>R<DI>" + "<RR><F9><HW1,1><RC340,025>19:05:09" + EOL +
      "<RR><F12><HW2,3><RC510,173>7" + EOL + "<RR><F9><HW1,1><RC340,370>ROXY" + EOL +
      "<F9><HW2,2><RC340,345>JAWS       " + EOL + "<RR><F3><HW1,1><RC340,198>MAR 14  7:30" + EOL +
      "<F6><HW1,1><RC340,305>ADULT " + "<F6><HW1,1><RC340,255>$ 7.50 " + EOL +
      "<RR><F9><HW1,1><RC510,025># 1204 " + EOL + "<p>";
  EXPECT_TRUE(sameBytes(boca(fullSeat()), expected));
}

TEST(BocaTicket, OnlyTheFixedRowsWhenEveryOptionIsOff) {
  TicketInput in = bareSeat();
  in.headerLine = "";       // the header row is still sent
  in.restrictedFlag = "Y";  // the restriction mark belongs to the stub
  // A one-digit day is padded to two places, so the row reads "MAR  5" with two blanks.
  in.day = 5;
  const std::string expected = "<F1><HW1,1>" + EOL + "<F9><HW1,1><RC003,001>" + EOL +
                               "<F9><HW2,1><RC025,001>ROXY" + EOL +
                               "<F6><HW1,2><RC065,001>JAWS<F2><HW1,1><RC075,001>" + EOL +
                               "<NR><F9><B><HW2,1><RC153,001>ADULT  $ 7.50 # 1204 " + EOL +
                               "<F9><HW2,2><RC117,001>MAR  5 7:30" + EOL + "<p>";
  EXPECT_TRUE(sameBytes(boca(in), expected));
}

TEST(BocaTicket, TitleRowBySignificantLength) {
  const std::string small = "<F6><HW1,2><RC065,001>", mid = "<F6><HW1,1><RC065,001>",
                    wide = "<F9><HW3,2><RC065,001>", longest = "<F2><HW4,2><RC065,001>";
  // Blanks at the end do not count towards the length but are still sent. Up to 6 characters take
  // the first size, 7 to 11 the second, 12 to 15 the third and 16 the fourth, which also changes
  // the codes after the title. The cases sit on both sides of each step.
  struct Case {
    std::string title;
    std::string row;
  } cases[] = {
      {"ABCDEF", small + "ABCDEF<F2><HW1,1><RC075,001>"},
      {"ABCDEF      ", small + "ABCDEF      <F2><HW1,1><RC075,001>"},
      {"ABCDEFG", mid + "ABCDEFG<F2><HW1,1><RC075,001>"},
      {"ABCDEFGHIJK", mid + "ABCDEFGHIJK<F2><HW1,1><RC075,001>"},
      {"ABCDEFGHIJKL", wide + "ABCDEFGHIJKL<F2><HW1,1><RC075,001>"},
      {"ABCDEFGHIJKLMNO", wide + "ABCDEFGHIJKLMNO<F2><HW1,1><RC075,001>"},
      {"ABCDEFGHIJKLMNOP", longest + "ABCDEFGHIJKLMNOP<F9><HW2,1><RC065,001>"},
  };
  for (const Case& c : cases) {
    TicketInput in = bareSeat();
    in.featureTitle = c.title;
    // The theatre name before and <NR> after pin the title row at both ends, so extra text in it
    // would fail.
    EXPECT_TRUE(has(boca(in), "ROXY" + EOL + c.row + EOL + "<NR>")) << '"' << c.title << '"';
  }
}

TEST(BocaTicket, StubTitleIsElevenCharacters) {
  // Four letters are filled up with seven blanks, and a longer title is cut: "THE GREAT E" is
  // exactly eleven characters.
  EXPECT_EQ(bocaStubTitle("JAWS"), "JAWS       ");
  EXPECT_EQ(bocaStubTitle("THE GREAT ESCAPE"), "THE GREAT E");
  EXPECT_EQ(bocaStubTitle(""), std::string(11, ' '));
  TicketInput in = fullSeat();
  in.featureTitle = "THE GREAT ESCAPE";
  EXPECT_TRUE(has(boca(in), "<F9><HW2,2><RC340,345>THE GREAT E" + EOL));
}

TEST(BocaTicket, ScreenNumberRowsOnTicketAndStub) {
  // Screens 0 to 9 use one pair of positions and sizes, two digits another. 100 does not fit the
  // two-digit field, so it stays in that layout and is printed in full behind a % sign.
  struct Case {
    int screen;
    std::string mainRow, stubRow;
  } cases[] = {
      {9, "<NR><F12><HW1,1><RC140,330>9", "<RR><F12><HW2,3><RC510,173>9"},
      {0, "<NR><F12><HW1,1><RC140,330>0", "<RR><F12><HW2,3><RC510,173>0"},
      {10, "<NR><F6><HW2,1><RC125,315>10", "<RR><F12><HW2,2><RC460,173>10"},
      {100, "<NR><F6><HW2,1><RC125,315>%100", "<RR><F12><HW2,2><RC460,173>%100"},
  };
  for (const Case& c : cases) {
    TicketInput in = fullSeat();
    in.auditorium = c.screen;
    const std::string s = boca(in);
    // Checks the place as well as the text: the ticket's number comes just before the restriction
    // mark, and the stub's between the second time and the theatre name.
    EXPECT_TRUE(has(s, EOL + c.mainRow + EOL + "<RR><EI>")) << c.screen;
    EXPECT_TRUE(has(s, "19:05:09" + EOL + c.stubRow + EOL + "<RR><F9><HW1,1><RC340,370>"))
        << c.screen;
  }
}

TEST(BocaTicket, TooWidePriceKeepsItsMaskText) {
  TicketInput in = fullSeat();
  // 7.50 is padded to " 7.50", five places. 100.00 needs six, so it comes out whole with a % in
  // front, on the ticket and on the stub alike.
  in.price = 100.0f;
  const std::string s = boca(in);
  EXPECT_TRUE(has(s, "<RC153,001>ADULT  $%100.00 # 1204 " + EOL));
  EXPECT_TRUE(has(s, "<F6><HW1,1><RC340,255>$%100.00 " + EOL));
}

TEST(BocaTicket, TimeOfSaleRunsIntoTheNextRow) {
  TicketInput in = bareSeat();
  in.options.timeSold = "Y";
  in.options.advert = "Y";
  // No line end follows the time, so the next codes depend on which option is on: the advert's
  // first codes here, the final <p> with the advert off, and the stub's first row once the stub is
  // on.
  EXPECT_TRUE(has(boca(in), "<RC030,310>19:05:09<LT3><RC215,001><HXR415><F9><HW1,1>" + EOL +
                                "<F9><HW2,1><RC225,001>"));

  in.options.advert = "N";
  EXPECT_TRUE(endsWith(boca(in), "<RC030,310>19:05:09<p>"));

  // The advert is still off from the step before, so the stub follows the time directly.
  in.options.stub = "Y";
  EXPECT_TRUE(has(boca(in), "<RC030,310>19:05:09<RR><F9><HW1,1><RC340,025>19:05:09" + EOL));
}

TEST(FglOptions, PreparationTrimsAndUpperCasesLines39To42Only) {
  // Four values carry a blank on one side or the other, to tell trimming from upper-casing. " y"
  // becomes " Y": blanks are dropped at the end but not at the front.
  TicketOptions o{"y ", "y ", "n", " y", "y "};
  prepareOptionLines(o);
  EXPECT_EQ(o.stub, "y ");  // upper-cased where tested, never trimmed
  EXPECT_EQ(o.screenNumber, "Y");
  EXPECT_EQ(o.advert, "N");
  EXPECT_EQ(o.timeSold, " Y");
  EXPECT_EQ(o.amusementTax, "Y");
  EXPECT_EQ(prepareOptionLine("yes  "), "YES");
}

TEST(FglOptions, StoredValuesDecideRowsAfterPreparation) {
  // "y " turns the tax row on because preparation trims it. The stub value is not trimmed, so "Y "
  // leaves the stub off, while a bare "y" turns it on.
  struct Case {
    TicketOptions stored;
    bool tax, advert, stub;
  } cases[] = {
      {{"N", "N", "N", "N", "y "}, true, false, false},
      {{"N", "N", "N", "N", "N"}, false, false, false},
      {{"N", "N", "n", "N", "N"}, false, false, false},
      {{"N", "N", "y", "N", "N"}, false, true, false},
      {{"y", "N", "N", "N", "N"}, false, false, true},
      {{"Y ", "N", "N", "N", "N"}, false, false, false},
  };
  for (const Case& c : cases) {
    TicketInput in = bareSeat();
    in.options = c.stored;
    prepareOptionLines(in.options);
    // Both layouts must reach the same decision from the same stored options.
    for (const std::string& s : {boca(in), pa(in)}) {
      EXPECT_EQ(has(s, "INCLUDES $ 0.25 TAX"), c.tax) << s;
      EXPECT_EQ(has(s, "SEE IT TWICE"), c.advert) << s;
      // the theatre-name row of either stub
      EXPECT_EQ(has(s, "<RC340,370>ROXY") || has(s, "<RC005,630>ROXY"), c.stub) << s;
    }
  }
}

TEST(Pa2002Ticket, EveryRowWithAllOptionsOn) {
  TicketInput in = fullSeat();
  // Two digits pick the wider screen number layout. The one-digit form is tried in the stub test
  // further down.
  in.auditorium = 12;
  in.featureTitle = "THE GREAT ESCAPE";  // whole on the stub
  // Unlike the Boca ticket, price and ticket number have rows of their own, the restriction mark
  // is sent twice before the price, and the stub's title is not cut to eleven characters. The date
  // has two blanks before the time on the ticket and three on the stub.
  const std::string expected =
      "<F1><HW1,1>" + EOL + "<F9><HW2,1><RC003,001>WELCOME" + EOL + "<F5><HW2,2><RC043,001>ROXY" +
      EOL + "<F5><HW5,2><RC075,001>THE GREAT ESCAPE<F2><HW3,1><RC075,001>" + EOL +
      "<F5><HW3,3><RC150,001>MAR 14  7:30" + EOL + "<NR><EI><F12><HW2,2><RC235,665>R<DI>" + EOL +
      "<NR><EI><F3><HW2,4><RC200,305>R<DI>" + EOL + "<NR><F5><HW2,2><RC190,001>ADULT  $ 7.50 " +
      EOL + "<NR><F5><HW2,2><RC220,001># 1204 " + EOL +
      "<F9><HW1,1><RC255,001>INCLUDES $ 0.25 TAX" + EOL + "<RR><F9><HW1,1><RC010,460>19:05:09<NR>" +
      EOL + "<F9><HW1,1>" + EOL + "<F9><HW2,1><RC290,001>SEE IT TWICE" + EOL +
      "<F9><HW1,1><RC330,001>LINE 2" + EOL + "<F9><HW1,1><RC350,001>LINE 3" + EOL +
      "<NR><F9><HW1,1><RC002,660>19:05:09" + EOL + "<NR><F12><HW2,1><RC130,375>12" + EOL +
      "<NR><F12><HW3,1><RC010,660>12" + EOL + "<RR><F9><HW1,1><RC005,630>ROXY" + EOL +
      "<F3><HW1,1><RC005,610>THE GREAT ESCAPE" + EOL + "<F3><HW1,1><RC005,580>MAR 14   7:30" + EOL +
      "<F3><HW1,1><RC005,550>ADULT  $ 7.50 " + EOL + "<F3><HW1,1><RC005,520># 1204 " + EOL + "<p>";
  EXPECT_TRUE(sameBytes(pa(in), expected));
}

TEST(Pa2002Ticket, TitleRowBySignificantLength) {
  // The steps differ from Boca's: up to 7 characters, 8 to 11, 12 to 15, and 16. The second title
  // ends in blanks and still counts as 7, though the blanks are sent with it.
  struct Case {
    std::string title, size;
  } cases[] = {
      {"ABCDEFG", "<HW5,6>"},          {"ABCDEFG         ", "<HW5,6>"},
      {"ABCDEFGH", "<HW5,4>"},         {"ABCDEFGHIJK", "<HW5,4>"},
      {"ABCDEFGHIJKL", "<HW5,3>"},     {"ABCDEFGHIJKLMNO", "<HW5,3>"},
      {"ABCDEFGHIJKLMNOP", "<HW5,2>"},
  };
  for (const Case& c : cases) {
    TicketInput in = bareSeat();
    in.featureTitle = c.title;
    EXPECT_TRUE(has(pa(in), "ROXY" + EOL + "<F5>" + c.size + "<RC075,001>" + c.title +
                                "<F2><HW3,1><RC075,001>" + EOL + "<F5><HW3,3>"))
        << '"' << c.title << '"';
  }
}

TEST(Pa2002Ticket, ScreenNumberAndSecondTimeOnlyWithTheStub) {
  TicketInput in = fullSeat();
  in.options.stub = "N";
  const std::string noStub = pa(in);
  for (const char* row : {"<RC130,375>", "<RC010,660>", "<RC002,660>"})
    EXPECT_FALSE(has(noStub, row)) << row;
  // The first time of sale belongs to the ticket itself, so it is still sent when the stub is off.
  EXPECT_TRUE(has(noStub, "<RR><F9><HW1,1><RC010,460>19:05:09<NR>" + EOL));
  EXPECT_TRUE(has(noStub, "<NR><EI><F3><HW2,4><RC200,305>R<DI>" + EOL));  // restriction stays
  EXPECT_TRUE(endsWith(noStub, "<RC350,001>LINE 3" + EOL + "<p>"));

  in.options.stub = "Y";
  // One digit has positions of its own: <RC130,385> and <RC010,645>, where screen 12 was put at
  // <RC130,375> and <RC010,660>.
  EXPECT_TRUE(has(pa(in), "19:05:09" + EOL + "<NR><F12><HW2,2><RC130,385>7" + EOL +
                              "<NR><F12><HW3,3><RC010,645>7" + EOL + "<RR><F9>"));
}

TEST(FglTickets, FourSeatsOfTwoCategoriesInCommitOrder) {
  // Three of category 1 from number 100, one of category 3 from number 500.
  for (auto build : {&bocaTicket, &pa2002Ticket}) {
    // The four tickets are joined into one stream, as a sale would send them.
    std::string sale;
    for (float number : {100.0f, 101.0f, 102.0f, 500.0f}) {
      TicketInput in = bareSeat();
      in.ticketNumber = number;
      sale += joinPieces(build(in));
    }
    // The search only moves forward, from a number to the <p> behind it and on to the next number.
    // A ticket out of order, or one without its <p>, therefore ends in npos.
    std::size_t at = 0;
    for (const char* number : {"# 100 ", "# 101 ", "# 102 ", "# 500 "}) {
      at = sale.find(number, at);
      ASSERT_NE(at, std::string::npos) << number;
      at = sale.find("<p>", at);
      ASSERT_NE(at, std::string::npos) << number;
    }
    // <p> is three characters long, so this says that the last ticket's <p> ends the stream.
    EXPECT_EQ(at + 3, sale.size());
    int ends = 0;
    for (std::size_t p = sale.find("<p>"); p != std::string::npos; p = sale.find("<p>", p + 1))
      ++ends;
    // With the ordered search above, a count of four rules out a second <p> inside a ticket.
    EXPECT_EQ(ends, 4);
  }
}

TEST(FglTickets, WorkedExampleOfThePaRows) {
  TicketInput in = bareSeat();
  const std::string s = pa(in);
  EXPECT_TRUE(has(s, "<F5><HW3,3><RC150,001>MAR 14  7:30" + EOL));
  EXPECT_TRUE(has(s, "<NR><F5><HW2,2><RC220,001># 1204 " + EOL));
  // Turning on the stub adds a second date row, with three blanks before the time where the
  // ticket's row has two.
  in.options.stub = "Y";
  EXPECT_TRUE(has(pa(in), "<F3><HW1,1><RC005,580>MAR 14   7:30" + EOL));
}

}  // namespace
}  // namespace box
