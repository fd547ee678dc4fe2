/*
 * Turns the week's program into CSV text and brings such text back in. An import has two stages.
 * Checking parses the rows, gathers them by feature, compares them with the site's files and
 * collects faults by line, writing nothing. Writing reads the affected slots again, refuses the
 * whole import if one has changed since, then saves feature by feature and clears the sales
 * counters that no longer apply. Features the CSV does not mention are left alone. Text is UTF-8
 * in the CSV and code page 437 in the slots.
 */
#include "manage/programcsv.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "console/cp437.h"
#include "datafiles/counters.h"
#include "datafiles/featuresetup.h"
#include "platform/file.h"
#include "platform/text.h"

namespace box {

namespace {

constexpr int kColumns = 9;
// The values index kColumnNames and the fields of a row alike, so their order must stay that of
// the header line.
enum Column {
  kFeature,
  kTitle,
  kRating,
  kLocked,
  kShowing,
  kTimeColumn,
  kCapacity,
  kAuditorium,
  kCategoriesColumn
};
constexpr const char* kColumnNames[kColumns] = {"feature",  "title",      "rating",
                                                "locked",   "showing",    "time",
                                                "capacity", "auditorium", "categories"};

// Quotes inside a quoted field are doubled, so A,"B" is written as "A,""B""".
std::string csvField(std::string_view text) {
  const std::string v = spreadsheetText(text);
  // Outer blanks are quoted for the benefit of other CSV readers; parseCsv trims them even so, and
  // keptSpelling brings back the stored ones.
  const bool quote = v.find_first_of(",\"\r\n") != std::string::npos ||
                     (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  if (!quote) return v;
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string yesNo(bool v) { return v ? "Y" : "N"; }

struct CsvRow {
  // The line where the record starts. It is not the row's index, since blank lines and line breaks
  // inside quotes count as lines too.
  int line = 0;
  std::vector<std::string> fields;
};

// The separator a spreadsheet used, from the header line: a semicolon where it stands between
// the column names (as spreadsheets save CSV where the decimal mark is a comma), else a comma.
char separatorOf(std::string_view text) {
  // Later lines are not looked at, because a title may hold either character.
  const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  return first.find(';') != std::string_view::npos && first.find(',') == std::string_view::npos
             ? ';'
             : ',';
}

// RFC 4180 records with `sep` between fields; CR LF or LF ends a record, blank lines are
// passed over, blanks around a field (outside its quotes too) are dropped. A fault is
// reported with the line it stands on.
bool parseCsv(std::string_view text, char sep, std::vector<CsvRow>& rows, std::string& fault) {
  std::size_t i = 0;
  // Counts lines of the text, not records, so that faults point to the place an editor shows.
  int line = 1;
  const auto endOfField = [&](std::size_t at) {
    return at >= text.size() || text[at] == sep || text[at] == '\r' || text[at] == '\n';
  };
  const auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  while (i < text.size()) {
    CsvRow row;
    row.line = line;
    // Passes over lines with nothing in them. A line of blanks is still a record, with one empty
    // field.
    if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
      continue;
    }
    for (;;) {
      std::string field;
      skipBlanks();
      if (i < text.size() && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= text.size()) {
            // Names the line where the record began, as `line` has by now run on to the end of the
            // text.
            fault = "line " + std::to_string(row.line) + ": a quoted field is not closed";
            return false;
          }
          if (text[i] == '"') {
            // Two quotes in a row stand for one: "a""b" is read as a"b. A single one closes the
            // field.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // A line break inside quotes belongs to the field but must be counted, or later faults
          // would name too low a line.
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
        skipBlanks();
        if (!endOfField(i)) {
          fault = "line " + std::to_string(line) + ": text after the closing quote of a field";
          return false;
        }
      } else {
        while (!endOfField(i)) {
          if (text[i] == '"') {
            fault = "line " + std::to_string(line) +
                    ": a double quote inside a field that is not quoted";
            return false;
          }
          field += text[i++];
        }
      }
      // Trimmed after the quotes are removed, so blanks inside the quotes go as well.
      row.fields.emplace_back(trimBlanks(field));
      // A separator promises another field, even at the end of the line: "a," gives two fields,
      // the second empty.
      if (i < text.size() && text[i] == sep) {
        ++i;
        continue;
      }
      break;
    }
    // CR LF is taken as one line end, and the last record may have none.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
    ++line;
    rows.push_back(std::move(row));
  }
  return true;
}

// The line of the first byte that is not UTF-8, 0 when all is.
int firstNonUtf8Line(std::string_view text) {
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b == '\n') ++line;
    // The leading bits tell how many bytes follow: 0xC3 shifted right by 5 is 6, so one follows. A
    // byte that cannot start a character gives -1.
    const int extra = b < 0x80           ? 0
                      : (b >> 5) == 0x6  ? 1
                      : (b >> 4) == 0xE  ? 2
                      : (b >> 3) == 0x1E ? 3
                                         : -1;
    // The last following byte must still lie inside the text, so a character cut off at the end
    // counts as a fault.
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size())) return line;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
        return line;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return 0;
}

// Digits alone are accepted: no sign, no blanks, nothing for an empty text. Leading zeros pass, so
// "07" is 7.
std::optional<int> wholeNumber(std::string_view v, int lowest, int highest) {
  // Six digits at most, 999999, keep the sum below from overflowing an int.
  if (v.empty() || v.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < lowest || n > highest) return std::nullopt;
  return n;
}

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

// What the import gathers for one feature.
struct Incoming {
  // The row that sets the title, rating and lock; later rows of the same feature are held against
  // it.
  int firstLine = 0;
  FeatureSlot slot;
  // Line of the row that lists the feature without a showing, 0 while there is none.
  int noShowingLine = 0;
  // Line of each showing's row, 0 for a showing the file does not list. It serves to find
  // duplicates and to place later faults.
  std::array<int, kShowingCount> showingLine{};
};

}  // namespace

// Either the whole text converts or the result is false and `cp437` keeps its old contents; no
// substitute character is put in.
bool utf8ToCp437Exact(std::string_view utf8, std::string& cp437) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    const int extra = b < 0x80           ? 0
                      : (b >> 5) == 0x6  ? 1
                      : (b >> 4) == 0xE  ? 2
                      : (b >> 3) == 0x1E ? 3
                                         : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) return false;
    // Masks the length bits off the first byte, then each following byte adds six bits. For 0xC3
    // 0xA9: 3 is kept, 3 * 64 + 0x29 gives 233, which is é.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const int byte = utf8ToCp437(cp);
    if (byte < 0) return false;
    out += static_cast<char>(byte);
    i += static_cast<std::size_t>(extra) + 1;
  }
  cp437 = std::move(out);
  return true;
}

// A feature with several showings takes several rows, each repeating its title, rating and lock.
// Slots with a blank title are left out.
std::string programCsv(const WeekProgram& program) {
  std::string out(kProgramCsvHeader);
  out += "\r\n";
  for (int n = 1; n <= kFeatureCount; ++n) {
    const FeatureSlot& f = program.features[static_cast<std::size_t>(n - 1)];
    if (trimBlanksRight(f.info.title).empty()) continue;
    const std::string head = std::to_string(n) + "," + csvField(cp437ToUtf8(f.info.title)) + "," +
                             csvField(cp437ToUtf8(f.info.rating)) + "," + yesNo(f.locked) + ",";
    bool any = false;
    for (int s = 1; s <= kShowingCount; ++s) {
      const ShowingSlot& sh = f.schedule[static_cast<std::size_t>(s - 1)];
      if (!showingInUse(sh.showTime)) continue;
      any = true;
      std::string cats;
      for (char c : sh.categoryOnSale) cats += yesNo(categoryAvailable(c));
      out += head + std::to_string(s) + "," + csvField(cp437ToUtf8(sh.showTime)) + "," +
             std::to_string(sh.seatCapacity) + "," + std::to_string(sh.auditorium) + "," + cats +
             "\r\n";
    }
    // `head` ends in a comma after its four fields, so four more commas make five empty ones, nine
    // in all.
    if (!any) out += head + ",,,,\r\n";
  }
  return out;
}

// A missing or short file does not stop the export, as readProgram takes it for empty; other read
// failures do.
Result<std::string> exportProgram() {
  WeekProgram program;
  if (Status st = readProgram(program); !st) return st;
  return programCsv(program);
}

namespace {

constexpr std::size_t kMostErrorLines = 20;

// The stored spelling of a value that is the same but for blanks around it.
std::string keptSpelling(const std::string& value, std::string_view stored) {
  // The parser dropped the outer blanks. Giving the stored " 7:30" back for "7:30" keeps an
  // untouched value from looking like a change.
  return std::string(trimBlanks(stored)) == value ? std::string(stored) : value;
}

// Y or N in either case: 'Y', 'N', or 0 for anything else.
char yesNoLetter(std::string_view v) {
  if (v == "Y" || v == "y") return 'Y';
  if (v == "N" || v == "n") return 'N';
  return 0;
}

// Sorting is needed because the checks of whole features add their faults after those of the rows.
// It is stable, so faults of one line stay in the order found.
void finishErrors(ImportOutcome& out) {
  // In the order of the file, each line's faults together.
  std::stable_sort(out.errors.begin(), out.errors.end(),
                   [](const std::string& a, const std::string& b) {
                     const auto num = [](const std::string& e) {
                       return e.rfind("line ", 0) == 0 ? std::atoi(e.c_str() + 5) : 0;
                     };
                     return num(a) < num(b);
                   });
  if (out.errors.size() > kMostErrorLines) {
    // With 25 faults, 20 are kept and the last entry reads "and 5 more".
    const std::size_t more = out.errors.size() - kMostErrorLines;
    out.errors.resize(kMostErrorLines);
    out.errors.push_back("and " + std::to_string(more) + " more");
  }
  out.exitCode = 1;
}

// For faults that end the checking at once, such as a bad header; the result carries this one
// message alone.
ImportOutcome refusedWith(std::string error) {
  ImportOutcome out;
  out.errors.push_back(std::move(error));
  out.exitCode = 1;
  return out;
}

}  // namespace

// A bad row does not end the checking, so one run can report many faults. A single fault refuses
// the whole file and leaves `features` empty.
CheckedImport checkImport(std::string_view csv, bool replaceSold) {
  CheckedImport checked;
  ImportOutcome& out = checked.refused;
  // The opening "line N: " is what finishErrors sorts by, so it must stay at the front.
  const auto fault = [&](int line, int column, const std::string& reason) {
    out.errors.push_back("line " + std::to_string(line) + ": " + kColumnNames[column] + ": " +
                         reason);
  };
  // Left in place, the mark would become part of the first column name and the header would not
  // match.
  if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);  // a spreadsheet's byte order mark
  // Tested before parsing, so a file in another encoding gets one clear answer rather than a fault
  // for every accented cell.
  if (const int bad = firstNonUtf8Line(csv); bad != 0) {
    out = refusedWith("line " + std::to_string(bad) +
                      ": the file is not UTF-8 text; save it from the spreadsheet as CSV UTF-8");
    return checked;
  }
  const char sep = separatorOf(csv);
  std::vector<CsvRow> rows;
  std::string parseFault;
  if (!parseCsv(csv, sep, rows, parseFault)) {
    out = refusedWith(parseFault);
    return checked;
  }
  // The fields are joined with commas whatever the separator was, so a header with semicolons
  // matches too.
  if (rows.empty() || rows.front().fields.size() != kColumns || [&] {
        std::string joined;
        for (const std::string& f : rows.front().fields) joined += (joined.empty() ? "" : ",") + f;
        return joined != kProgramCsvHeader;
      }()) {
    out = refusedWith("line 1: the first line must be exactly " + std::string(kProgramCsvHeader) +
                      " (or the same names between semicolons)");
    return checked;
  }

  // This reading stays in the result: the rows are checked against it here, and writeImport later
  // uses it to notice changes and as the before copy when saving.
  WeekProgram& program = checked.program;
  if (Status st = readProgram(program); !st) {
    out = refusedWith("the site's files cannot be read: " + describe(st.code()));
    return checked;
  }

  // Ordered by feature number, so features are saved and summed up in that order however the rows
  // stand.
  std::map<int, Incoming> incoming;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // With a wrong number of fields no cell can be tied to its column, so the row is dropped and
    // the next one checked.
    if (row.fields.size() != kColumns) {
      out.errors.push_back("line " + std::to_string(row.line) + ": " +
                           std::to_string(row.fields.size()) + " fields where " +
                           std::to_string(kColumns) + " belong");
      continue;
    }
    std::array<std::string, kColumns> v;
    bool readable = true;
    for (int c = 0; c < kColumns; ++c) {
      const std::string cell = fromSpreadsheetText(row.fields[static_cast<std::size_t>(c)]);
      // Converted before the checks, because the stored values they compare with are in code page
      // 437.
      if (!utf8ToCp437Exact(cell, v[static_cast<std::size_t>(c)])) {
        fault(row.line, c, quoted(cell) + " holds a character outside code page 437");
        readable = false;
      }
    }
    // Skipped only after the whole row was converted, so several bad cells are reported together.
    if (!readable) continue;
    const std::optional<int> n = wholeNumber(v[kFeature], 1, kFeatureCount);
    if (!n) {
      fault(row.line, kFeature, quoted(v[kFeature]) + " is not a feature number from 1 to 12");
      continue;
    }
    const FeatureSlot& stored = program.features[static_cast<std::size_t>(*n - 1)];
    v[kTitle] = keptSpelling(v[kTitle], stored.info.title);
    v[kRating] = keptSpelling(v[kRating], stored.info.rating);
    // Must be asked before the next line, where operator[] creates the entry.
    const bool first = incoming.find(*n) == incoming.end();
    Incoming& in = incoming[*n];
    const char lockLetter = yesNoLetter(v[kLocked]);
    if (lockLetter == 0) fault(row.line, kLocked, quoted(v[kLocked]) + " is not Y or N");
    if (first) {
      in.firstLine = row.line;
      // The CSV has no column for `item2`, so the stored value is carried over and not lost on
      // saving. The schedule starts empty: a stored showing without a row is taken out.
      in.slot.info = FeatureInfo{v[kTitle], stored.info.item2, v[kRating]};
      in.slot.locked = lockLetter == 'Y';
      // Checked on the first row only, so a bad title is reported once and not again for each
      // showing.
      if (std::string e = checkTitle(v[kTitle], stored.info.title); !e.empty())
        fault(row.line, kTitle, e);
      if (std::string e = checkRating(v[kRating], program.ratings, stored.info.rating); !e.empty())
        fault(row.line, kRating, e);
    } else {
      const std::string other = " differs from line " + std::to_string(in.firstLine) +
                                " for feature " + std::to_string(*n);
      // Title, rating and lock belong to the feature, not the showing, so rows that disagree leave
      // no way to tell which is meant.
      if (v[kTitle] != in.slot.info.title)
        fault(row.line, kTitle, quoted(row.fields[kTitle]) + other);
      if (v[kRating] != in.slot.info.rating)
        fault(row.line, kRating, quoted(row.fields[kRating]) + other);
      // A letter that is neither Y nor N was reported above and is not held against the first row
      // as well.
      if (lockLetter != 0 && (lockLetter == 'Y') != in.slot.locked)
        fault(row.line, kLocked, quoted(v[kLocked]) + other);
    }

    if (v[kShowing].empty()) {
      for (int c : {kTimeColumn, kCapacity, kAuditorium, kCategoriesColumn})
        if (!v[static_cast<std::size_t>(c)].empty())
          fault(row.line, c,
                quoted(v[static_cast<std::size_t>(c)]) + " on a row without a showing");
      if (in.noShowingLine != 0)
        fault(row.line, kShowing,
              "feature " + std::to_string(*n) + " has a row without a showing on line " +
                  std::to_string(in.noShowingLine) + " already");
      in.noShowingLine = row.line;
      continue;
    }
    const std::optional<int> s = wholeNumber(v[kShowing], 1, kShowingCount);
    if (!s) {
      fault(row.line, kShowing, quoted(v[kShowing]) + " is not a showing from 1 to 7");
      continue;
    }
    // A reference, so setting it below marks the showing as listed. With duplicates the first row
    // counts and later ones are refused with its line.
    int& seen = in.showingLine[static_cast<std::size_t>(*s - 1)];
    if (seen != 0) {
      fault(row.line, kShowing,
            "showing " + std::to_string(*s) + " of feature " + std::to_string(*n) + " is on line " +
                std::to_string(seen) + " already");
      continue;
    }
    seen = row.line;
    ShowingSlot& slot = in.slot.schedule[static_cast<std::size_t>(*s - 1)];
    const ShowingSlot& was = stored.schedule[static_cast<std::size_t>(*s - 1)];
    const bool wasUsed = showingInUse(was.showTime);
    // Old values of a showing not in use excuse nothing: its time and capacity are checked as new.
    if (wasUsed) v[kTimeColumn] = keptSpelling(v[kTimeColumn], was.showTime);
    if (std::string e = checkShowTime(v[kTimeColumn], wasUsed ? was.showTime : ""); !e.empty())
      fault(row.line, kTimeColumn, e);
    // Stored even when refused, so that the checks of the whole feature can take this row into
    // account.
    slot.showTime = v[kTimeColumn];
    const std::string capacityFault =
        checkCapacity(v[kCapacity], wasUsed ? std::to_string(was.seatCapacity) : "");
    // A value that passed is a number up to kCapacityLimit, 9999, or the stored one, so it fits 16
    // bits.
    if (capacityFault.empty())
      slot.seatCapacity = static_cast<std::int16_t>(std::atoi(v[kCapacity].c_str()));
    else
      fault(row.line, kCapacity, capacityFault);
    if (const auto aud = wholeNumber(v[kAuditorium], 0, kAuditoriumLimit))
      slot.auditorium = static_cast<std::int16_t>(*aud);
    else
      fault(row.line, kAuditorium, quoted(v[kAuditorium]) + " is not a whole number from 0 to 99");
    const std::string& cats = v[kCategoriesColumn];
    // The length is tested as well as the letters, since the loop alone would accept an empty
    // cell.
    bool catsGood = cats.size() == kCategoryCount;
    for (char c : cats) catsGood = catsGood && yesNoLetter(std::string_view(&c, 1)) != 0;
    if (!catsGood) {
      fault(row.line, kCategoriesColumn, quoted(cats) + " is not six of Y or N");
    } else {
      for (std::size_t c = 0; c < kCategoryCount; ++c)
        slot.categoryOnSale[c] = yesNoLetter(std::string_view(&cats[c], 1));
      // A showing that is the same as the stored one is spared this check, so a program already on
      // sale can be imported as it was exported.
      if (capacityFault.empty() && !sameShowing(slot, was))
        if (std::string e = checkShowingSells(slot); !e.empty()) fault(row.line, kCapacity, e);
    }
  }

  // Each feature as a whole: its showings packed, a title for its showings, sold tickets kept.
  for (auto& [n, in] : incoming) {
    const FeatureSlot& stored = program.features[static_cast<std::size_t>(n - 1)];
    const int showings = showingsInUse(in.slot.schedule);
    if (in.noShowingLine != 0 && showings > 0)
      fault(in.noShowingLine, kShowing,
            "feature " + std::to_string(n) + " has showings on other lines");
    int gap = 0;
    // A stored schedule that already has a gap may come back unchanged; packing is asked of
    // changed ones.
    if (!sameSchedule(in.slot.schedule, stored.schedule) &&
        !checkPacked(in.slot.schedule, gap).empty()) {
      // Looks for the listed showing after the gap, to name its line. It exists, since checkPacked
      // found one in use there and times come from rows alone. With rows for 1 and 4, gap is 2 and
      // `after` moves from 3 to 4.
      int after = gap + 1;
      while (after <= kShowingCount && in.showingLine[static_cast<std::size_t>(after - 1)] == 0)
        ++after;
      fault(in.showingLine[static_cast<std::size_t>(after - 1)], kShowing,
            "showing " + std::to_string(after) + " of feature " + std::to_string(n) +
                " has no showing " + std::to_string(gap) +
                " before it: showings in use go from showing 1 up");
    }
    if (trimBlanksRight(in.slot.info.title).empty() && showings > 0)
      fault(in.firstLine, kTitle, "feature " + std::to_string(n) + " has showings but no title");
    const bool newTitle = in.slot.info.title != stored.info.title;
    bool removes = false;
    for (std::size_t i = 0; i < kShowingCount; ++i)
      removes = removes || (showingInUse(stored.schedule[i].showTime) &&
                            !showingInUse(in.slot.schedule[i].showTime));
    // Sold tickets matter when the title changes or a showing goes; otherwise the seat counts need
    // not be read.
    if (!newTitle && !removes) continue;
    // Starts at zero, so a feature without a seats file counts as having sold nothing.
    SeatCounts seats{};
    if (fileExists(seatsFileName(n))) {
      if (Status st = readSeats(n, seats); !st) {
        fault(in.firstLine, kFeature,
              "the tickets sold of feature " + std::to_string(n) +
                  " cannot be read: " + describe(st.code()));
        continue;
      }
    }
    int tickets = 0;
    for (std::int16_t t : seats) tickets += t;
    if (newTitle && tickets > 0) {
      // Noted with or without `replaceSold`: given the option, writeImport clears by this entry;
      // without it, the fault refuses the import.
      checked.soldCleared[n] = tickets;
      if (!replaceSold)
        fault(in.firstLine, kTitle,
              "feature " + std::to_string(n) + " has " + std::to_string(tickets) +
                  " tickets sold today for " + quoted(cp437ToUtf8(stored.info.title)) +
                  "; --replace-sold replaces it and clears its counters");
      // Clearing the feature's counters covers its showings, so they are not listed one by one.
      continue;
    }
    // A showing taken out with tickets sold: its counts would greet the next showing put
    // in its place today.
    for (int s = 1; s <= kShowingCount; ++s) {
      const auto i = static_cast<std::size_t>(s - 1);
      if (!showingInUse(stored.schedule[i].showTime) ||
          showingInUse(in.slot.schedule[i].showTime) || seats[i] <= 0)
        continue;
      checked.showingsCleared[n].push_back(s);
      if (!replaceSold)
        fault(in.showingLine[i] != 0 ? in.showingLine[i] : in.firstLine, kShowing,
              "showing " + std::to_string(s) + " of feature " + std::to_string(n) + " (" +
                  cp437ToUtf8(trimBlanks(stored.schedule[i].showTime)) + ") has " +
                  std::to_string(seats[i]) +
                  " tickets sold today and the file takes it out; --replace-sold takes it out "
                  "and clears its counters");
    }
  }
  if (!out.errors.empty()) {
    finishErrors(out);
    return checked;
  }
  for (auto& [n, in] : incoming) checked.features[n] = in.slot;
  return checked;
}

// The comparison covers all features before the first save, so a refusal there leaves the files as
// they were. A failure later, while saving, leaves the features already saved in place.
ImportOutcome writeImport(const CheckedImport& checked) {
  if (!checked.ok()) return checked.refused;
  ImportOutcome out;
  // What was checked is what is replaced: a feature saved meanwhile (another PC, an editor
  // screen) is not overwritten.
  std::vector<std::string> changedMeanwhile;
  for (const auto& [n, slot] : checked.features) {
    FeatureSlot now;
    std::array<bool, kFeatureCount> locks{};
    Status st = readFeatureSlot(n, now);
    // readFeatureSlot does not read the lock, so it is fetched here. A missing or short lockout
    // file is accepted, as readProgram does, and an earlier failure in `st` is kept.
    if (const Status l = readLockouts(locks);
        st && !l && !l.is(ErrorCode::FileNotFound) && !l.is(ErrorCode::ReadPastEnd))
      st = l;
    if (!st) return refusedWith("the site's files cannot be read: " + describe(st.code()));
    // Needed before slotChanges, or a locked feature would seem to have been unlocked meanwhile.
    now.locked = locks[static_cast<std::size_t>(n - 1)];
    const std::vector<std::string> changes =
        slotChanges(checked.program.features[static_cast<std::size_t>(n - 1)], now);
    if (changes.empty()) continue;
    std::string what;
    for (const std::string& c : changes) what += (what.empty() ? "" : ", ") + c;
    changedMeanwhile.push_back("feature " + std::to_string(n) + " was saved by another program " +
                               "while the file was checked (" + cp437ToUtf8(what) + ")");
  }
  if (!changedMeanwhile.empty()) {
    out.errors = changedMeanwhile;
    out.errors.emplace_back("nothing was written; import the file again to replace them");
    out.exitCode = 1;
    return out;
  }

  std::vector<int> changed, unchanged;
  std::vector<std::string> written;
  std::string cleared;
  for (const auto& [n, slot] : checked.features) {
    const FeatureSlot& stored = checked.program.features[static_cast<std::size_t>(n - 1)];
    // saveFeatureSlot adds a name for each file it writes, so a longer list afterwards means the
    // feature changed.
    const std::size_t before = written.size();
    if (Status st = saveFeatureSlot(n, stored, slot, written); !st) {
      // Lists the files written so far, those of earlier features included, since they are not put
      // back.
      std::string done;
      for (const std::string& w : written) done += " " + w;
      out.errors.push_back("feature " + std::to_string(n) + " not saved: " + describe(st.code()) +
                           "; the file being written keeps its old contents" +
                           (done.empty() ? std::string() : "; written before:" + done));
      out.exitCode = 1;
      return out;
    }
    (written.size() > before ? changed : unchanged).push_back(n);
    // Counters are cleared after the save, so a feature that could not be saved keeps its counts
    // along with the program they belong to.
    if (checked.soldCleared.count(n) != 0) {
      Result<int> c = clearSalesCounters(n);
      if (!c) {
        out.errors.push_back("feature " + std::to_string(n) +
                             " saved, but its counters were not cleared: " + describe(c.code()));
        out.exitCode = 1;
        return out;
      }
      cleared += "; counters of feature " + std::to_string(n) + " cleared (" + std::to_string(*c) +
                 " tickets)";
    } else if (auto it = checked.showingsCleared.find(n); it != checked.showingsCleared.end()) {
      // Stops at the first showing that fails; counters of showings before it are already cleared.
      for (int s : it->second) {
        Result<int> c = clearShowingCounters(n, s);
        if (!c) {
          out.errors.push_back("feature " + std::to_string(n) + " saved, but the counters of " +
                               "showing " + std::to_string(s) +
                               " were not cleared: " + describe(c.code()));
          out.exitCode = 1;
          return out;
        }
        cleared += "; counters of feature " + std::to_string(n) + " showing " + std::to_string(s) +
                   " cleared (" + std::to_string(*c) + " tickets)";
      }
    }
  }
  const auto list = [](const std::vector<int>& v) {
    std::string s;
    for (int n : v) s += (s.empty() ? "" : ", ") + std::to_string(n);
    return s;
  };
  // With features 1 and 3 changed and 2 not, the text reads "features 1, 3 changed; 2 as before",
  // followed by any cleared counters.
  if (changed.empty())
    out.summary = "no feature changed";
  else
    out.summary =
        std::string(changed.size() == 1 ? "feature " : "features ") + list(changed) + " changed";
  if (!unchanged.empty()) out.summary += "; " + list(unchanged) + " as before";
  out.summary += cleared;
  return out;
}

// A refused check needs no test here, because writeImport hands its errors back before touching a
// file.
ImportOutcome importProgram(std::string_view csv, bool replaceSold) {
  return writeImport(checkImport(csv, replaceSold));
}

}  // namespace box
