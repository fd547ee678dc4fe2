// Ticket byte streams: receipt printers (ESC/POS, IDP, plain), Boca FGL and PA2002 FGL.
//
// Everything here builds bytes from plain values and touches no device. The commit fills
// one TicketInput per seat, in category order 1-6 and ticket-number order within a category,
// and sends the pieces one by one.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace box {

// The bytes of one printed seat as the printer writes the commit sends: the ticket, then its
// stub when one is printed. A printer fault is handled per piece: a Retry sends what the
// printer did not take of it. Concatenated, the pieces are the whole stream.
using Pieces = std::vector<std::string>;
std::string joinPieces(const Pieces& pieces);

// QVS.CFG option lines as the terminal holds them: as stored in the receipt build, after
// prepareOptionLines in the FGL builds. Each stream applies its own comparison.
struct TicketOptions {
  std::string stub;          // line 37: "Y" any case (FGL: upper-cased, not trimmed)
  std::string screenNumber;  // line 39: "Y"
  std::string advert;        // line 40: "Y"; "N" also skips reading the message file
  std::string timeSold;      // line 41: "Y" (receipt: any case)
  std::string amusementTax;  // line 42: "Y" (receipt: any case)
};

// The FGL builds' per-commit preparation of lines 39-42: trailing blanks removed, upper case.
// The terminal keeps the result for the rest of the run (it is also what the options block
// shows). Line 37 is left as stored.
std::string prepareOptionLine(std::string_view stored);
void prepareOptionLines(TicketOptions& options);

struct TicketInput {
  std::string theatreName;     // QVS.CFG line 2, as stored
  std::string headerLine;      // QVS.CFG line 19, as stored
  std::string featureTitle;    // feature file item 1, as stored
  std::string monthAbbrev;     // "JAN".."DEC" from the sales date
  int day = 0;                 // day of the month of the sales date
  std::string showTimeText;    // time text of the current showing, e.g. "7:30"
  int auditorium = 0;          // screen number of the current showing
  std::string restrictedFlag;  // "Y" in any case = age-restricted
  std::string categoryName;    // as read from QVS.CFG (each stream trims its own way)
  float price = 0;             // base price plus tax
  float tax = 0;               // the tax part alone
  float ticketNumber = 0;      // the number of this seat
  TicketOptions options;
  // The first three lines of data\admsgN.TXT (see applyAdvertLines), printed when line 40 is on.
  std::array<std::string, 3> advert;
  // Time of printing as "hh:mm:ss" (timeOfDayText), taken just before the ticket is built.
  std::string timeOfSale;
  // Receipt build only: printer1.dat item 1 as stored, and item 2 (1-9; otherwise 5).
  std::string printerName;
  int lineFeeds = 5;
};

// "hh:mm:ss", two digits each, 24-hour clock.
std::string timeOfDayText(int hour, int minute, int second);

// "JAN".."DEC"; empty for a month outside 1-12 (the caller then keeps its previous text).
std::string_view monthAbbrev(int month);

// Line-feed count of printer1.dat item 2: 1-9 as given, anything else 5.
int clampLineFeeds(int count);

// Reads the advertising message file's bytes: its first three lines, whole (CR LF or LF,
// trailing blanks kept, stopping at Ctrl-Z), replace lines[0..2]. Lines the file does not
// have keep their previous values; a missing file means not calling this at all.
void applyAdvertLines(std::array<std::string, 3>& lines, std::string_view fileBytes);

// Receipt printers, chosen by printer1.dat item 1 compared after removing trailing blanks.
enum class ReceiptFamily {
  Citizen231,  // "CITIZEN 231 THERMAL" (ESC/POS)
  EpsonT85,    // "EPSON TM-T85" (ESC/POS, reverse title)
  Idp3541,     // "CITIZEN IDP3541"
  Other,       // plain text
};
ReceiptFamily receiptFamily(std::string_view printerName);
bool isEscPos(ReceiptFamily family);

// ESC "@" for the two ESC/POS printers, empty otherwise (sent at each screen build).
std::string escPosReset(std::string_view printerName);

// The receipt build's ticket and, when line 37 is "Y" in any case, its stub.
Pieces receiptTicket(const TicketInput& in);

// Boca FGL: main part, stub when upper(line 37) is "Y", then "<p>" without a line end.
Pieces bocaTicket(const TicketInput& in);
// The Boca stub title: the first 11 characters of the title, blank-padded to 11.
std::string bocaStubTitle(std::string_view featureTitle);

// PA2002 FGL: main part, stub when upper(line 37) is "Y", then "<p>" without a line end.
Pieces pa2002Ticket(const TicketInput& in);

// Drawer pulse through the printer when `pulseMode` (printer1.dat item 3) is neither "N"
// nor blank.
bool drawerPulseWanted(std::string_view pulseMode);
// The serial drawer's utility runs for "S" in any case. Trailing blanks count: only a quoted
// item keeps them, and a quoted "S " is not the serial drawer (its pulse still goes out).
bool drawerUtilityWanted(std::string_view pulseMode);
// Receipt printers: 1B 07, CR LF, 1C, CR LF for the IDP; 1B 70 00 19 7D for every other name.
std::string receiptDrawerPulse(std::string_view printerName);
// FGL printers: "1CH" CR LF.
std::string fglDrawerPulse();

}  // namespace box
