/*
 * Turns a captured printer stream into readable text in one pass over the bytes. Viewer::run sends
 * printable bytes to the current piece as UTF-8 and control sequences as markers, and a cut or
 * "<p>" closes the piece through endPiece. flush then puts a heading above the piece, appends it
 * to the output and starts an empty one. The output and the numbering of tickets, stubs and forms
 * build up inside the Viewer, so viewCapture makes a new one for each capture.
 */
#include "siteprog/capview.h"

#include <cstdio>
#include <vector>

#include "console/cp437.h"

namespace box {

namespace {

std::string hex(unsigned char b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

std::string marker(std::string_view name) { return "\u00AB" + std::string(name) + "\u00BB"; }

// Whether `line` is nothing but markers: a printer command that ends a piece (ESC @ after the
// last ticket of a sale) stands at the start of the next piece's first line.
bool onlyMarkers(std::string_view line) {
  // The markers are peeled off the front one by one: "«ESC @»" gives true, "«ESC @»A" gives false,
  // and an empty line counts as true.
  static constexpr std::string_view kOpen = "\u00AB", kClose = "\u00BB";
  while (!line.empty()) {
    if (!line.starts_with(kOpen)) return false;
    const auto end = line.find(kClose);
    if (end == std::string_view::npos) return false;
    line.remove_prefix(end + kClose.size());
  }
  return true;
}

struct Piece {
  // Starts with one empty line, because add and addText append to the last line without checking
  // that there is one.
  std::vector<std::string> lines{std::string()};
  bool text = false;        // holds printed characters, not only controls
  bool upsideDown = false;  // a stub
  std::string plain;        // the printed characters, to tell a refund form
};

class Viewer {
 public:
  std::string run(std::string_view b);

 private:
  void add(std::string_view utf8) { piece_.lines.back() += utf8; }
  void addText(unsigned char c) {
    appendUtf8(piece_.lines.back(), cp437ToUnicode(c));
    piece_.plain += static_cast<char>(c);
    if (c != ' ') piece_.text = true;
  }
  void newline() { piece_.lines.emplace_back(); }
  void endPiece(std::string_view name);
  void flush();
  std::string kindOf(const Piece& p);

  Piece piece_;
  std::string out_;
  int tickets_ = 0, stubs_ = 0, forms_ = 0;
};

// Raises the counter of the kind it finds, so it must be called once per piece. The form test
// comes first, so a refund form is not counted as a stub even when it holds an upside-down
// command.
std::string Viewer::kindOf(const Piece& p) {
  const bool form = p.plain.find("TICKET REFUND") != std::string::npos ||
                    (p.plain.find("Cashier:") != std::string::npos &&
                     p.plain.find("REFUND") != std::string::npos);
  if (form) return "Refund form " + std::to_string(++forms_);
  if (p.upsideDown) return "Stub " + std::to_string(++stubs_) + " (printed upside down)";
  return "Ticket " + std::to_string(++tickets_);
}

void Viewer::flush() {
  // Drops the empty line that a final line break leaves behind, but keeps a piece's only line.
  if (piece_.lines.size() > 1 && piece_.lines.back().empty()) piece_.lines.pop_back();
  // The FGL printers' drawer pulse is the text 1CH on a line of its own, after whatever
  // printer commands came before it; every sale's pulse is marked.
  for (std::string& line : piece_.lines) {
    if (!line.ends_with("1CH")) continue;
    const std::string_view before = std::string_view(line).substr(0, line.size() - 3);
    if (!onlyMarkers(before)) continue;
    // The right side is built in full before the assignment, which matters because `before` points
    // into `line` itself.
    line = std::string(before) + marker("DRAWER") + " 1CH";
    if (const auto at = piece_.plain.find("1CH"); at != std::string::npos)
      piece_.plain.erase(at, 3);
  }
  // Worked out again because the pulse characters had set the flag when they arrived. A piece with
  // nothing else printed is then headed as printer commands and takes no ticket number.
  piece_.text = piece_.plain.find_first_not_of(' ') != std::string::npos;
  std::string heading = "\u2500\u2500\u2500\u2500 " +
                        (piece_.text ? kindOf(piece_) : std::string("Printer commands")) + " ";
  for (int i = 0; i < 30; ++i) heading += "\u2500";
  out_ += heading + "\n";
  for (const std::string& line : piece_.lines) out_ += line + "\n";
  piece_ = Piece();
}

void Viewer::endPiece(std::string_view name) {
  // A cut right after the IDP end command closes the same form.
  if (!piece_.text && !out_.empty() && piece_.lines.size() <= 2) {
    // With no text and at most two lines, the piece gets no heading of its own. Its markers join
    // the last output line, whose line break is taken off first and put back after them.
    std::string rest;
    for (const std::string& line : piece_.lines) rest += line;
    out_.pop_back();
    out_ += rest + marker(name) + "\n";
    piece_ = Piece();
    return;
  }
  add(marker(name));
  flush();
}

std::string Viewer::run(std::string_view b) {
  const std::size_t n = b.size();
  // Past the end this gives 0x100, which equals no byte, so looking ahead for a command fails by
  // itself on a cut-off stream.
  auto at = [&](std::size_t i) { return i < n ? static_cast<unsigned char>(b[i]) : 0x100u; };
  std::string fgl;  // FGL commands in a row, shown as one marker
  auto flushFgl = [&] {
    if (!fgl.empty()) add(marker(fgl));
    fgl.clear();
  };
  for (std::size_t i = 0; i < n;) {
    const unsigned c = at(i);
    if (c == '<') {
      // Accepts 1 to 12 letters, digits or commas before the ">". "<RC025,001>" has 9 and passes;
      // "<>" or a longer run fails, and its "<" is printed as ordinary text.
      std::size_t j = i + 1;
      while (j < n && j - i <= 12 && b[j] != '>' &&
             ((b[j] >= 'A' && b[j] <= 'Z') || (b[j] >= 'a' && b[j] <= 'z') ||
              (b[j] >= '0' && b[j] <= '9') || b[j] == ','))
        ++j;
      if (j < n && b[j] == '>' && j > i + 1) {
        const std::string_view cmd = b.substr(i, j - i + 1);
        i = j + 1;
        if (cmd == "<p>") {
          flushFgl();
          endPiece("<p>");
        } else {
          fgl += cmd;
        }
        continue;
      }
    }
    flushFgl();
    if (c == '\r' && at(i + 1) == '\n') {
      newline();
      i += 2;
    } else if (c == '\r' || c == '\n') {
      newline();
      ++i;
    } else if (c == 0x1B) {
      const unsigned d = at(i + 1);
      if (d == '@') {
        add(marker("ESC @"));
        i += 2;
      } else if (d == '!' && i + 2 < n) {
        add(marker("ESC ! " + hex(static_cast<unsigned char>(at(i + 2)))));
        i += 3;
      } else if (d == '{' && i + 2 < n) {
        // Stays set for the rest of the piece even after the mode is switched off, since kindOf
        // looks at it only when the piece is complete.
        piece_.upsideDown = piece_.upsideDown || at(i + 2) != 0;
        add(marker(at(i + 2) ? "UPSIDE DOWN ON" : "UPSIDE DOWN OFF"));
        i += 3;
      } else if (d == 'm') {
        i += 2;
        endPiece("PARTIAL CUT");
      } else if (d == 'i') {
        i += 2;
        endPiece("CUT");
      } else if (d == 'P' && at(i + 2) == 0) {
        add(marker("IDP END"));
        i += 3;
      } else if (d == 'p' && i + 4 < n) {
        // Skips ESC, the letter and three parameter bytes, which would otherwise show up as text
        // or markers.
        add(marker("DRAWER PULSE"));
        i += 5;
      } else if (d == 0x07) {
        add(marker("IDP DRAWER"));
        i += 2;
      } else if (d <= 0xFF) {
        // Also takes the known commands whose parameters are cut off by the end of the data.
        add(marker("ESC " + hex(static_cast<unsigned char>(d))));
        i += 2;
      } else {
        add(marker("ESC"));
        ++i;
      }
    } else if (c == 0x1D && at(i + 1) == 'B' && i + 2 < n) {
      add(marker(at(i + 2) ? "REVERSE ON" : "REVERSE OFF"));
      i += 3;
    } else if (c == 0x0E) {
      add(marker("WIDE"));
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      add(marker(hex(static_cast<unsigned char>(c))));
      ++i;
    } else {
      addText(static_cast<unsigned char>(c));
      ++i;
    }
  }
  // Commands at the very end have no later byte to trigger this, so they are written out here.
  flushFgl();
  // A capture that ends without a cut still shows its last piece, even if that holds markers
  // alone.
  const bool rest = piece_.text || piece_.lines.size() > 1 || !piece_.lines.front().empty();
  if (rest) flush();
  return out_;
}

}  // namespace

std::string viewCapture(std::string_view bytes) { return Viewer().run(bytes); }

}  // namespace box
