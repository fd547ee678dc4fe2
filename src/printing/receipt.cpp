// Receipt-printer tickets and stubs.
#include <string>
#include <utility>

#include "printing/text.h"
#include "printing/ticket.h"

namespace box {

using namespace printing_text;

namespace {

constexpr std::string_view kReset = "\x1b\x40";
constexpr std::string_view kMode5 = "\x1b\x21\x35";
constexpr std::string_view kMode4 = "\x1b\x21\x34";
constexpr std::string_view kRevOn = "\x1d\x42\x01";
constexpr std::string_view kRevOff{"\x1d\x42\x00", 3};
constexpr std::string_view kUpsideOn = "\x1b\x7b\x01";
constexpr std::string_view kUpsideOff{"\x1b\x7b\x00", 3};
constexpr std::string_view kPartialCut = "\x1b\x6d";
constexpr std::string_view kFullCut = "\x1b\x69";
constexpr std::string_view kIdpEnd{"\x1b\x50\x00", 3};

// The printer as a character device of 80 columns: every byte since the last line end takes
// a column, control bytes included, and a byte that would land in column 81 goes to a new
// line first. The ticket and the stub are one piece each, so that each goes out as one write.
class LineWriter {
 public:
  void put(std::string_view bytes) {
    for (char b : bytes) {
      if (column_ == 81) newLine();
      current_ += b;
      ++column_;
    }
  }
  void lineEnd() { newLine(); }
  // TAB(14): blanks up to column 14, or a new line indented by 13 blanks when past it.
  void advanceTo14() {
    if (column_ > 14) {
      lineEnd();
      put(std::string(13, ' '));
    } else {
      put(std::string(static_cast<std::size_t>(14 - column_), ' '));
    }
  }
  // A cut ends the piece, and the printer starts a fresh line without being sent one.
  void cut(std::string_view bytes) {
    put(bytes);
    endPiece();
    column_ = 1;
  }
  void endPiece() {
    if (!current_.empty()) pieces_.push_back(std::move(current_));
    current_.clear();
  }
  Pieces take() {
    endPiece();
    return std::move(pieces_);
  }

 private:
  void newLine() {
    current_ += "\r\n";
    column_ = 1;
  }
  Pieces pieces_;
  std::string current_;
  int column_ = 1;  // the column the next byte falls in
};

std::string auditoriumText(int auditorium) {
  return ticketMask(auditorium <= 9 ? "#" : "##", static_cast<float>(auditorium));
}

std::string dateText(const TicketInput& in) {
  return in.monthAbbrev + ticketMask(" ## ", static_cast<float>(in.day)) + " " + in.showTimeText;
}

void advertBlock(LineWriter& out, const TicketInput& in) {
  const auto& ad = in.advert;
  // The name is compared as stored here, unlike everywhere else on the ticket.
  if (in.printerName == "CITIZEN 231 THERMAL" || in.printerName == "EPSON TM-T85") {
    out.put(kReset);
    if (!isBlank(ad[0])) {
      out.put(std::string(42, '\xf9'));
      out.lineEnd();
    }
    out.put(kMode5);
    if (!isBlank(ad[0])) {
      out.put(ad[0]);
      out.lineEnd();
    }
    out.put(kReset);
    for (int i = 1; i < 3; ++i) {
      if (isBlank(ad[i])) continue;
      out.put(ad[i]);
      out.lineEnd();
    }
    return;
  }
  if (!isBlank(ad[0])) {
    out.put(std::string(40, '-'));
    out.lineEnd();
  }
  out.put("\x0e");
  for (const std::string& line : ad) {
    if (isBlank(line)) continue;
    out.put(line);
    out.lineEnd();
  }
}

void finishPiece(LineWriter& out, ReceiptFamily family, std::string_view cut) {
  if (family == ReceiptFamily::Idp3541) {
    out.put(kIdpEnd);
    out.lineEnd();
  } else if (isEscPos(family)) {
    out.cut(cut);
  }
}

}  // namespace

Pieces receiptTicket(const TicketInput& in) {
  const ReceiptFamily family = receiptFamily(in.printerName);
  const bool escPos = isEscPos(family);
  const bool t85 = family == ReceiptFamily::EpsonT85;
  const TicketOptions& opt = in.options;
  const int lineFeeds = clampLineFeeds(in.lineFeeds);
  const std::string name(trim(in.categoryName));
  const std::string price = ticketMask(" $##.##", in.price);

  LineWriter out;
  if (escPos) out.put(kReset);
  if (!isBlank(in.headerLine)) {
    out.put(in.headerLine);
    out.lineEnd();
  }
  if (escPos) out.put(kMode5);
  out.put(in.theatreName);
  out.lineEnd();
  if (opt.screenNumber == "Y") {
    out.put("Theatre #");
    out.put(auditoriumText(in.auditorium));
    out.lineEnd();
  }
  if (escPos) out.put(kMode4);
  if (t85) out.put(kRevOn);
  out.put(trimRight(in.featureTitle));
  out.lineEnd();
  if (t85) out.put(kRevOff);

  if (escPos) {
    out.put(kReset);
    out.put(kMode4);
  }
  out.put(dateText(in));
  if (isYesAnyCase(in.restrictedFlag)) {
    out.put(" **[R]**");
    out.lineEnd();
  }
  if (escPos) {
    out.put(kMode5);
    out.lineEnd();
    out.put(kMode5);
  }

  out.put(name);
  out.put(price);
  out.put(" - #");
  out.put(plainNumber(in.ticketNumber));
  out.advanceTo14();

  if (isYesAnyCase(opt.amusementTax)) {
    out.put(kReset);
    out.put("Price Includes ");
    out.put(ticketMask("$##.## Amusement Tax", in.tax));
    out.lineEnd();
  }
  if (opt.advert == "Y") advertBlock(out, in);
  if (isYesAnyCase(opt.timeSold)) {
    out.put(kReset);
    out.put(in.timeOfSale);
    out.lineEnd();
  }
  for (int i = 0; i < lineFeeds; ++i) out.lineEnd();
  finishPiece(out, family, kPartialCut);
  out.endPiece();

  if (isYesAnyCase(opt.stub)) {
    if (escPos) out.put(kReset);
    out.put(kUpsideOn);
    out.put("#");
    out.put(plainNumber(in.ticketNumber));
    out.advanceTo14();
    out.put(dateText(in));
    out.lineEnd();
    out.put(in.featureTitle);
    out.put("  ");
    out.put(name);
    out.put(price);
    out.lineEnd();
    out.put(in.theatreName);
    out.lineEnd();
    out.put(kUpsideOff);
    for (int i = 0; i < lineFeeds; ++i) out.lineEnd();
    finishPiece(out, family, kFullCut);
  }
  return out.take();
}

}  // namespace box
