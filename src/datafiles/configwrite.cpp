// The configuration program's side of the terminal's settings files: line-keeping writers.
#include <functional>

#include "datafiles/config.h"
#include "datafiles/itemtext.h"
#include "datafiles/mask.h"
#include "datafiles/recordfile.h"
#include "datafiles/textlines.h"

namespace box {

namespace {

// One blank at each end of plainNumber's text is taken off, if there is one, so the line holds the
// bare number. Each end is tested for empty text first, because front and back need a character to
// look at.
std::string numberLine(float value) {
  std::string s = plainNumber(value);
  if (!s.empty() && s.front() == ' ') s.erase(0, 1);
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Loads the file as it stands now, lets `change` set the lines that differ, and replaces the
// file only when a line was set.
Status rewriteLines(std::string_view file, const std::function<bool(TextLines&)>& change) {
  // `change` must answer true whenever it has set a line: after false the loaded text is dropped,
  // and its alterations with it.
  Result<TextLines> lines = TextLines::load(file);
  if (!lines) return lines.status();
  if (!change(*lines)) return Status::ok();
  return lines->save(file);
}

// With width 8, "ABC" gains five blanks and a ten-character text loses its last two.
std::string padded(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

TerminalSettingsFiles terminalSettingsFiles(int terminal) {
  return {printerFileName(terminal), poleFileName(terminal), poleSecondLineFileName(terminal)};
}

// The lambdas compare with the values read before the editing, not with the disk. categoryPrice
// has no line of its own: it is base plus tax, so a change to it alone writes nothing.
Status writeTheatreConfig(const TheatreConfig& e, const TheatreConfig& r) {
  return rewriteLines(kTheatreConfigFile, [&](TextLines& t) {
    bool any = false;
    const auto text = [&](int line, const std::string& now, const std::string& was) {
      if (now == was) return;
      t.set(line, now);
      any = true;
    };
    const auto number = [&](int line, float now, float was) {
      if (now == was) return;
      t.set(line, numberLine(now));
      any = true;
    };
    const auto int16 = [&](int line, std::int16_t now, std::int16_t was) {
      if (now == was) return;
      t.set(line, std::to_string(now));
      any = true;
    };
    text(1, e.line1, r.line1);
    text(2, e.theatreName, r.theatreName);
    for (std::size_t i = 0; i < e.siteLines.size(); ++i)
      text(3 + static_cast<int>(i), e.siteLines[i], r.siteLines[i]);
    number(10, e.line10, r.line10);
    for (std::size_t i = 0; i < 4; ++i) {
      number(11 + 2 * static_cast<int>(i), e.basePrice[i], r.basePrice[i]);
      number(12 + 2 * static_cast<int>(i), e.categoryTax[i], r.categoryTax[i]);
    }
    text(19, e.ticketHeader, r.ticketHeader);
    for (std::size_t i = 0; i < 4; ++i)
      text(20 + static_cast<int>(i), e.categoryName[i], r.categoryName[i]);
    int16(24, e.blankerMinutes, r.blankerMinutes);
    for (std::size_t i = 0; i < e.lines25to36.size(); ++i)
      int16(25 + static_cast<int>(i), e.lines25to36[i], r.lines25to36[i]);
    text(37, e.stubOption, r.stubOption);
    text(38, e.tenderPanelSwitch, r.tenderPanelSwitch);
    text(39, e.screenNumberOption, r.screenNumberOption);
    text(40, e.adMessageOption, r.adMessageOption);
    text(41, e.timeSoldOption, r.timeSoldOption);
    text(42, e.taxOption, r.taxOption);
    text(43, e.line43, r.line43);
    for (std::size_t i = 4; i < 6; ++i) {
      number(44 + 2 * static_cast<int>(i - 4), e.basePrice[i], r.basePrice[i]);
      number(45 + 2 * static_cast<int>(i - 4), e.categoryTax[i], r.categoryTax[i]);
    }
    text(48, e.categoryName[4], r.categoryName[4]);
    text(49, e.categoryName[5], r.categoryName[5]);
    return any;
  });
}

Status writePrinterSettings(const PrinterSettings& e, const PrinterSettings& r,
                            std::string_view file) {
  return rewriteLines(file, [&](TextLines& t) {
    bool any = false;
    if (e.name != r.name) {
      // Text items are formed from the new text and the line now on disk; the line-feed count goes
      // in as plain digits.
      t.set(1, itemLine(e.name, t.line(1)));
      any = true;
    }
    if (e.lineFeeds != r.lineFeeds) {
      t.set(2, std::to_string(e.lineFeeds));
      any = true;
    }
    if (e.drawerPulse != r.drawerPulse) {
      t.set(3, itemLine(e.drawerPulse, t.line(3)));
      any = true;
    }
    return any;
  });
}

Status readPoleItems(PoleSettings& s, std::string_view file) {
  Result<TextLines> lines = TextLines::load(file);
  if (!lines) return lines.status();
  // Indexed by item - 1. The null slot is item 2, the port, which is a number and is read by its
  // own branch.
  std::string* texts[] = {&s.fitted,     nullptr,        &s.firstLine,
                          &s.titleFirst, &s.idleMessage, &s.secondLineFromFile,
                          &s.greeting};
  for (int item = 1; item <= 7 && item <= lines->count(); ++item) {
    // Each item gets a reader over its own line, so an item that fails keeps the caller's value
    // and cannot shift the ones after it. The result is still ok; only a failed load is reported.
    ItemReader r = ItemReader::fromBytes(std::string(lines->line(item)));
    if (item == 2) {
      (void)r.readInt16(s.port);
    } else {
      std::string v;
      if (r.readField(v)) *texts[item - 1] = std::move(v);
    }
  }
  return Status::ok();
}

Status writePoleSettings(const PoleSettings& e, const PoleSettings& r, std::string_view file) {
  return rewriteLines(file, [&](TextLines& t) {
    bool any = false;
    const auto text = [&](int item, const std::string& now, const std::string& was) {
      if (now == was) return;
      t.set(item, itemLine(now, t.line(item)));
      any = true;
    };
    text(1, e.fitted, r.fitted);
    if (e.port != r.port) {
      t.set(2, std::to_string(e.port));
      any = true;
    }
    text(3, e.firstLine, r.firstLine);
    text(4, e.titleFirst, r.titleFirst);
    text(5, e.idleMessage, r.idleMessage);
    text(6, e.secondLineFromFile, r.secondLineFromFile);
    text(7, e.greeting, r.greeting);
    return any;
  });
}

Status writePoleSecondLine(std::string_view e, std::string_view r, std::string_view file) {
  // Trailing blanks and anything past 45 characters make no difference: "HELLO" and "HELLO  " are
  // equal here, and the file is not even loaded.
  if (padded(e, kPoleSecondLineWidth) == padded(r, kPoleSecondLineWidth)) return Status::ok();
  return rewriteLines(file, [&](TextLines& t) {
    std::string v(e.substr(0, kPoleSecondLineWidth));
    while (!v.empty() && v.back() == ' ') v.pop_back();
    t.set(1, itemLine(v, t.line(1)));
    // The texts were found to differ above, so the save goes ahead without another comparison.
    return true;
  });
}

Status writeExitPasswordOption(std::string_view value) {
  return writeTextRecord(kOptionsFile, 9, value, false);
}

Status writeRefundPasswordOption(std::string_view value) {
  return writeTextRecord(kPasswordFile, 3, value, true, Sharing::Private);
}

// The record always gets exactly eight characters, so a longer password keeps only its first
// eight.
Status writeStoredPassword(std::string_view password) {
  return writeTextRecord(kPasswordFile, 1, padded(password, kPasswordLength), true,
                         Sharing::Private);
}

// Only the first eight characters count, so "Secret" matches a stored "SECRET  ". Case is folded
// for A-Z alone, by adding 32 ('A' 65 becomes 'a' 97); other characters must be equal as they
// stand.
bool passwordMatches(std::string_view typed, std::string_view stored) {
  const std::string a = padded(typed, kPasswordLength), b = padded(stored, kPasswordLength);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < kPasswordLength; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace box
