/*
 * Lets the user edit a week's features (title, rating, lockout, description, showtimes) and the
 * rating table, and clear a feature with its sales counters. A list screen starts an editor for
 * the chosen feature; the editor reads the files into a form and, at Save, reads them again to
 * find what changed elsewhere. Three states take part in a save: what the screen last read or
 * saved, what the files hold now, and what the form holds. Files are written before counters are
 * cleared, so a failed save leaves the counters alone. An editor ending in Reload is called again
 * to start from fresh files.
 */
#include "manage/features.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.h"
#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "datafiles/featuresetup.h"
#include "manage/form.h"
#include "manage/program.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "platform/text.h"

namespace box {

namespace {

// The list screen takes a copy as its footer, so the line run() adds there about unreadable files
// does not end up in this text.
const std::vector<std::string> kRestartNote = {
    "Times, seats and categories may be changed at any time, sales or not.",
    "Each terminal takes a change at its next restart:",
    "a feature choice, F10 after a sale, or a refund."};
// The lines stand on rows 6 to 8; the showings' heading starts on row 9, so a fourth line would
// need the screen laid out anew.
constexpr int kDescriptionLines = 3;
constexpr int kDescriptionWidth = 76;

// Cuts or fills to exactly width characters. Counts redrawn in place rely on the fill: the blanks
// wipe what a longer text left behind.
std::string padded(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

// Free text lines: anything but a control character, which would break the lines.
std::string checkPlainText(std::string_view text) {
  // The cast matters where char is signed: a character above 127 would be negative there, compare
  // as less than 32 and be refused.
  for (char ch : text)
    if (static_cast<unsigned char>(ch) < 32) return quoted(text) + " holds a control character";
  return {};
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

// The description file as the editor can show it: up to three lines of 76 characters of
// plain text. Anything else is shown but kept as it is.
struct Description {
  // False when the read failed for whatever reason. A save compares a description that does not
  // exist as if it were empty.
  bool exists = false;
  // True also for a missing file, so that a description can be started. When false, the form gets
  // no description fields and a save leaves the file alone.
  bool editable = true;
  // The file's raw content, used to tell whether another PC changed it and whether a save has
  // anything to write.
  std::string bytes;
  std::array<std::string, kDescriptionLines> lines;
};

// Splits the file at its line feeds and clears editable for whatever the three fields could not
// give back. "AB\r\nC\r\n" gives the lines AB and C and can be edited; "AB\r\nC" gives the same
// two lines but is kept as it is, for want of the last line end.
Description readDescriptionLines(int feature) {
  Description d;
  const Status st = readDescription(feature, d.bytes);
  d.exists = st.isOk();
  // A file that is there but cannot be read is kept as it is.
  if (!st && !st.is(ErrorCode::FileNotFound)) d.editable = false;
  std::vector<std::string> lines;
  std::string cur;
  bool open = false;
  for (std::size_t i = 0; i < d.bytes.size(); ++i) {
    const char c = d.bytes[i];
    // The carriage return of a line end is dropped here; one standing elsewhere falls through to
    // the control character test. A bare line feed also ends a line and leaves the text editable,
    // and the next save then writes it with both characters.
    if (c == '\r' && i + 1 < d.bytes.size() && d.bytes[i + 1] == '\n') continue;
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
      open = false;
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 || c == '\r') d.editable = false;
    cur += c;
    open = true;
  }
  // Still open here means that characters followed the last line feed. An empty file or one ending
  // in a line feed does not come this way.
  if (open) {
    lines.push_back(cur);
    d.editable = false;  // no line end after the last line: not as the editor writes it
  }
  // Lines past the third have no place in d.lines, so saving from the fields would lose them.
  if (lines.size() > kDescriptionLines) d.editable = false;
  for (std::size_t i = 0; i < lines.size() && i < kDescriptionLines; ++i) {
    if (lines[i].size() > kDescriptionWidth) d.editable = false;
    d.lines[i] = lines[i].substr(0, kDescriptionWidth);
  }
  return d;
}

// The reverse of readDescriptionLines for editable text. Blank lines at the end are dropped and
// those between are kept: A, blank, B gives "A\r\n\r\nB\r\n", while A, blank, blank gives "A\r\n".
// Three blank lines give an empty string.
std::string descriptionBytes(const std::array<std::string, kDescriptionLines>& lines) {
  std::size_t used = lines.size();
  while (used > 0 && trimBlanksRight(lines[used - 1]).empty()) --used;
  std::string out;
  for (std::size_t i = 0; i < used; ++i) out += std::string(trimBlanksRight(lines[i])) + "\r\n";
  return out;
}

// What a feature's screen shows as its files held it when read.
struct FeatureRead {
  FeatureSlot slot;
  Description desc;
};

// The slot, its lock and its description; a failure other than a missing or short file.
Status readFeatureScreen(int n, FeatureRead& out) {
  // The slot's own failure comes first: a lockout failure replaces st only when the slot was read
  // well. A missing or short lockout file is no failure. n counts from 1 and must not exceed
  // kFeatureCount, as it indexes locks below.
  Status st = readFeatureSlot(n, out.slot);
  std::array<bool, kFeatureCount> locks{};
  if (const Status l = readLockouts(locks);
      st && !l && !l.is(ErrorCode::FileNotFound) && !l.is(ErrorCode::ReadPastEnd))
    st = l;
  out.slot.locked = locks[static_cast<std::size_t>(n - 1)];
  // A description that cannot be read does not fail the screen; it comes back as not editable
  // instead.
  out.desc = readDescriptionLines(n);
  return st;
}

// An empty file and a missing one count as different, though both show three blank lines.
bool sameDescription(const Description& a, const Description& b) {
  return a.exists == b.exists && a.bytes == b.bytes;
}

// Seats sold per showing of the open day; all 0 when the seats file is missing.
SeatCounts showingsSold(int n, bool& known) {
  // known turns false when the seats file is there but cannot be read, and the screen then shows
  // "?" in place of counts. A missing file is known to mean nothing sold.
  SeatCounts seats{};
  known = true;
  if (fileExists(seatsFileName(n))) known = readSeats(n, seats).isOk();
  return seats;
}

// The 16-bit counts are added up in an int, so the sum can go past what one count holds.
int total(const SeatCounts& seats) {
  int sum = 0;
  for (std::int16_t v : seats) sum += v;
  return sum;
}

// Commas between the parts and "and" before the last: 1, 3, 4 gives "1, 3 and 4", two parts give
// "1 and 3", a single part stands alone.
std::string joinedWords(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i)
    out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return out;
}

// What a save changed, in one line: "Saved the title and showtimes 1, 3 and 4."
std::string savedWords(const FeatureSlot& before, const FeatureSlot& after, bool description) {
  // The showings go in as one part after the others, so a new rating and showing 2 give "Saved the
  // rating and showtime 2." The description is passed as a flag because the slots do not hold it.
  std::vector<std::string> parts;
  if (before.info.title != after.info.title) parts.emplace_back("the title");
  if (before.info.rating != after.info.rating) parts.emplace_back("the rating");
  if (before.locked != after.locked) parts.emplace_back("the lockout");
  if (description) parts.emplace_back("the description");
  std::vector<std::string> showings;
  for (int s = 1; s <= kShowingCount; ++s)
    if (!sameShowing(before.schedule[static_cast<std::size_t>(s - 1)],
                     after.schedule[static_cast<std::size_t>(s - 1)]))
      showings.push_back(std::to_string(s));
  if (showings.size() == 1) parts.push_back("showtime " + showings[0]);
  if (showings.size() > 1) parts.push_back("showtimes " + joinedWords(showings));
  if (parts.empty()) return "Nothing to save: the files hold these values.";
  return "Saved " + joinedWords(parts) + ".";
}

// Left goes back to the list. Reload asks run() to call the same editor again, which drops the
// typed values and reads the files anew.
enum class ScreenEnd { Left, Reload };

constexpr int kSoldCol = 70;      // the showings' tickets sold today
constexpr int kRefreshMs = 2000;  // sold counts of other stations, as the menu's board
// Showing s stands on this row plus s - 1, for its number, its fields and its sold count alike;
// the two heading rows are 9 and 10.
constexpr int kFirstShowingRow = 11;

// Holds the list and the editors opened from it. Apart from the category names it keeps no file
// data between screens: each editor reads its own when it opens.
class FeaturesEditor {
 public:
  explicit FeaturesEditor(Console& con) : con_(con), s_(con.screen()) {
    TheatreConfig config;
    (void)readTheatreConfig(config);
    // A category with a blank name still needs a heading, so it gets its number: the third, c = 2,
    // becomes "CAT 3".
    for (int c = 0; c < kCategoryCount; ++c) {
      const std::string name(trimBlanks(config.categoryName[static_cast<std::size_t>(c)]));
      categoryNames_[static_cast<std::size_t>(c)] =
          name.empty() ? "CAT " + std::to_string(c + 1) : name;
    }
  }

  // Shows the list until F10 or Esc. The program is read anew on each round, so the list shows
  // what an editor has just saved.
  int run() {
    // The lit row counts from 0 and features from 1. Since programList gives each feature a row,
    // even an empty one, row lit is feature lit + 1.
    int lit = 0;
    const std::array<int, 3> keys = {kKeyF4, kKeyF8, kKeyF10};
    for (;;) {
      WeekProgram program;
      const Status st = readProgram(program);
      ListScreen list = programList(program);
      if (!st) list.footer.push_back("Some files could not be read: " + describe(st.code()));
      // Gives the list new rows while it stands open. Title and footer stay as first built, so a
      // read failure during a refresh adds no message.
      list.refreshRows = [this] {
        WeekProgram now;
        (void)readProgram(now);
        return programList(now).rows;
      };
      const ListChoice c = runList(con_, list, lit, keys);
      lit = c.index;
      switch (c.key) {
        case kKeyEnter:
          while (editFeature(lit + 1) == ScreenEnd::Reload) {
          }
          break;
        case kKeyF4:
          while (editRatings() == ScreenEnd::Reload) {
          }
          break;
        case kKeyF8: clearFeature(lit + 1); break;
        default: return 0;  // F10, Esc
      }
    }
  }

 private:
  // Builds one row for each feature, in order; run() depends on that to turn a row into a feature
  // number.
  ListScreen programList(const WeekProgram& program) {
    ListScreen list;
    list.title = "Features: the week's program";
    list.keys = "Enter Edit feature  F4 Rating table  F8 Clear feature  F10 Leave";
    list.heading = "No Title                 Rating  Locked  Shows First Last   Sold today";
    list.top = 4;
    list.bottom = 15;
    for (int n = 1; n <= kFeatureCount; ++n) {
      const FeatureSlot& f = program.features[static_cast<std::size_t>(n - 1)];
      const int shows = showingsInUse(f.schedule);
      // First and last are taken in slot order, not by comparing times, so they are right as the
      // day's span when the showings are stored in the order they play.
      std::string first, last;
      for (const ShowingSlot& sh : f.schedule) {
        if (!showingInUse(sh.showTime)) continue;
        if (first.empty()) first = sh.showTime;
        last = sh.showTime;
      }
      int sold = 0;
      const bool soldKnown = readTicketsSold(n, sold).isOk();
      // An empty feature shows just its number, but not while tickets are counted for it or its
      // count is unreadable: those rows are written in full so that the count or the "?" is seen.
      if (trimBlanksRight(f.info.title).empty() && shows == 0 && soldKnown && sold == 0) {
        list.rows.push_back((n < 10 ? " " : "") + std::to_string(n));
        continue;
      }
      // The widths follow the heading: 2 for the number, a blank, 20 for the title and 2 blanks
      // put the rating at column 25, under its word. A longer title is cut by padded(), since
      // %-20s alone would fill but not cut.
      char buf[128];
      std::snprintf(buf, sizeof buf, "%2d %-20s  %-7s %-7s %3d   %-5s %-5s %6s", n,
                    padded(f.info.title, 20).c_str(), padded(f.info.rating, 7).c_str(),
                    f.locked ? "LOCKED" : "", shows, first.c_str(), last.c_str(),
                    soldKnown ? std::to_string(sold).c_str() : "?");
      list.rows.emplace_back(buf);
    }
    list.footer = kRestartNote;
    return list;
  }

  // Draws the labels and fixed text; the form draws its own fields. Rows and columns here must
  // match those given to form.add in editFeature.
  void drawFeatureScreen(int n, const Description& desc) {
    drawEditorScreen(s_, "Feature " + std::to_string(n),
                     "F2 Save  F10 Leave  Enter/Tab next field  Esc undo field  Space changes");
    putText(s_, 3, 2, kLabelFg, kScreenBg, "Title");
    putText(s_, 4, 2, kLabelFg, kScreenBg, "Rating");
    putText(s_, 4, 30, kLabelFg, kScreenBg, "Locked out");
    putText(s_, 5, 2, kLabelFg, kScreenBg,
            desc.editable ? "Description"
                          : "Description (kept as it is: longer than this screen shows)");
    // Without fields for these lines, the form would leave their rows blank, so they are painted
    // here in grey.
    if (!desc.editable)
      for (int i = 0; i < kDescriptionLines; ++i)
        putText(s_, 6 + i, 3, kDarkGrey, kScreenBg, desc.lines[static_cast<std::size_t>(i)]);
    // Full category names, in two rows so that each has the room of two columns.
    putText(s_, 9, 2, kLightCyan, kScreenBg, "Showtime   Seats");
    // Even categories go on row 9 and odd ones on row 10, 7 columns apart: c = 0 at column 20, c =
    // 1 at 27 a row lower, c = 2 at 34 on row 9 again. Each name thus has 14 columns, and the cut
    // at 13 leaves a blank between neighbours.
    for (int c = 0; c < kCategoryCount; ++c)
      putText(s_, 9 + c % 2, 20 + 7 * c, kLightCyan, kScreenBg,
              categoryNames_[static_cast<std::size_t>(c)].substr(0, 13));
    putText(s_, 9, 62, kLightCyan, kScreenBg, "Theatre");
    putText(s_, 10, kSoldCol - 1, kLightCyan, kScreenBg, "Sold today");
    for (int s = 1; s <= kShowingCount; ++s)
      putText(s_, kFirstShowingRow + s - 1, 3, kLabelFg, kScreenBg, std::to_string(s));
    drawRestartNote();
  }

  // Redrawn in place at each change, so both texts have a fixed width: 34 for the total, 6 for a
  // showing. A showing with nothing sold is left blank.
  void drawSold(const SeatCounts& seats, bool known) {
    putText(s_, 3, 46, kLabelFg, kScreenBg,
            padded("Tickets sold today: " + (known ? std::to_string(total(seats)) : "?"), 34));
    for (int s = 1; s <= kShowingCount; ++s) {
      const int v = seats[static_cast<std::size_t>(s - 1)];
      char buf[16];
      std::snprintf(buf, sizeof buf, "%6s", !known ? "?" : v == 0 ? "" : std::to_string(v).c_str());
      putText(s_, kFirstShowingRow + s - 1, kSoldCol, kBrightWhite, kScreenBg, buf);
    }
  }

  void drawRestartNote() {
    for (std::size_t i = 0; i < kRestartNote.size(); ++i)
      putText(s_, 19 + static_cast<int>(i), 2, kLabelFg, kScreenBg, kRestartNote[i]);
  }

  // Runs the form for feature n until the user leaves or asks for a reload. Each "continue" in the
  // save loop goes back to the form with the typed values still in it.
  ScreenEnd editFeature(int n) {
    FeatureRead read;
    if (Status st = readFeatureScreen(n, read); !st) {
      // Saving what could not be read would overwrite the feature with blanks.
      messageBox(con_, "Feature " + std::to_string(n) + " cannot be edited",
                 {"Its files cannot be read: " + describe(st.code()), "Nothing was changed."});
      return ScreenEnd::Left;
    }
    // What the files held when last read or saved here. Save compares the files with it to find
    // changes made elsewhere, and collect() starts from it.
    FeatureSlot stored = read.slot;
    Description desc = read.desc;
    RatingTable ratings;
    (void)readRatings(ratings);
    bool soldKnown = true;
    SeatCounts seats = showingsSold(n, soldKnown);

    drawFeatureScreen(n, desc);
    drawSold(seats, soldKnown);
    Form form(con_);
    const std::string titleHint = "Title, at most " + std::to_string(kTitleLimit) +
                                  " characters: the sale screen and the pole display show 20";
    // The field is as wide as the longer of the limit and the stored title, so that an over-long
    // old title is not cut just by opening it. The check holds a copy of stored, and so keeps
    // comparing with the title as it was when the screen opened.
    const int title = form.add(textField(
        3, 10, static_cast<int>(std::max(kTitleLimit, stored.info.title.size())), stored.info.title,
        [stored](std::string_view v) { return checkTitle(v, trimBlanksRight(stored.info.title)); },
        titleHint));
    std::vector<std::string> options;
    bool known = false;
    for (const std::string& name : ratings.names) {
      if (name.empty()) continue;
      options.push_back(name);
      known = known || name == stored.info.rating;
    }
    // A stored rating that the table lacks is put first among the choices. Otherwise the field
    // could not show it, and saving another change would alter the rating too.
    if (!known) options.insert(options.begin(), stored.info.rating);
    const int rating = form.add(
        choiceField(4, 10, options, stored.info.rating,
                    "Rating: Space or Left/Right chooses from the rating table (F4 on the list)"));
    const int locked = form.add(yesNoField(
        4, 41, stored.locked, "Locked out: Y keeps the feature off the terminals' feature choice"));
    // Left at 0 when the description is not editable; the save loop tests desc.editable before it
    // uses these field numbers.
    std::array<int, kDescriptionLines> descField{};
    if (desc.editable)
      for (int i = 0; i < kDescriptionLines; ++i)
        descField[static_cast<std::size_t>(i)] = form.add(textField(
            6 + i, 3, kDescriptionWidth, desc.lines[static_cast<std::size_t>(i)], checkPlainText,
            "Description: free text kept for the owner; no terminal prints it"));
    // The form's field numbers for one showing, not its values; collect() and checkAll look the
    // fields up through them.
    struct Row {
      int time, capacity, auditorium;
      std::array<int, kCategoryCount> cats;
    };
    std::array<Row, kShowingCount> grid{};
    for (int s = 1; s <= kShowingCount; ++s) {
      const ShowingSlot& sh = stored.schedule[static_cast<std::size_t>(s - 1)];
      // A showing not in use is shown as an empty time, zeros and N, whatever else its slot holds.
      const bool used = showingInUse(sh.showTime);
      const int row = kFirstShowingRow + s - 1;
      Row& g = grid[static_cast<std::size_t>(s - 1)];
      const std::string storedTime(used ? trimBlanksRight(sh.showTime) : "");
      g.time = form.add(textField(
          row, 7, 5, storedTime,
          [storedTime](std::string_view v) {
            // An empty time is let through because that is how a showing is taken out of use;
            // whether it leaves a gap is for checkAll to say.
            return v.empty() ? std::string() : checkShowTime(v, storedTime);
          },
          "Showtime: 7:05 or 12:30 (12-hour clock, no leading zero); empty: not in use"));
      const std::string storedSeats = std::to_string(used ? sh.seatCapacity : 0);
      g.capacity = form.add(textField(
          row, 13, 5, storedSeats,
          [storedSeats](std::string_view v) { return checkCapacity(v, storedSeats); },
          "Seats: 0 to " + std::to_string(kCapacityLimit) + "; 0 only with no category on sale"));
      for (int c = 0; c < kCategoryCount; ++c)
        g.cats[static_cast<std::size_t>(c)] = form.add(
            yesNoField(row, 20 + 7 * c,
                       used && categoryAvailable(sh.categoryOnSale[static_cast<std::size_t>(c)]),
                       "On sale: Y sells " + categoryNames_[static_cast<std::size_t>(c)] +
                           " at this showtime"));
      g.auditorium = form.add(textField(row, 63, 2, std::to_string(used ? sh.auditorium : 0),
                                        checkWholeNumber(0, kAuditoriumLimit),
                                        "Theatre: the auditorium number, 0 to 99"));
    }

    // Builds the slot as the form now stands. It starts from a copy of stored so that what has no
    // field, such as item2, is carried along. It captures by reference, so after a save it works
    // from the new stored values.
    const auto collect = [&]() {
      FeatureSlot after = stored;
      // A value left as it was keeps its stored spelling, trailing blanks included.
      if (form.text(title) != trimBlanksRight(stored.info.title))
        after.info.title = form.text(title);
      after.info.rating = form.field(rating).value;
      after.locked = form.yes(locked);
      for (int s = 1; s <= kShowingCount; ++s) {
        const Row& g = grid[static_cast<std::size_t>(s - 1)];
        ShowingSlot& sh = after.schedule[static_cast<std::size_t>(s - 1)];
        // An unchanged time of a showing in use keeps its stored spelling. A slot not in use takes
        // the field's text even when both look empty, so leftover blanks become an empty string.
        if (form.text(g.time) != trimBlanksRight(sh.showTime) || !showingInUse(sh.showTime))
          sh.showTime = form.text(g.time);
        sh.seatCapacity = static_cast<std::int16_t>(std::atoi(form.text(g.capacity).c_str()));
        sh.auditorium = static_cast<std::int16_t>(std::atoi(form.text(g.auditorium).c_str()));
        for (int c = 0; c < kCategoryCount; ++c)
          sh.categoryOnSale[static_cast<std::size_t>(c)] =
              form.yes(g.cats[static_cast<std::size_t>(c)]) ? 'Y' : 'N';
      }
      return after;
    };
    // Checks that need more than one field. It returns the reason and sets at to the field
    // concerned; an empty string lets the save go on.
    form.checkAll = [&](int& at) -> std::string {
      const FeatureSlot after = collect();
      int gap = 0;
      // An untouched schedule is not tested for gaps, so an old one that would fail does not stop
      // a change of title or rating.
      if (!sameSchedule(after.schedule, stored.schedule)) {
        if (std::string r = checkPacked(after.schedule, gap); !r.empty()) {
          at = grid[static_cast<std::size_t>(gap - 1)].time;
          return r;
        }
      }
      // Here too a showing left as it was is passed over; those that changed must satisfy
      // checkShowingSells.
      for (int s = 1; s <= kShowingCount; ++s) {
        const auto i = static_cast<std::size_t>(s - 1);
        if (sameShowing(after.schedule[i], stored.schedule[i])) continue;
        if (std::string r = checkShowingSells(after.schedule[i]); !r.empty()) {
          at = grid[i].capacity;
          return r;
        }
      }
      if (trimBlanksRight(after.info.title).empty() && showingsInUse(after.schedule) > 0) {
        at = title;
        return "a feature with showtimes needs a title";
      }
      return {};
    };
    // Keeps the sold counts current while the form is open and draws them again when the counts or
    // their being known have changed.
    form.everyTick(kRefreshMs, [&] {
      bool nowKnown = true;
      const SeatCounts now = showingsSold(n, nowKnown);
      if (now == seats && nowKnown == soldKnown) return;
      seats = now;
      soldKnown = nowKnown;
      drawSold(seats, soldKnown);
    });

    for (;;) {
      const FormResult r = form.run();
      if (r.end != FormEnd::Save) return ScreenEnd::Left;
      FeatureSlot after = collect();
      std::array<std::string, kDescriptionLines> lines;
      for (int i = 0; desc.editable && i < kDescriptionLines; ++i)
        lines[static_cast<std::size_t>(i)] = form.text(descField[static_cast<std::size_t>(i)]);
      // A description that is not editable passes through byte for byte; the write below is
      // skipped for it.
      const std::string descBytes = desc.editable ? descriptionBytes(lines) : desc.bytes;

      // What another PC (or an import) saved since this screen read the feature.
      FeatureRead now;
      if (Status st = readFeatureScreen(n, now); !st) {
        messageBox(con_, "Feature " + std::to_string(n) + " not saved",
                   {"Its files cannot be read now: " + describe(st.code()),
                    "The changes are still on the screen."});
        continue;
      }
      std::vector<std::string> changes = slotChanges(stored, now.slot);
      if (!sameDescription(desc, now.desc)) changes.emplace_back("the description");
      // base is what the new values are compared with from here on: the stored values, or the
      // files' present ones once the user chose to overwrite them. The title question, the removed
      // showtimes and the saved note all follow it.
      FeatureSlot base = stored;
      Description baseDesc = desc;
      if (!changes.empty()) {
        const ChangedChoice choice =
            askChangedMeanwhile(con_, changes,
                                "Files: " + featureFileName(n) + ", " + scheduleFileName(n) + ", " +
                                    descriptionFileName(n) + ", " + std::string(kLockoutFile));
        if (choice == ChangedChoice::Reload) return ScreenEnd::Reload;
        if (choice == ChangedChoice::Back) continue;
        // Overwrite: what this screen shows goes over what the files hold now.
        base = now.slot;
        baseDesc = now.desc;
        // item2 has no field, so the value from the first read would go over a newer one that the
        // user was not shown; the files' value is taken instead.
        after.info.item2 = now.slot.info.item2;
      }

      bool soldNowKnown = true;
      const SeatCounts soldNow = showingsSold(n, soldNowKnown);
      bool clearCounters = false;
      // Counted from a fresh read, not from the figures on the screen, which can be as old as the
      // last refresh.
      const int sold = total(soldNow);
      if (after.info.title != base.info.title && sold > 0) {
        // The answer is the place of the key in "CK": 0 clears, 1 keeps, and a negative answer
        // returns to the form before a file is written.
        const int answer = chooseBox(
            con_, "C clears its counters, K keeps them, Esc goes back",
            {"Feature " + std::to_string(n) + " holds " + std::to_string(sold) +
                 " tickets sold today for",
             quoted(trimBlanksRight(base.info.title)) + ". Under a new title they would count",
             "for the new film."},
            "CK");
        if (answer < 0) continue;
        clearCounters = answer == 0;
      }
      // A showtime taken out of use with tickets sold: its counts would greet the next
      // showtime put there today.
      std::vector<int> removed;
      bool back = false;
      // Not asked when all of the feature's counters are to be cleared anyway. Example: showing 3
      // at 9:30 has 12 tickets and its time was emptied; Yes puts 3 in removed, No ends the loop
      // and returns to the form. Nothing is cleared yet.
      for (int s = 1; s <= kShowingCount && !clearCounters && !back; ++s) {
        const auto i = static_cast<std::size_t>(s - 1);
        if (!showingInUse(base.schedule[i].showTime) || showingInUse(after.schedule[i].showTime) ||
            soldNow[i] <= 0)
          continue;
        const std::string time(trimBlanks(base.schedule[i].showTime));
        if (confirmBox(con_, "Remove it and clear its counters?",
                       {"Showtime " + std::to_string(s) + " (" + time + ") holds " +
                            std::to_string(soldNow[i]) + " tickets sold today.",
                        "Removed, its seat and attendance counters go back to 0;",
                        "N keeps the showtime on this screen."}))
          removed.push_back(s);
        else
          back = true;
      }
      if (back) continue;

      std::vector<std::string> written;
      // Fills written with the names of the files it wrote, which the messages below rely on, also
      // when it fails partway.
      Status saved = saveFeatureSlot(n, base, after, written);
      // Written after the slot, and when its bytes differ. A missing file compares as empty, so
      // three blank lines do not create one.
      if (saved && desc.editable &&
          descBytes != (baseDesc.exists ? baseDesc.bytes : std::string())) {
        saved = writeDescription(n, descBytes);
        if (saved) written.push_back(descriptionFileName(n));
      }
      if (!saved) {
        std::vector<std::string> msg = {describe(saved.code()),
                                        "The file being written keeps its old contents."};
        if (!written.empty()) msg.push_back("Written before it: " + joined(written));
        messageBox(con_, "Feature " + std::to_string(n) + " not saved", msg);
        continue;
      }
      const bool descWritten =
          std::find(written.begin(), written.end(), descriptionFileName(n)) != written.end();
      std::string note = savedWords(base, after, descWritten);
      for (const std::string& w : written)
        if (w == kShowtimeFile) note += " The terminals go back to showtime 1.";
      // Reached once the files are saved. A counter that cannot be cleared is reported but does
      // not undo the save.
      if (clearCounters) {
        Result<int> c = clearSalesCounters(n);
        if (!c)
          messageBox(con_, "Counters not cleared",
                     {describe(c.code()), "The feature itself is saved."});
        else
          note += " Counters cleared (" + std::to_string(*c) + " tickets).";
      }
      // Each showing is cleared on its own, so a failure with one still lets the next be tried.
      for (int s : removed) {
        Result<int> c = clearShowingCounters(n, s);
        if (!c)
          messageBox(con_, "Counters of showtime " + std::to_string(s) + " not cleared",
                     {describe(c.code()), "The feature itself is saved."});
        else
          note += " Showtime " + std::to_string(s) + "'s counters cleared (" + std::to_string(*c) +
                  " tickets).";
      }
      // Read again because clearing changed the counts; the refresh then compares with these.
      seats = showingsSold(n, soldKnown);
      drawSold(seats, soldKnown);
      // The next Save measures from here. Without this, the program's own save would look like a
      // change made by another PC.
      stored = after;
      if (desc.editable) {
        desc.bytes = descBytes;
        // Blank lines over a missing file wrote nothing, so the description must go on counting as
        // missing, or the next save would report it as changed elsewhere.
        desc.exists = baseDesc.exists || descWritten;
      } else {
        desc = baseDesc;
      }
      form.markSaved();
      // A note longer than its row goes in a box, so that none of it is lost.
      if (note.size() > static_cast<std::size_t>(Screen::kCols)) {
        messageBox(con_, "Feature " + std::to_string(n) + " saved", wrapText(note, 66));
        note = "Saved.";
      }
      showNote(s_, note);
      std::string files;
      for (const std::string& w : written) {
        files += (files.empty() ? "" : ", ") + w;
        if (w == kTicketNumberFile)
          files += " (tickets from " + std::to_string(static_cast<int>(kSeedTicketNumber)) + ")";
      }
      showDetail(s_, files.empty() ? std::string() : "Files written: " + files);
    }
  }

  // Empties the slot first and asks about the counters afterwards, as a separate choice. Answering
  // N there, or a failure to read the count, leaves the feature cleared and its counters as they
  // were.
  void clearFeature(int n) {
    // As the files hold it now: the list may have stood a while.
    FeatureSlot slot;
    if (Status st = readFeatureSlot(n, slot); !st) {
      messageBox(con_, "Feature " + std::to_string(n) + " cannot be cleared",
                 {"Its files cannot be read: " + describe(st.code()), "Nothing was changed."});
      return;
    }
    std::array<bool, kFeatureCount> locks{};
    (void)readLockouts(locks);
    // The lock is read separately because readFeatureScreen, which fills it in for the editor, is
    // not used here.
    slot.locked = locks[static_cast<std::size_t>(n - 1)];
    if (trimBlanksRight(slot.info.title).empty() && showingsInUse(slot.schedule) == 0) {
      messageBox(con_, "Feature " + std::to_string(n) + " is empty",
                 {"It has no title and no showtimes."});
      return;
    }
    if (!confirmBox(
            con_, "Clear feature " + std::to_string(n) + "?",
            {quoted(trimBlanksRight(slot.info.title)) + " and its showtimes leave the program."}))
      return;
    // A new slot has no title and no showtimes. The lock is carried over, so that clearing does
    // not change the feature's lockout.
    FeatureSlot after;
    after.locked = slot.locked;
    std::vector<std::string> written;
    if (Status st = saveFeatureSlot(n, slot, after, written); !st) {
      messageBox(con_, "Feature " + std::to_string(n) + " not cleared",
                 {describe(st.code()), "The file being written keeps its old contents."});
      return;
    }
    int sold = 0;
    if (Status st = readTicketsSold(n, sold); !st) {
      messageBox(con_, "Counters kept",
                 {"The tickets sold cannot be read: " + describe(st.code())});
      return;
    }
    if (sold == 0) return;
    if (!confirmBox(con_, "Clear its counters too?",
                    {"Feature " + std::to_string(n) + " holds " + std::to_string(sold) +
                         " tickets sold today.",
                     "Y sets its seat and attendance counters to 0; N keeps them."}))
      return;
    if (Result<int> c = clearSalesCounters(n); !c)
      messageBox(con_, "Counters not cleared", {describe(c.code())});
  }

  // Names the ratings that differ, with the name from b, the table as the file has it now: "rating
  // 3 (PG-13)", or "rating 3" when that name is blank. Flags are compared by meaning, so two
  // spellings of the same answer are no change.
  static std::vector<std::string> ratingChanges(const RatingTable& a, const RatingTable& b) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < 6; ++k)
      if (a.names[k] != b.names[k] || a.carried[k] != b.carried[k] ||
          isRestricted(a.restricted[k]) != isRestricted(b.restricted[k]))
        out.push_back("rating " + std::to_string(k + 1) +
                      (b.names[k].empty() ? std::string() : " (" + b.names[k] + ")"));
    return out;
  }

  // Works as editFeature does, on one file. A missing or short table can still be edited, and Save
  // then writes it; another read failure ends here, before blanks could go over the file.
  ScreenEnd editRatings() {
    RatingTable table;
    if (const Status st = readRatings(table);
        !st && !st.is(ErrorCode::FileNotFound) && !st.is(ErrorCode::ReadPastEnd)) {
      messageBox(con_, "The rating table cannot be edited",
                 {"It cannot be read: " + describe(st.code()), "Nothing was changed.",
                  "File: " + std::string(kRatingsFile)});
      return ScreenEnd::Left;
    }
    drawEditorScreen(s_, "Rating table",
                     "F2 Save  F10 Leave  Enter/Tab next field  Esc undo field");
    putText(s_, 3, 2, kLightCyan, kScreenBg, "    Name        Restricted  Meaning");
    putText(s_, 12, 2, kLabelFg, kScreenBg,
            "The tickets of a feature with a restricted rating carry the restricted mark.");
    putText(s_, 13, 2, kLabelFg, kScreenBg,
            "Names are saved in upper case, as the terminals compare them.");
    drawRestartNote();
    Form form(con_);
    std::array<int, 6> name{}, restricted{}, meaning{};
    for (int i = 0; i < 6; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      putText(s_, 5 + i, 2, kLabelFg, kScreenBg, std::to_string(i + 1));
      // Wide enough for a stored name longer than the limit, so that it is shown whole.
      name[k] = form.add(textField(
          5 + i, 6, static_cast<int>(std::max<std::size_t>(kRatingLimit, table.names[k].size())),
          table.names[k], checkItemText, "Rating name, as feature files give it (G, PG-13)"));
      restricted[k] =
          form.add(yesNoField(5 + i, 18, isRestricted(table.restricted[k]),
                              "Restricted: Y prints the restricted mark on its tickets"));
      meaning[k] = form.add(textField(
          5 + i, 30, static_cast<int>(std::max<std::size_t>(40, table.carried[k].size())),
          table.carried[k], checkItemText, "Meaning: kept in the file, not used by the terminals"));
    }
    for (;;) {
      const FormResult r = form.run();
      if (r.end != FormEnd::Save) return ScreenEnd::Left;
      // The table read before, unless the user overwrites a newer one; then it is the newer one,
      // so flags and meanings that match it keep the file's own spelling.
      RatingTable base = table;
      RatingTable now;
      if (const Status st = readRatings(now);
          !st && !st.is(ErrorCode::FileNotFound) && !st.is(ErrorCode::ReadPastEnd)) {
        messageBox(con_, "Rating table not saved",
                   {"It cannot be read now: " + describe(st.code()),
                    "The changes are still on the screen."});
        continue;
      }
      if (const std::vector<std::string> changes = ratingChanges(table, now); !changes.empty()) {
        const ChangedChoice choice =
            askChangedMeanwhile(con_, changes, "File: " + std::string(kRatingsFile));
        if (choice == ChangedChoice::Reload) return ScreenEnd::Reload;
        if (choice == ChangedChoice::Back) continue;
        base = now;
      }
      RatingTable after = base;
      for (std::size_t k = 0; k < 6; ++k) {
        after.names[k] = upperAscii(form.text(name[k]));
        // A flag left as it was keeps its stored spelling.
        if (form.yes(restricted[k]) != isRestricted(base.restricted[k]))
          after.restricted[k] = form.yes(restricted[k]) ? "Y" : "N";
        // The field's text is compared without the stored trailing blanks; when nothing else
        // differs, the stored text is kept with them.
        after.carried[k] = form.text(meaning[k]) == trimBlanksRight(base.carried[k])
                               ? base.carried[k]
                               : form.text(meaning[k]);
        // Puts the upper-case name back in the field, so the form holds what is written. The draw
        // after the save shows it.
        form.setValue(name[k], after.names[k]);
      }
      if (Status saved = writeRatings(after); !saved) {
        messageBox(con_, "Rating table not saved",
                   {describe(saved.code()), "The old file is kept."});
        continue;
      }
      // The next Save compares the file with this table, so this save is not reported as someone
      // else's change.
      table = after;
      form.draw();
      form.markSaved();
      showNote(s_, "Saved the rating table.");
      showDetail(s_, "File written: " + std::string(kRatingsFile));
    }
  }

  // Both refer to objects owned elsewhere, so the console must outlive the editor.
  Console& con_;
  Screen& s_;
  // Filled once by the constructor; a category renamed later appears when the editor is next
  // opened.
  std::array<std::string, kCategoryCount> categoryNames_;
};

}  // namespace

int runFeaturesEditor(Console& console) {
  FeaturesEditor editor(console);
  return editor.run();
}

}  // namespace box
