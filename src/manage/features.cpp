#include "manage/features.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "console/keys.h"
#include "datafiles/config.h"
#include "datafiles/counters.h"
#include "manage/form.h"
#include "manage/program.h"
#include "platform/dosname.h"
#include "platform/text.h"

namespace box {

namespace {

const std::vector<std::string> kRestartNote = {
    "Times, seats and categories may be changed at any time, sales or not.",
    "Each terminal takes a change at its next restart:",
    "a feature choice, F10 after a sale, or a refund."};
constexpr int kDescriptionLines = 3;
constexpr int kDescriptionWidth = 76;

std::string padded(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string quoted(std::string_view v) { return "\"" + std::string(v) + "\""; }

// Free text lines: anything but a control character, which would break the lines.
std::string checkPlainText(std::string_view text) {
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
  bool exists = false;
  bool editable = true;
  std::string bytes;
  std::array<std::string, kDescriptionLines> lines;
};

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
  if (open) {
    lines.push_back(cur);
    d.editable = false;  // no line end after the last line: not as the editor writes it
  }
  if (lines.size() > kDescriptionLines) d.editable = false;
  for (std::size_t i = 0; i < lines.size() && i < kDescriptionLines; ++i) {
    if (lines[i].size() > kDescriptionWidth) d.editable = false;
    d.lines[i] = lines[i].substr(0, kDescriptionWidth);
  }
  return d;
}

std::string descriptionBytes(const std::array<std::string, kDescriptionLines>& lines) {
  std::size_t used = lines.size();
  while (used > 0 && trimBlanksRight(lines[used - 1]).empty()) --used;
  std::string out;
  for (std::size_t i = 0; i < used; ++i) out += std::string(trimBlanksRight(lines[i])) + "\r\n";
  return out;
}

class FeaturesEditor {
 public:
  explicit FeaturesEditor(Console& con) : con_(con), s_(con.screen()) {
    TheatreConfig config;
    (void)readTheatreConfig(config);
    for (int c = 0; c < kCategoryCount; ++c) {
      const std::string name(trimBlanks(config.categoryName[static_cast<std::size_t>(c)]));
      categoryNames_[static_cast<std::size_t>(c)] =
          name.empty() ? "CAT " + std::to_string(c + 1) : name;
    }
  }

  int run() {
    int lit = 0;
    const std::array<int, 3> keys = {kKeyF4, kKeyF8, kKeyF10};
    for (;;) {
      WeekProgram program;
      const Status st = readProgram(program);
      ListScreen list = programList(program);
      if (!st) list.footer.push_back("Some files could not be read: " + describe(st.code()));
      const ListChoice c = runList(con_, list, lit, keys);
      lit = c.index;
      switch (c.key) {
        case kKeyEnter: editFeature(lit + 1); break;
        case kKeyF4: editRatings(); break;
        case kKeyF8: clearFeature(lit + 1, program.features[static_cast<std::size_t>(lit)]); break;
        default: return 0;  // F10, Esc
      }
    }
  }

 private:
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
      std::string first, last;
      for (const ShowingSlot& sh : f.schedule) {
        if (!showingInUse(sh.showTime)) continue;
        if (first.empty()) first = sh.showTime;
        last = sh.showTime;
      }
      int sold = 0;
      const bool soldKnown = readTicketsSold(n, sold).isOk();
      if (trimBlanksRight(f.info.title).empty() && shows == 0 && soldKnown && sold == 0) {
        list.rows.push_back((n < 10 ? " " : "") + std::to_string(n));
        continue;
      }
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

  void drawFeatureScreen(int n, int sold, const Description& desc) {
    drawEditorScreen(s_, "Feature " + std::to_string(n),
                     "F2 Save  F10 Leave  Enter/Tab next field  Esc undo field  Space changes");
    putText(s_, 3, 2, kLabelFg, kScreenBg, "Title");
    putText(s_, 3, 46, kLabelFg, kScreenBg, "Tickets sold today: " + std::to_string(sold));
    putText(s_, 4, 2, kLabelFg, kScreenBg, "Rating");
    putText(s_, 4, 30, kLabelFg, kScreenBg, "Locked out");
    putText(s_, 5, 2, kLabelFg, kScreenBg,
            desc.editable ? "Description (DESC file)"
                          : "Description (kept as it is: longer than shown)");
    if (!desc.editable)
      for (int i = 0; i < kDescriptionLines; ++i)
        putText(s_, 6 + i, 3, kDarkGrey, kScreenBg, desc.lines[static_cast<std::size_t>(i)]);
    std::string head = "Show Time  Seats  ";
    for (const std::string& name : categoryNames_) head += padded(name, 6) + " ";
    head += "Theatre";
    putText(s_, 10, 2, kLightCyan, kScreenBg, head);
    for (int s = 1; s <= kShowingCount; ++s)
      putText(s_, 10 + s, 3, kLabelFg, kScreenBg, std::to_string(s));
    drawRestartNote();
  }

  void drawRestartNote() {
    for (std::size_t i = 0; i < kRestartNote.size(); ++i)
      putText(s_, 19 + static_cast<int>(i), 2, kLabelFg, kScreenBg, kRestartNote[i]);
  }

  void editFeature(int n) {
    FeatureSlot stored;
    Status st = readFeatureSlot(n, stored);
    std::array<bool, kFeatureCount> locks{};
    if (const Status l = readLockouts(locks);
        st && !l && !l.is(ErrorCode::FileNotFound) && !l.is(ErrorCode::ReadPastEnd))
      st = l;
    if (!st) {
      // Saving what could not be read would overwrite the feature with blanks.
      messageBox(con_, "Feature " + std::to_string(n) + " cannot be edited",
                 {"Its files cannot be read: " + describe(st.code()), "Nothing was changed."});
      return;
    }
    stored.locked = locks[static_cast<std::size_t>(n - 1)];
    RatingTable ratings;
    (void)readRatings(ratings);
    Description desc = readDescriptionLines(n);
    int sold = 0;
    (void)readTicketsSold(n, sold);

    drawFeatureScreen(n, sold, desc);
    Form form(con_);
    const std::string titleHint = "Title, at most " + std::to_string(kTitleLimit) +
                                  " characters: the sale screen and the pole display show 20";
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
    if (!known) options.insert(options.begin(), stored.info.rating);
    const int rating = form.add(choiceField(
        4, 10, options, stored.info.rating,
        "Rating: Space or Left/Right chooses from the rating table (F4 on the program screen)"));
    const int locked = form.add(yesNoField(
        4, 41, stored.locked, "Locked out: Y keeps the feature off the terminals' feature choice"));
    std::array<int, kDescriptionLines> descField{};
    if (desc.editable)
      for (int i = 0; i < kDescriptionLines; ++i)
        descField[static_cast<std::size_t>(i)] = form.add(textField(
            6 + i, 3, kDescriptionWidth, desc.lines[static_cast<std::size_t>(i)], checkPlainText,
            "Description: free text kept for the owner; no terminal prints it"));
    struct Row {
      int time, capacity, auditorium;
      std::array<int, kCategoryCount> cats;
    };
    std::array<Row, kShowingCount> grid{};
    for (int s = 1; s <= kShowingCount; ++s) {
      const ShowingSlot& sh = stored.schedule[static_cast<std::size_t>(s - 1)];
      const bool used = showingInUse(sh.showTime);
      const int row = 10 + s;
      Row& g = grid[static_cast<std::size_t>(s - 1)];
      const std::string storedTime(used ? trimBlanksRight(sh.showTime) : "");
      g.time = form.add(textField(
          row, 7, 5, storedTime,
          [storedTime](std::string_view v) {
            return v.empty() ? std::string() : checkShowTime(v, storedTime);
          },
          "Time: hour 1-12 without a leading zero, a colon, two-digit minutes (7:05, 12:30); empty "
          "= not in use"));
      g.capacity = form.add(textField(row, 13, 5, std::to_string(used ? sh.seatCapacity : 0),
                                      checkWholeNumber(0, kCapacityLimit),
                                      "Seats: the capacity, 0 to 32767"));
      for (int c = 0; c < kCategoryCount; ++c)
        g.cats[static_cast<std::size_t>(c)] = form.add(
            yesNoField(row, 20 + 7 * c,
                       used && categoryAvailable(sh.categoryOnSale[static_cast<std::size_t>(c)]),
                       "On sale: Y sells " + categoryNames_[static_cast<std::size_t>(c)] +
                           " at this showing"));
      g.auditorium = form.add(textField(row, 63, 2, std::to_string(used ? sh.auditorium : 0),
                                        checkWholeNumber(0, kAuditoriumLimit),
                                        "Theatre: the auditorium number, 0 to 99"));
    }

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
    form.checkAll = [&](int& at) -> std::string {
      const FeatureSlot after = collect();
      int gap = 0;
      if (!sameSchedule(after.schedule, stored.schedule)) {
        if (std::string r = checkPacked(after.schedule, gap); !r.empty()) {
          at = grid[static_cast<std::size_t>(gap - 1)].time;
          return r;
        }
      }
      if (trimBlanksRight(after.info.title).empty() && showingsInUse(after.schedule) > 0) {
        at = title;
        return "a feature with showings needs a title";
      }
      return {};
    };

    for (;;) {
      const FormResult r = form.run();
      if (r.end != FormEnd::Save) return;
      FeatureSlot after = collect();
      bool clearCounters = false;
      (void)readTicketsSold(n, sold);
      if (after.info.title != stored.info.title && sold > 0) {
        const int answer = chooseBox(
            con_, "C clears its counters, K keeps them, Esc goes back",
            {"Feature " + std::to_string(n) + " holds " + std::to_string(sold) +
                 " tickets sold today for",
             quoted(trimBlanksRight(stored.info.title)) + ". Under a new title they would count",
             "for the new film."},
            "CK");
        if (answer < 0) continue;
        clearCounters = answer == 0;
      }
      std::vector<std::string> written;
      Status saved = saveFeatureSlot(n, stored, after, written);
      if (saved && desc.editable) {
        std::array<std::string, kDescriptionLines> lines;
        for (int i = 0; i < kDescriptionLines; ++i)
          lines[static_cast<std::size_t>(i)] = form.text(descField[static_cast<std::size_t>(i)]);
        const std::string bytes = descriptionBytes(lines);
        if (bytes != (desc.exists ? desc.bytes : std::string())) {
          saved = writeDescription(n, bytes);
          if (saved) {
            written.push_back(descriptionFileName(n));
            desc.exists = true;
            desc.bytes = bytes;
          }
        }
      }
      if (!saved) {
        std::vector<std::string> lines = {describe(saved.code()),
                                          "The file being written keeps its old contents."};
        if (!written.empty()) lines.push_back("Written before it: " + joined(written));
        messageBox(con_, "Feature " + std::to_string(n) + " not saved", lines);
        continue;
      }
      std::string note = written.empty() ? "Nothing to save: the files hold these values."
                                         : "Saved " + joined(written) + ".";
      if (clearCounters) {
        Result<int> c = clearSalesCounters(n);
        if (!c) {
          messageBox(con_, "Counters not cleared",
                     {describe(c.code()), "The feature itself is saved."});
        } else {
          note += " Counters cleared (" + std::to_string(*c) + " tickets).";
          sold = 0;
          putText(s_, 3, 46, kLabelFg, kScreenBg, padded("Tickets sold today: 0", 30));
        }
      }
      stored = after;
      form.markSaved();
      showNote(s_, note);
    }
  }

  void clearFeature(int n, const FeatureSlot& slot) {
    if (trimBlanksRight(slot.info.title).empty() && showingsInUse(slot.schedule) == 0) {
      messageBox(con_, "Feature " + std::to_string(n) + " is empty",
                 {"It has no title and no showings."});
      return;
    }
    if (!confirmBox(
            con_, "Clear feature " + std::to_string(n) + "?",
            {quoted(trimBlanksRight(slot.info.title)) + " and its showings leave the program."}))
      return;
    FeatureSlot before = slot;
    FeatureSlot after;
    after.locked = slot.locked;
    std::vector<std::string> written;
    if (Status st = saveFeatureSlot(n, before, after, written); !st) {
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

  void editRatings() {
    RatingTable table;
    if (const Status st = readRatings(table);
        !st && !st.is(ErrorCode::FileNotFound) && !st.is(ErrorCode::ReadPastEnd)) {
      messageBox(
          con_, "The rating table cannot be edited",
          {"data\\RATINGS.DAT cannot be read: " + describe(st.code()), "Nothing was changed."});
      return;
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
      if (r.end != FormEnd::Save) return;
      RatingTable after = table;
      for (std::size_t k = 0; k < 6; ++k) {
        after.names[k] = upperAscii(form.text(name[k]));
        const bool was = isRestricted(table.restricted[k]);
        if (form.yes(restricted[k]) != was)
          after.restricted[k] = form.yes(restricted[k]) ? "Y" : "N";
        after.carried[k] = form.text(meaning[k]);
        form.setValue(name[k], after.names[k]);
      }
      if (Status saved = writeRatings(after); !saved) {
        messageBox(con_, "Rating table not saved",
                   {describe(saved.code()), "The old file is kept."});
        continue;
      }
      table = after;
      form.draw();
      form.markSaved();
      showNote(s_, "Saved data\\RATINGS.DAT.");
    }
  }

  Console& con_;
  Screen& s_;
  std::array<std::string, kCategoryCount> categoryNames_;
};

}  // namespace

int runFeaturesEditor(Console& console) {
  FeaturesEditor editor(console);
  return editor.run();
}

}  // namespace box
