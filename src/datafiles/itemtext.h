// Item text files: the plain-text form of the shared settings and schedules.
//
// A file is a run of items separated by commas or line ends. Blanks before an item are
// skipped; an item that starts with a double quote runs to the closing quote (commas and
// blanks inside belong to it, the quotes do not); an unquoted item runs to the next comma or
// line end and loses its trailing blanks. CR LF and a lone LF both end a line, and Ctrl-Z
// (1A hex) ends the file wherever it stands.
//
// The reader holds one small buffer and at most one item, so a file of any size or shape
// costs bounded memory: an item or line longer than kMaxItemBytes is cut to that length and
// the rest of it is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"

namespace box {

inline constexpr std::size_t kMaxItemBytes = 32767;

class ItemReader {
 public:
  // Opens a text file for reading (53 when it is missing).
  static Result<ItemReader> open(std::string_view dosName);
  // Opens a small text file that only editors replace (settings, the journal pointer) as a
  // program that keeps its files open reads it: from what it read of it before while that is
  // good (readWholeKept). A file too long to keep is read as `open` reads it.
  static Result<ItemReader> openKept(std::string_view dosName, KeptRead how);
  // Reads items out of bytes already in memory.
  static ItemReader fromBytes(std::string bytes);

  // Each read returns ReadPastEnd (62) at the end of the file and then leaves `out` as it
  // was, so a caller that skips the failure keeps the value it held.

  // The next item as text.
  Status readField(std::string& out);
  // The next item as a decimal number: its leading numeric part (sign, digits, point,
  // exponent), 0 when it does not start with a number. The whole item is consumed.
  Status readNumber(float& out);
  // A number item for a 16-bit variable, rounded to the nearest whole number (halves to
  // even); a value outside -32768..32767 is Overflow (6) and leaves `out` as it was.
  Status readInt16(std::int16_t& out);
  // The rest of the current line, commas and blanks kept, without its line end.
  Status readLine(std::string& out);

  bool atEnd();
  Status close();

 private:
  ItemReader() = default;
  int peek();  // next byte, or -1 at the end (Ctrl-Z included)
  int get();
  bool fill();
  void skipLineEnd();  // after a CR: a following LF belongs to it
  Status rawItem(std::string& out);

  std::optional<File> file_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  Status readError_;
};

// Composes an item text file in memory and writes it in one go: items of one line are joined
// by commas, text items in double quotes, lines ended by CR LF.
class ItemWriter {
 public:
  ItemWriter& text(std::string_view value);  // "value"
  // A text read back as it was: in quotes, unless it holds a double quote, which only an
  // unquoted item can carry (written as it stands; such a value has no comma, as read).
  ItemWriter& textAsRead(std::string_view value);
  ItemWriter& number(float value);          // 6.25, -3, 1000
  ItemWriter& raw(std::string_view value);  // as it stands, no quotes
  ItemWriter& endLine();
  // A whole line as it stands, for files read line by line.
  ItemWriter& line(std::string_view value);

  const std::string& bytes() const { return bytes_; }
  // Creates or replaces the file.
  Status save(std::string_view dosName) const;

 private:
  void separate();
  std::string bytes_;
  bool lineStarted_ = false;
};

}  // namespace box
