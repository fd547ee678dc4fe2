// The capture viewer on hand-written captures of each printer family.
#include <gtest/gtest.h>

#include <string>

#include "siteprog/capview.h"

namespace box {
namespace {

using namespace std::string_literals;

// The rule is built in a loop because the line character takes three bytes in UTF-8, and the fill
// constructor of std::string repeats one char only.
std::string heading(const std::string& kind) {
  std::string h = "\u2500\u2500\u2500\u2500 " + kind + " ";
  for (int i = 0; i < 30; ++i) h += "\u2500";
  return h + "\n";
}

// Serves the same need as the loop in heading, for characters longer than one byte.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The partial cut closes the ticket, the full cut closes the stub, and the lone reset after that
// gets a section of its own. Literals holding a zero byte carry the s suffix, or they would stop
// at that byte. "\x1D" stands apart from the B after it because B is a hex digit and would be read
// as part of the escape.
TEST(CaptureViewer, ReceiptTicketStubAndReset) {
  // EPSON TM-T85, no header, 3 line feeds, stub on: ADULT 6.50, ticket 1234, MAR 14 7:30.
  const std::string cap = "\x1B@"s + "\x1B!5" + "BIJOU PALACE\r\n" + "\x1B!4" +
                          "\x1D"
                          "B\x01" +
                          "STAR WAGON\r\n" +
                          "\x1D"
                          "B\x00"s +
                          "\x1B@\x1B!4" + "MAR 14  7:30" + "\x1B!5\r\n" + "\x1B!5" +
                          "ADULT $ 6.50 - # 1234 " + "\r\n" + std::string(13, ' ') +
                          "\r\n\r\n\r\n" + "\x1Bm" + "\x1B@\x1B{\x01" + "# 1234  " +
                          "MAR 14  7:30\r\n" + "STAR WAGON  ADULT $ 6.50\r\n" + "BIJOU PALACE\r\n" +
                          "\x1B{\x00"s + "\r\n\r\n\r\n" + "\x1Bi" + "\x1B@";
  // Each CR LF comes out as one newline, and a newline is added after each cut so that the next
  // heading starts its own line. The byte after ESC ! is shown in hex, so the character 5 in the
  // capture reads as 35.
  EXPECT_EQ(viewCapture(cap),
            heading("Ticket 1") +
                "\u00ABESC @\u00BB\u00ABESC ! 35\u00BBBIJOU PALACE\n"
                "\u00ABESC ! 34\u00BB\u00ABREVERSE ON\u00BBSTAR WAGON\n"
                "\u00ABREVERSE OFF\u00BB\u00ABESC @\u00BB\u00ABESC ! 34\u00BBMAR 14  7:30\u00ABESC "
                "! 35\u00BB\n"
                "\u00ABESC ! 35\u00BBADULT $ 6.50 - # 1234 \n" +
                std::string(13, ' ') + "\n\n\n\u00ABPARTIAL CUT\u00BB\n" +
                heading("Stub 1 (printed upside down)") +
                "\u00ABESC @\u00BB\u00ABUPSIDE DOWN ON\u00BB# 1234  MAR 14  7:30\n"
                "STAR WAGON  ADULT $ 6.50\n"
                "BIJOU PALACE\n"
                "\u00ABUPSIDE DOWN OFF\u00BB\n\n\n\u00ABCUT\u00BB\n" +
                heading("Printer commands") + "\u00ABESC @\u00BB\n");
}

// Three resets and the IDP END sequence stand inside this form without splitting it: everything up
// to the cut stays under one heading. Nothing follows the cut, so there is no section for printer
// commands.
TEST(CaptureViewer, ReceiptRefundForm) {
  // Two CHILD tickets at 4.00 refunded.
  const std::string line21 = std::string(21, '\xCD');
  const std::string blanks = std::string(28, '_');
  // The capture holds single high bytes, B3 for the bar and CD for the double rule. The viewer
  // must turn them into UTF-8 characters, which is why the expected text below spells them
  // differently.
  const std::string cap =
      "\x1B@\x1B!4"s + "   TICKET REFUNDS\r\n" + line21 + "\r\n" + "\x1B@\x1B!5" +
      "  FEATURE\xB3 STAR WAGON      \r\n" + "DATE/TIME\xB3 03-14-2026  7:30\r\n" +
      "   SERIES\xB3 CHILD $4.00\r\n" + "  REFUNDS\xB3 2\r\n" + "    TOTAL\xB3 $8.00\r\n" +
      "\x1B!4" + line21 + "\r\n" + "\x1B@" + "\r\n" +
      "REASON:   ( ) Overpunch   ( ) Cash Refund\r\n" + std::string(42, '_') + "\r\n" +
      std::string(42, '_') + "\r\n\r\n" + "FOR CIRCUIT REFUND VERIFICATION PURPOSES: \r\n" +
      "Customer Name\xB3" + blanks + "\r\n" + "Mail Address \xB3" + blanks + "\r\n" +
      "City/St/Zip  \xB3" + blanks + "\r\n" + "Daytime Phone\xB3" + blanks + "\r\n" +
      "\r\n\r\n\r\n\r\n" + "\x1BP\x00\r\n"s + "\x1Bi";
  // Stands for the same 21 columns as line21, but in three-byte characters.
  const std::string dbl = repeat("\u2550", 21);
  EXPECT_EQ(viewCapture(cap),
            heading("Refund form 1") + "\u00ABESC @\u00BB\u00ABESC ! 34\u00BB   TICKET REFUNDS\n" +
                dbl + "\n" +
                "\u00ABESC @\u00BB\u00ABESC ! 35\u00BB  FEATURE\u2502 STAR WAGON      \n"
                "DATE/TIME\u2502 03-14-2026  7:30\n"
                "   SERIES\u2502 CHILD $4.00\n"
                "  REFUNDS\u2502 2\n"
                "    TOTAL\u2502 $8.00\n"
                "\u00ABESC ! 34\u00BB" +
                dbl + "\n" + "\u00ABESC @\u00BB\n" + "REASON:   ( ) Overpunch   ( ) Cash Refund\n" +
                std::string(42, '_') + "\n" + std::string(42, '_') +
                "\n\nFOR CIRCUIT REFUND VERIFICATION PURPOSES: \n" + "Customer Name\u2502" +
                blanks + "\n" + "Mail Address \u2502" + blanks + "\n" + "City/St/Zip  \u2502" +
                blanks + "\n" + "Daytime Phone\u2502" + blanks + "\n\n\n\n\n" +
                "\u00ABIDP END\u00BB\n\u00ABCUT\u00BB\n");
}

TEST(CaptureViewer, BocaTicketsWithDrawerPulse) {
  // Printer-driven drawer, then tickets 1234 and 1235 of ADULT 6.50; every option off.
  const std::string ticket = [] {
    // The first literal is made a std::string because two plain literals cannot be added with +.
    return std::string("<F1><HW1,1>\r\n") + "<F9><HW1,1><RC003,001>\r\n" +
           "<F9><HW2,1><RC025,001>BIJOU PALACE\r\n" +
           "<F6><HW1,1><RC065,001>STAR WAGON<F2><HW1,1><RC075,001>\r\n";
  }();
  // The pulse comes once, before the first ticket, and nothing but <p> separates the two tickets,
  // so the viewer has to split there without a cut or a line end.
  const std::string cap = "1CH\r\n" + ticket +
                          "<NR><F9><B><HW2,1><RC153,001>ADULT $ 6.50 # 1234 \r\n" +
                          "<F9><HW2,2><RC117,001>MAR 14 7:30\r\n<p>" + ticket +
                          "<NR><F9><B><HW2,1><RC153,001>ADULT $ 6.50 # 1235 \r\n" +
                          "<F9><HW2,2><RC117,001>MAR 14 7:30\r\n<p>";
  // Commands that follow one another share one pair of marks, and printed text closes the pair:
  // the STAR WAGON line has a group on each side of its title. The drawer line is kept out of this
  // shared part because the second ticket has none.
  const std::string shown =
      "\u00AB<F1><HW1,1>\u00BB\n\u00AB<F9><HW1,1><RC003,001>\u00BB\n\u00AB<F9><HW2,1><RC025,001>"
      "\u00BBBIJOU PALACE\n"
      "\u00AB<F6><HW1,1><RC065,001>\u00BBSTAR WAGON\u00AB<F2><HW1,1><RC075,001>\u00BB\n";
  // The 1CH line is shown under the first ticket and does not become a section by itself. Each <p>
  // gains a newline that the capture does not have.
  EXPECT_EQ(viewCapture(cap),
            heading("Ticket 1") + "\u00ABDRAWER\u00BB 1CH\n" + shown +
                "\u00AB<NR><F9><B><HW2,1><RC153,001>\u00BBADULT $ 6.50 # 1234 \n"
                "\u00AB<F9><HW2,2><RC117,001>\u00BBMAR 14 7:30\n\u00AB<p>\u00BB\n" +
                heading("Ticket 2") + shown +
                "\u00AB<NR><F9><B><HW2,1><RC153,001>\u00BBADULT $ 6.50 # 1235 \n"
                "\u00AB<F9><HW2,2><RC117,001>\u00BBMAR 14 7:30\n\u00AB<p>\u00BB\n");
}

// The second 1CH comes straight after the reset, with no line end between them. A viewer that
// looked for the pulse just at the start of the capture or of a line would miss it.
TEST(CaptureViewer, EveryBocaSalesDrawerPulseIsMarked) {
  // Two sales on a Boca build, each opening the drawer; the first sale's reset ends its piece.
  const std::string sale = "1CH\r\n<F9><HW2,1><RC153,001>ADULT $ 6.50\r\n<p>";
  const std::string cap = sale + "\x1B@" + sale + "\x1B@";
  const std::string shown = viewCapture(cap);
  const std::string drawer = "\u00ABDRAWER\u00BB 1CH\n";
  int marked = 0;
  // Counts the marked pulses; stepping on by one is enough because two matches cannot overlap.
  for (auto at = shown.find(drawer); at != std::string::npos; at = shown.find(drawer, at + 1))
    ++marked;
  EXPECT_EQ(marked, 2) << shown;
  // The reset and the second pulse must be neighbours in the output too, with no heading or
  // newline put between them.
  EXPECT_NE(shown.find("\u00ABESC @\u00BB" + drawer), std::string::npos) << shown;
}

// The stub lines, from <RR> on, belong to the same ticket because no <p> comes before them. The
// refund after it is numbered 1, not 2, so tickets and refund forms are counted separately. Its
// capture holds just the head of a refund ticket, which is enough for the viewer to name it.
TEST(CaptureViewer, Pa2002TicketWithStubAndRefundTicket) {
  const std::string cap =
      "<F1><HW1,1>\r\n<F9><HW2,1><RC003,001>\r\n<F5><HW2,2><RC043,001>BIJOU PALACE\r\n"
      "<F5><HW5,4><RC075,001>STAR WAGON<F2><HW3,1><RC075,001>\r\n"
      "<F5><HW3,3><RC150,001>MAR 14  7:30\r\n"
      "<NR><F5><HW2,2><RC190,001>ADULT $ 6.50 \r\n"
      "<NR><F5><HW2,2><RC220,001># 1204 \r\n"
      "<RR><F9><HW1,1><RC005,630>BIJOU PALACE\r\n"
      "<F3><HW1,1><RC005,610>STAR WAGON\r\n"
      "<F3><HW1,1><RC005,580>MAR 14   7:30\r\n"
      "<F3><HW1,1><RC005,550>ADULT $ 6.50 \r\n"
      "<F3><HW1,1><RC005,520># 1204 \r\n<p>"
      "<F1><HW1,1>\r\n<F9><HW2,1><RC003,001>Cashier:\r\n"
      "<EI><F5><HW5,6><RC075,001>REFUND<F2><HW3,1><RC075,001><DI>\r\n<p>";
  EXPECT_EQ(viewCapture(cap),
            heading("Ticket 1") +
                "\u00AB<F1><HW1,1>\u00BB\n\u00AB<F9><HW2,1><RC003,001>\u00BB\n"
                "\u00AB<F5><HW2,2><RC043,001>\u00BBBIJOU PALACE\n"
                "\u00AB<F5><HW5,4><RC075,001>\u00BBSTAR WAGON\u00AB<F2><HW3,1><RC075,001>\u00BB\n"
                "\u00AB<F5><HW3,3><RC150,001>\u00BBMAR 14  7:30\n"
                "\u00AB<NR><F5><HW2,2><RC190,001>\u00BBADULT $ 6.50 \n"
                "\u00AB<NR><F5><HW2,2><RC220,001>\u00BB# 1204 \n"
                "\u00AB<RR><F9><HW1,1><RC005,630>\u00BBBIJOU PALACE\n"
                "\u00AB<F3><HW1,1><RC005,610>\u00BBSTAR WAGON\n"
                "\u00AB<F3><HW1,1><RC005,580>\u00BBMAR 14   7:30\n"
                "\u00AB<F3><HW1,1><RC005,550>\u00BBADULT $ 6.50 \n"
                "\u00AB<F3><HW1,1><RC005,520>\u00BB# 1204 \n\u00AB<p>\u00BB\n" +
                heading("Refund form 1") +
                "\u00AB<F1><HW1,1>\u00BB\n\u00AB<F9><HW2,1><RC003,001>\u00BBCashier:\n"
                "\u00AB<EI><F5><HW5,6><RC075,001>\u00BBREFUND\u00AB<F2><HW3,1><RC075,001><DI>"
                "\u00BB\n\u00AB<p>\u00BB\n");
}

// The bell byte appears as its two hex digits between marks, while the lone < stays ordinary text.
// The last line has no line end in the capture but gets one in the view.
TEST(CaptureViewer, PlainTextAndStrayBytes) {
  // A printer without control sequences, a '<' that is no command, and a stray control byte.
  EXPECT_EQ(viewCapture("PRICE < 5\x07\r\nEND"),
            heading("Ticket 1") + "PRICE < 5\u00AB07\u00BB\nEND\n");
  // An empty capture gives no heading at all, not an empty first ticket.
  EXPECT_EQ(viewCapture(""), "");
}

}  // namespace
}  // namespace box
