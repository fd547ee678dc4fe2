/*
 * Supplies the small building blocks of the ticket streams: settings, clock values, printer names
 * and message-file bytes go in, and text, yes/no answers or printer control bytes come out. The
 * reset and the receipt drawer pulse both go through receiptFamily, so they agree on which printer
 * a stored name means. No state is kept between calls; the two void functions rewrite the object
 * they are given.
 */
#include "printing/ticket.h"

#include <cstdio>

#include "printing/text.h"

namespace box {

using namespace printing_text;

std::string joinPieces(const Pieces& pieces) {
  std::string out;
  for (const std::string& p : pieces) out += p;
  return out;
}

std::string prepareOptionLine(std::string_view stored) { return upper(trimRight(stored)); }

void prepareOptionLines(TicketOptions& options) {
  options.amusementTax = prepareOptionLine(options.amusementTax);
  options.screenNumber = prepareOptionLine(options.screenNumber);
  options.timeSold = prepareOptionLine(options.timeSold);
  options.advert = prepareOptionLine(options.advert);
}

std::string timeOfDayText(int hour, int minute, int second) {
  char buf[16];
  // The remainder leaves at most two digits, plus a sign for a negative value, so the result is
  // never cut by the 16-byte buffer.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
  return buf;
}

std::string_view monthAbbrev(int month) {
  static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (month < 1 || month > 12) return {};
  return kMonths[month - 1];
}

int clampLineFeeds(int count) { return count >= 1 && count <= 9 ? count : 5; }

void applyAdvertLines(std::array<std::string, 3>& lines, std::string_view fileBytes) {
  if (auto eof = fileBytes.find('\x1a'); eof != std::string_view::npos)
    fileBytes = fileBytes.substr(0, eof);
  for (std::string& line : lines) {
    // Tested before each line, so "A\r\nB" sets the first two entries and leaves the third alone,
    // while the empty middle line of "A\n\nB" does clear its entry.
    if (fileBytes.empty()) return;
    std::size_t nl = fileBytes.find('\n');
    std::string_view text = fileBytes.substr(0, nl);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line.assign(text);
    fileBytes = nl == std::string_view::npos ? std::string_view{} : fileBytes.substr(nl + 1);
  }
}

ReceiptFamily receiptFamily(std::string_view printerName) {
  std::string_view name = trimRight(printerName);
  if (name == "CITIZEN 231 THERMAL") return ReceiptFamily::Citizen231;
  if (name == "EPSON TM-T85") return ReceiptFamily::EpsonT85;
  if (name == "CITIZEN IDP3541") return ReceiptFamily::Idp3541;
  return ReceiptFamily::Other;
}

bool isEscPos(ReceiptFamily family) {
  return family == ReceiptFamily::Citizen231 || family == ReceiptFamily::EpsonT85;
}

std::string escPosReset(std::string_view printerName) {
  return isEscPos(receiptFamily(printerName)) ? std::string("\x1b@") : std::string{};
}

bool drawerPulseWanted(std::string_view pulseMode) {
  std::string_view mode = trimRight(pulseMode);
  return !mode.empty() && mode != "N";
}

bool drawerUtilityWanted(std::string_view pulseMode) { return upper(pulseMode) == "S"; }

std::string receiptDrawerPulse(std::string_view printerName) {
  if (receiptFamily(printerName) == ReceiptFamily::Idp3541)
    return std::string("\x1b\x07\r\n\x1c\r\n");
  // The length is given because the third byte is zero; without it the string would end after two
  // bytes.
  return std::string("\x1b\x70\x00\x19\x7d", 5);
}

std::string fglDrawerPulse() { return "1CH\r\n"; }

}  // namespace box
