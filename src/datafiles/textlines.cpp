/*
 * Splits a text into lines that remember their own line ends, lets a caller replace or add lines,
 * and joins everything again. An unchanged text comes back byte for byte, because the ends and the
 * part from Ctrl-Z on are stored and not normalised. The item helpers at the end prepare a value
 * for such a line: test it first, then format it.
 */
#include "datafiles/textlines.h"

#include "platform/file.h"

namespace box {

TextLines TextLines::fromBytes(std::string_view bytes) {
  TextLines t;
  const std::size_t stop = bytes.find('\x1A');
  if (stop != std::string_view::npos) {
    t.tail_ = std::string(bytes.substr(stop));
    bytes = bytes.substr(0, stop);
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t cut = bytes.find_first_of("\r\n", i);
    Line l;
    // The last line may have no end: "a", CR, LF, "b" gives "a" with CR LF and "b" with an empty
    // end. A text that finishes with a line end gets no extra empty line.
    if (cut == std::string_view::npos) {
      l.text = std::string(bytes.substr(i));
      i = bytes.size();
    } else {
      l.text = std::string(bytes.substr(i, cut - i));
      const bool crlf = bytes[cut] == '\r' && cut + 1 < bytes.size() && bytes[cut + 1] == '\n';
      l.end = std::string(bytes.substr(cut, crlf ? 2 : 1));
      i = cut + l.end.size();
    }
    t.lines_.push_back(std::move(l));
  }
  if (!t.lines_.empty() && !t.lines_.front().end.empty()) t.newline_ = t.lines_.front().end;
  return t;
}

Result<TextLines> TextLines::load(std::string_view dosName) {
  Result<File> f = File::open(dosName, OpenMode::Input);
  if (!f) {
    if (f.code() == ErrorCode::FileNotFound) return TextLines{};
    return f.status();
  }
  Result<std::uint64_t> size = f->size();
  if (!size) return size.status();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(*size));
  Result<std::size_t> got = f->read(buf);
  const Status closed = f->close();
  if (!got) return got.status();
  if (!closed) return closed;
  // Takes the count really read, which may be less than the buffer's size.
  return fromBytes(std::string_view(reinterpret_cast<const char*>(buf.data()), *got));
}

std::string_view TextLines::line(int n) const {
  if (n < 1 || n > count()) return {};
  return lines_[static_cast<std::size_t>(n - 1)].text;
}

void TextLines::set(int n, std::string_view text) {
  if (n < 1) return;
  if (n > count() && !lines_.empty() && lines_.back().end.empty()) lines_.back().end = newline_;
  while (count() < n) {
    lines_.push_back({std::string(), newline_});
    keepApart(count());
  }
  lines_[static_cast<std::size_t>(n - 1)].text = std::string(text);
  keepApart(n);
}

void TextLines::keepApart(int n) {
  // A lone CR before an empty line ended by LF would read back as one CR LF.
  if (n < 2) return;
  Line& l = lines_[static_cast<std::size_t>(n - 1)];
  // CR followed by LF becomes CR, CR LF, which reads back as two lines again.
  if (l.text.empty() && l.end == "\n" && lines_[static_cast<std::size_t>(n - 2)].end == "\r")
    l.end = "\r\n";
}

std::string TextLines::bytes() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += l.end;
  }
  return out + tail_;
}

Status TextLines::save(std::string_view dosName) const { return replaceFile(dosName, bytes()); }

bool storableItem(std::string_view value) {
  // The cast keeps bytes from 80 hex up from counting as negative, and so as control characters,
  // where char is signed.
  for (char c : value)
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Nothing inside the value is escaped, so it has to pass storableItem first. The value a,b gets
// quotes even when the old line had none.
std::string itemLine(std::string_view value, std::string_view oldLine) {
  const std::size_t first = oldLine.find_first_not_of(' ');
  const bool wasQuoted = first != std::string_view::npos && oldLine[first] == '"';
  const bool needs = value.find(',') != std::string_view::npos ||
                     (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (wasQuoted || needs) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

}  // namespace box
