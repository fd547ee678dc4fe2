// Small text helpers shared by the printer streams (not part of the printing API).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "datafiles/mask.h"
#include "platform/dosname.h"
#include "platform/text.h"
#include "printing/ticket.h"

namespace box::printing_text {

inline std::string_view trimRight(std::string_view s) { return trimBlanksRight(s); }
inline std::string_view trimLeft(std::string_view s) { return trimBlanksLeft(s); }
inline std::string_view trim(std::string_view s) { return trimBlanks(s); }
inline bool isBlank(std::string_view s) { return trimBlanksRight(s).empty(); }

// Upper case as the old box office did it: only a-z change; code page 437 letters stay.
inline std::string upper(std::string_view s) { return upperAscii(s); }
inline bool isYesAnyCase(std::string_view s) { return upper(s) == "Y"; }

// A printer stream as pieces, one per row, which the sender writes one by one.
class Rows {
 public:
  // A row followed by CR LF.
  void line(std::string text) { pieces_.push_back(std::move(text) + "\r\n"); }
  // Bytes with no line end: the next row follows directly.
  void bytes(std::string text) { pieces_.push_back(std::move(text)); }
  Pieces take() { return std::move(pieces_); }
  std::size_t count() const { return pieces_.size(); }

 private:
  Pieces pieces_;
};

// A ticket mask: the text ahead of the first digit position, "$" included, is sent as it
// stands, so an amount too wide for its digits reads " $%100.00 ". (Refund forms use the
// mask whole, where the "%" goes in front of the "$".)
inline std::string ticketMask(std::string_view mask, float value) {
  const std::size_t digits = mask.find_first_of("#.");
  if (digits == std::string_view::npos || digits == 0) return formatMask(mask, value);
  return std::string(mask.substr(0, digits)) + formatMask(mask.substr(digits), value);
}

}  // namespace box::printing_text
