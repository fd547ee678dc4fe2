// FGL ticket streams of the Boca and PA2002 ticket printers: one piece per row.
#include <string>
#include <utility>

#include "printing/text.h"
#include "printing/ticket.h"

namespace box {

using namespace printing_text;

namespace {

// The blanks in the mask are the separators between month, day and time, so each caller passes the
// spacing its row needs.
std::string day(const TicketInput& in, std::string_view mask) {
  return ticketMask(mask, static_cast<float>(in.day));
}

// The caller picks the mask to fit the number, "#" up to 9 and "##" from 10, since a number too
// wide for its mask would be marked with "%".
std::string screen(int auditorium, std::string_view mask) {
  return ticketMask(mask, static_cast<float>(auditorium));
}

// Category names lose their leading blanks only.
std::string category(const TicketInput& in) { return std::string(trimLeft(in.categoryName)); }

// Either case of "y" counts here, while the other options in the two ticket builders must be
// exactly "Y".
bool stubOn(const TicketInput& in) { return upper(in.options.stub) == "Y"; }

// The rows as printer writes: the main part, and the stub with the print command; without a
// stub, one write.
Pieces mainAndStub(Pieces rows, std::size_t stubFrom, bool stub) {
  Pieces parts(stub ? 2 : 1);
  // Rows keep their order and only the split point matters: with 12 rows and stubFrom 9, rows 0 to
  // 8 are joined in parts[0] and rows 9 to 11 in parts[1]. Without a stub there is no parts[1], so
  // every row has to go to parts[0].
  for (std::size_t i = 0; i < rows.size(); ++i) parts[stub && i >= stubFrom ? 1 : 0] += rows[i];
  return parts;
}
bool restricted(const TicketInput& in) { return upper(in.restrictedFlag) == "Y"; }

}  // namespace

// Cuts or pads to exactly 11 characters: "JAWS" gets 7 blanks after it, and an empty title becomes
// 11 blanks.
std::string bocaStubTitle(std::string_view featureTitle) {
  std::string title(featureTitle.substr(0, 11));
  title.resize(11, ' ');
  return title;
}

Pieces bocaTicket(const TicketInput& in) {
  const TicketOptions& opt = in.options;
  const bool screenOn = opt.screenNumber == "Y";
  const bool timeOn = opt.timeSold == "Y";
  const bool advertOn = opt.advert == "Y";
  // Trailing blanks do not count when the title's size is chosen, though the title itself is
  // printed as stored.
  const std::size_t titleLength = trimRight(in.featureTitle).size();
  const std::string number = plainNumber(in.ticketNumber);

  Rows r;
  r.line("<F1><HW1,1>");
  r.line("<F9><HW1,1><RC003,001>" + in.headerLine);
  r.line("<F9><HW2,1><RC025,001>" + in.theatreName);
  // The limits are inclusive: 6 characters still take the first form, 7 to 11 the second, 12 to 15
  // the third, and 16 or more the last. Each row also switches the font again after the title.
  if (titleLength <= 6)
    r.line("<F6><HW1,2><RC065,001>" + in.featureTitle + "<F2><HW1,1><RC075,001>");
  else if (titleLength <= 11)
    r.line("<F6><HW1,1><RC065,001>" + in.featureTitle + "<F2><HW1,1><RC075,001>");
  else if (titleLength <= 15)
    r.line("<F9><HW3,2><RC065,001>" + in.featureTitle + "<F2><HW1,1><RC075,001>");
  else
    r.line("<F2><HW4,2><RC065,001>" + in.featureTitle + "<F9><HW2,1><RC065,001>");
  // The mask's own blanks keep category, price and number apart: a price of 12.50 adds " $12.50 "
  // and the "#" of the ticket number follows directly.
  r.line("<NR><F9><B><HW2,1><RC153,001>" + category(in) + ticketMask(" $##.## ", in.price) + "#" +
         number);
  r.line("<F9><HW2,2><RC117,001>" + in.monthAbbrev + day(in, " ## ") + in.showTimeText);
  if (opt.amusementTax == "Y")
    r.line("<F9><HW1,1><RC190,001>" + ticketMask("INCLUDES $##.## ", in.tax) + "TAX");
  // Sent without CR LF, so whatever row comes next continues on the same line; the stub's copy of
  // the time does end its line.
  if (timeOn) r.bytes("<F9><HW1,1><RC030,310>" + in.timeOfSale);
  // All three advert lines go out even when blank, whereas the receipt ticket skips blank ones.
  if (advertOn) {
    r.bytes("<LT3><RC215,001><HXR415>");
    r.line("<F9><HW1,1>");
    r.line("<F9><HW2,1><RC225,001>" + in.advert[0]);
    r.line("<F9><HW1,1><RC265,001>" + in.advert[1]);
    r.line("<F9><HW1,1><RC285,001>" + in.advert[2]);
  }
  if (screenOn) {
    if (in.auditorium >= 10)
      r.line("<NR><F6><HW2,1><RC125,315>" + screen(in.auditorium, "##"));
    else
      r.line("<NR><F12><HW1,1><RC140,330>" + screen(in.auditorium, "#"));
  }

  // This has to be read after the last main row and before the first stub row, because mainAndStub
  // splits at this index.
  const std::size_t stubFrom = r.count();
  if (stubOn(in)) {
    // The age-restriction mark is a stub row on this printer.
    if (restricted(in)) r.bytes("<RR><EI><F10><HW3,3><RC345,160>R<DI>");
    if (timeOn) r.line("<RR><F9><HW1,1><RC340,025>" + in.timeOfSale);
    if (screenOn) {
      if (in.auditorium >= 10)
        r.line("<RR><F12><HW2,2><RC460,173>" + screen(in.auditorium, "##"));
      else
        r.line("<RR><F12><HW2,3><RC510,173>" + screen(in.auditorium, "#"));
    }
    r.line("<RR><F9><HW1,1><RC340,370>" + in.theatreName);
    r.line("<F9><HW2,2><RC340,345>" + bocaStubTitle(in.featureTitle));
    r.line("<RR><F3><HW1,1><RC340,198>" + in.monthAbbrev + day(in, " ##  ") + in.showTimeText);
    r.bytes("<F6><HW1,1><RC340,305>" + category(in));
    r.line("<F6><HW1,1><RC340,255>" + ticketMask("$##.## ", in.price));
    r.line("<RR><F9><HW1,1><RC510,025>#" + number);
  }
  // Added outside the stub block, so that a ticket without a stub gets its print command too; with
  // a stub it ends the second piece.
  r.bytes("<p>");
  return mainAndStub(r.take(), stubFrom, stubOn(in));
}

// Works like bocaTicket, with rows collected first and then split by mainAndStub, but has its own
// title limits and prints the full title on the stub.
Pieces pa2002Ticket(const TicketInput& in) {
  const TicketOptions& opt = in.options;
  const bool screenOn = opt.screenNumber == "Y";
  const bool timeOn = opt.timeSold == "Y";
  const std::size_t titleLength = trimRight(in.featureTitle).size();
  // Built once because the main part and the stub both put it straight after the category; its
  // leading blank separates the two.
  const std::string price = ticketMask(" $##.## ", in.price);
  const std::string number = plainNumber(in.ticketNumber);

  Rows r;
  r.line("<F1><HW1,1>");
  r.line("<F9><HW2,1><RC003,001>" + in.headerLine);
  r.line("<F5><HW2,2><RC043,001>" + in.theatreName);
  // Only the second number changes with the length: 6 up to 7 characters, 4 up to 11, 3 up to 15,
  // then 2. A 12-character title therefore gets "<HW5,3>".
  const char* size = titleLength <= 7    ? "<HW5,6>"
                     : titleLength <= 11 ? "<HW5,4>"
                     : titleLength <= 15 ? "<HW5,3>"
                                         : "<HW5,2>";
  // The conversion to std::string is needed because size is a plain pointer, and two C strings
  // cannot be joined with "+".
  r.line("<F5>" + std::string(size) + "<RC075,001>" + in.featureTitle + "<F2><HW3,1><RC075,001>");
  r.line("<F5><HW3,3><RC150,001>" + in.monthAbbrev + day(in, " ## ") + " " + in.showTimeText);
  // The age-restriction mark is on the main part, in two sizes.
  if (restricted(in)) {
    r.line("<NR><EI><F12><HW2,2><RC235,665>R<DI>");
    r.line("<NR><EI><F3><HW2,4><RC200,305>R<DI>");
  }
  r.line("<NR><F5><HW2,2><RC190,001>" + category(in) + price);
  r.line("<NR><F5><HW2,2><RC220,001>#" + number);
  if (opt.amusementTax == "Y")
    r.line("<F9><HW1,1><RC255,001>" + ticketMask("INCLUDES $##.## ", in.tax) + "TAX");
  if (timeOn) r.line("<RR><F9><HW1,1><RC010,460>" + in.timeOfSale + "<NR>");
  if (opt.advert == "Y") {
    r.line("<F9><HW1,1>");
    r.line("<F9><HW2,1><RC290,001>" + in.advert[0]);
    r.line("<F9><HW1,1><RC330,001>" + in.advert[1]);
    r.line("<F9><HW1,1><RC350,001>" + in.advert[2]);
  }

  // Screen number and the second time of sale ride on the stub edge only.
  const std::size_t stubFrom = r.count();
  if (stubOn(in)) {
    if (timeOn) r.line("<NR><F9><HW1,1><RC002,660>" + in.timeOfSale);
    // With the stub off this block is skipped, so the auditorium number is then printed nowhere,
    // even if its option is "Y".
    if (screenOn) {
      // The number appears twice on the stub, and one digit or two changes both the size and the
      // position of each copy.
      if (in.auditorium >= 10) {
        r.line("<NR><F12><HW2,1><RC130,375>" + screen(in.auditorium, "##"));
        r.line("<NR><F12><HW3,1><RC010,660>" + screen(in.auditorium, "##"));
      } else {
        r.line("<NR><F12><HW2,2><RC130,385>" + screen(in.auditorium, "#"));
        r.line("<NR><F12><HW3,3><RC010,645>" + screen(in.auditorium, "#"));
      }
    }
    r.line("<RR><F9><HW1,1><RC005,630>" + in.theatreName);
    r.line("<F3><HW1,1><RC005,610>" + in.featureTitle);
    r.line("<F3><HW1,1><RC005,580>" + in.monthAbbrev + day(in, " ## ") + "  " + in.showTimeText);
    r.line("<F3><HW1,1><RC005,550>" + category(in) + price);
    r.line("<F3><HW1,1><RC005,520>#" + number);
  }
  r.bytes("<p>");
  return mainAndStub(r.take(), stubFrom, stubOn(in));
}

}  // namespace box
