/*
 * Finds the day journals of a period, reads them line by line and adds their entries up into sales
 * figures. findJournals gives the files in date order; readJournals feeds their lines to a
 * JournalParser, whose callbacks call the builder's add and damaged. The builder keeps one day's
 * tallies in cells by showing, category and terminal; endDay folds them into the period and passes
 * them out as rows, and finish sorts and hands over the result. The order of calls is beginDay,
 * beginJournal, the entries, and finish once at the end. Days are whole numbers such as 20261222,
 * with 0 for no valid day.
 */
#include "siteprog/salesfigures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "datafiles/schedule.h"
#include "platform/clock.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "siteprog/daybook.h"

namespace box {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Does no checking of its own: the text must be digits only and short enough for an int, so
// callers test it with allDigits first. The longest passed here is the eight-digit date of a
// journal name.
int digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Turns the date into a day count and back, which moves an impossible date to a real one: 30
// February 2026 comes back as 2 March, differs from what went in and gives 0.
DayNumber validDay(int year, int month, int day) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  int y = 0, m = 0, d = 0;
  civilFromDays(daysFromCivil(year, month, day), y, m, d);
  if (y != year || m != month || d != day) return 0;  // 30 February and the like
  return year * 10000 + month * 100 + day;
}

// "20261222.JNL" -> day and restart number; false for any other name.
bool journalName(std::string_view name, DayNumber& day, int& restart) {
  // The length test comes first because the rest indexes by position: eight digits, a dot and
  // exactly three characters of extension.
  if (name.size() != 12 || name[8] != '.' || !allDigits(name.substr(0, 8))) return false;
  const std::string ext = upperAscii(name.substr(9));
  // JNL is the day's first journal, restart 0, and J01 to J99 are restarts 1 to 99. J00 is refused
  // because restarts count from 1.
  if (ext == "JNL")
    restart = 0;
  else if (ext[0] == 'J' && allDigits(ext.substr(1)) && ext != "J00")
    restart = digits(ext.substr(1));
  else
    return false;
  // 20261222 splits into 2026, 12 and 22. A date that does not exist leaves day at 0, and the name
  // is refused.
  const int v = digits(name.substr(0, 8));
  day = validDay(v / 10000, v / 100 % 100, v % 100);
  return day != 0;
}

// Refund tickets of the FGL printers journal the category name upper-cased.
bool sameCategory(const std::string& site, const JournalEntry& e) {
  // The exact match is tried first, and case is ignored for refunds alone, so sales in categories
  // that differ only in case stay apart.
  if (site == e.category) return true;
  return e.kind == JournalEntry::Kind::Refund && upperAscii(site) == upperAscii(e.category);
}

}  // namespace

DayNumber parseIsoDay(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return 0;
  if (!allDigits(t.substr(0, 4)) || !allDigits(t.substr(5, 2)) || !allDigits(t.substr(8, 2)))
    return 0;
  return validDay(digits(t.substr(0, 4)), digits(t.substr(5, 2)), digits(t.substr(8, 2)));
}

// The remainders hold a day number to four, two and two digits, so the text fits the buffer. Day 0
// gives 0000-00-00.
std::string isoDay(DayNumber day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", day / 10000 % 10000, day / 100 % 100, day % 100);
  return buf;
}

// The month stands first in this form, so the pieces are passed on in another order: 12-22-2026
// gives 20261222.
DayNumber salesDateDay(std::string_view t) {
  if (t.size() != 10 || t[2] != '-' || t[5] != '-') return 0;
  if (!allDigits(t.substr(0, 2)) || !allDigits(t.substr(3, 2)) || !allDigits(t.substr(6, 4)))
    return 0;
  return validDay(digits(t.substr(6, 4)), digits(t.substr(0, 2)), digits(t.substr(3, 2)));
}

// Goes through a running day count, so month and year ends carry over: 20261231 plus 1 is
// 20270101. A negative count goes back. The day passed in must be a real one, as it is not checked
// here.
DayNumber addDays(DayNumber day, int count) {
  int y = 0, m = 0, d = 0;
  civilFromDays(daysFromCivil(day / 10000, day / 100 % 100, day % 100) + count, y, m, d);
  return y * 10000 + m * 100 + d;
}

std::vector<JournalFile> findJournals(std::string_view folder, DayNumber from, DayNumber to) {
  std::vector<JournalFile> out;
  // With an error code instead of exceptions, a folder that is missing or cannot be opened gives
  // an empty list, and an error part way ends the list with what was found so far.
  std::error_code ec;
  std::filesystem::directory_iterator it(resolveDosPath(folder), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    JournalFile j;
    // Both ends of the period are included.
    if (!journalName(name, j.day, j.restart) || j.day < from || j.day > to) continue;
    if (!it->is_regular_file(ec)) continue;
    j.dosName = std::string(folder) + "\\" + name;
    out.push_back(std::move(j));
  }
  // readJournals relies on this order: it opens a new day whenever the date changes, so the
  // restarts of one day must stand together. The removal of duplicates below also compares
  // neighbours only.
  std::sort(out.begin(), out.end(), [](const JournalFile& a, const JournalFile& b) {
    return a.day != b.day ? a.day < b.day : a.restart < b.restart;
  });
  // Two spellings of one name on a case-sensitive disk: the first is read.
  out.erase(std::unique(out.begin(), out.end(),
                        [](const JournalFile& a, const JournalFile& b) {
                          return a.day == b.day && a.restart == b.restart;
                        }),
            out.end());
  return out;
}

// The bounds take in every day validDay accepts. Restarts of a day are neighbours in the sorted
// list, so comparing with the last day kept is enough to list it once; the reversal puts the
// newest first.
std::vector<DayNumber> journalDays(std::string_view folder) {
  std::vector<DayNumber> days;
  for (const JournalFile& j : findJournals(folder, 0, 99991231)) {
    if (days.empty() || days.back() != j.day) days.push_back(j.day);
  }
  std::reverse(days.begin(), days.end());
  return days;
}

// A sale entry counts as one ticket, while a refund entry counts its quantity. Refunds have their
// own sums and are not taken off the sales here.
void Tally::add(const JournalEntry& e) {
  if (e.kind == JournalEntry::Kind::Refund) {
    refunded += e.quantity;
    refundCents += e.cents;
  } else {
    sold += 1;
    soldCents += e.cents;
  }
}

void Tally::add(const Tally& t) {
  sold += t.sold;
  refunded += t.refunded;
  soldCents += t.soldCents;
  refundCents += t.refundCents;
}

// Adds the counts rather than the lengths of the line lists, which damaged() cuts short.
int SalesFigures::damagedCount() const {
  int n = 0;
  for (const DamagedLines& d : damaged) n += d.count;
  return n;
}

std::string damagedLinesText(const SalesFigures& figures) {
  const int count = figures.damagedCount();
  if (count == 0) return {};
  std::string text = std::to_string(count) + (count == 1 ? " journal line" : " journal lines") +
                     " not understood:";
  bool firstFile = true;
  for (const DamagedLines& d : figures.damaged) {
    text += firstFile ? " " : "; ";
    firstFile = false;
    text += d.journal + (d.count == 1 ? " line " : " lines ");
    for (std::size_t i = 0; i < d.lines.size(); ++i)
      text += (i ? ", " : "") + std::to_string(d.lines[i]);
    if (d.count > static_cast<int>(d.lines.size())) {
      text += " and " + std::to_string(d.count - static_cast<int>(d.lines.size())) + " more";
    }
  }
  return text;
}

Capacities readCapacities() {
  Capacities c;
  for (int n = 1; n <= kFeatureCount; ++n) {
    // A fresh schedule for each feature, so that one which cannot be loaded does not take over the
    // showings of the feature before it.
    Schedule schedule;
    (void)loadSchedule(n, schedule);  // a short file leaves its later showings unused
    for (int s = 0; s < kShowingCount; ++s) {
      const ShowingSlot& slot = schedule[static_cast<std::size_t>(s)];
      // Features count from 1 and the array from 0. A negative capacity is taken as 0.
      if (showingInUse(slot.showTime)) c.seats[n - 1][s] = std::max<int>(0, slot.seatCapacity);
    }
  }
  return c;
}

// A showing moved twice reads "8:00, was 7:00, 7:30", the earlier times in the order they were
// first met.
std::string showingTimeText(const ShowingFigures& showing) {
  std::string text = showing.showTime;
  for (std::size_t i = 0; i < showing.earlierTimes.size(); ++i)
    text += (i == 0 ? ", was " : ", ") + showing.earlierTimes[i];
  return text;
}

FiguresBuilder::FiguresBuilder(const SiteNames& names, const Capacities* capacities)
    : names_(names), capacities_(capacities) {
  // -1 marks a showing with no entry in the figures yet, since 0 is a valid index.
  for (auto& feature : placedOf_) std::fill(std::begin(feature), std::end(feature), -1);
  figures_.theatre = site::trimRight(names.theatre);
  // The site's categories go in first, so the figures list them in the site's order and names
  // found only in journals follow. Blank and repeated names are left out.
  for (const std::string& c : names.category) {
    const std::string name = site::trimBoth(c);
    if (!name.empty() &&
        std::find(categoryNames_.begin(), categoryNames_.end(), name) == categoryNames_.end()) {
      categoryNames_.push_back(name);
    }
  }
}

// Gives the entry's index in figures_.showings, making the showing when it is new. Looks first at
// the key of the previous entry, then at the keys met in this journal, and only then places the
// entry by the site's names and the journal's time changes.
int FiguresBuilder::showingIndex(const JournalEntry& e) {
  if (lastKey_ != nullptr) {
    const std::string& k = *lastKey_;
    const std::size_t n = e.title.size();
    // Compares in place without building a key. The length test comes first, so that k[n] is
    // within the key.
    if (k.size() == n + 1 + e.showTime.size() && k[n] == '\0' && k.compare(0, n, e.title) == 0 &&
        k.compare(n + 1, std::string::npos, e.showTime) == 0)
      return last_;
  }
  std::string key = e.title;
  // The zero byte parts title from time, so that title "AB" with time "C" and title "A" with time
  // "BC" do not share a key.
  key += '\0';
  key += e.showTime;
  auto [known, added] = journalShowingOf_.try_emplace(key, -1);
  if (added) {
    const EntryPlace p = placeEntry(names_, e, &changes_);
    const bool placed = p.feature != 0 && p.showing != 0;
    // These two tables outlast the journal, unlike journalShowingOf_, so a showing met in several
    // journals keeps one entry: by its place when it has one, otherwise by its title and time.
    int& index = placed ? placedOf_[p.feature - 1][p.showing - 1]
                        : unplacedOf_.try_emplace(key, -1).first->second;
    if (index < 0) {
      // The index is taken before the push. showings, periodCells_ and showingToday_ grow
      // together, so that one index serves all three.
      index = static_cast<int>(figures_.showings.size());
      ShowingFigures s;
      s.title = e.title;
      s.showTime = placed ? names_.showTime[p.feature - 1][p.showing - 1] : e.showTime;
      s.feature = p.feature;
      s.showing = p.showing;
      if (capacities_ && placed) s.capacity = capacities_->seats[p.feature - 1][p.showing - 1];
      figures_.showings.push_back(std::move(s));
      periodCells_.emplace_back();
      showingToday_.push_back(false);
    }
    // Lines under an earlier time of the showing are named beside its time now.
    ShowingFigures& s = figures_.showings[static_cast<std::size_t>(index)];
    if (e.showTime != s.showTime &&
        std::find(s.earlierTimes.begin(), s.earlierTimes.end(), e.showTime) == s.earlierTimes.end())
      s.earlierTimes.push_back(e.showTime);
    known->second = index;
  }
  last_ = known->second;
  // Points into journalShowingOf_, so it must be set to null wherever that map is cleared.
  lastKey_ = &known->first;
  return last_;
}

// Names are only ever appended, so an index held in a cell keeps its meaning. A category the site
// does not have is added as the journal spells it.
int FiguresBuilder::categoryIndex(const JournalEntry& e) {
  for (std::size_t i = 0; i < categoryNames_.size(); ++i) {
    if (sameCategory(categoryNames_[i], e)) return static_cast<int>(i);
  }
  categoryNames_.push_back(e.category);
  return static_cast<int>(categoryNames_.size() - 1);
}

int FiguresBuilder::terminalIndex(const std::string& t) {
  for (std::size_t i = 0; i < terminalNames_.size(); ++i) {
    if (terminalNames_[i] == t) return static_cast<int>(i);
  }
  terminalNames_.push_back(t);
  return static_cast<int>(terminalNames_.size() - 1);
}

// Closes the day still open, if there is one, so that its cells are not counted under the new
// date.
void FiguresBuilder::beginDay(DayNumber day) {
  endDay();
  day_ = day;
  inDay_ = true;
}

void FiguresBuilder::beginJournal(std::string_view dosName, ShowTimeChanges changes) {
  figures_.journals.emplace_back(dosName);
  // The same title and time may be another showing's in another journal.
  changes_ = std::move(changes);
  journalShowingOf_.clear();
  lastKey_ = nullptr;
  const auto slash = dosName.find_last_of("\\/");
  // Only journals with damaged lines keep their entry.
  if (figures_.damaged.empty() || figures_.damaged.back().count != 0)
    figures_.damaged.emplace_back();
  // An entry the last journal left without damaged lines is reused under the new name, so at most
  // one empty entry is left for finish to drop.
  figures_.damaged.back().journal =
      std::string(slash == std::string_view::npos ? dosName : dosName.substr(slash + 1));
}

void FiguresBuilder::add(const JournalEntry& e) {
  if (!inDay_) beginDay(day_);
  const int s = showingIndex(e);
  const int c = categoryIndex(e);
  const int t = terminalIndex(e.terminal);
  // Packs the three indexes into one number: showing from bit 40, category from bit 20, terminal
  // below. Keys stay distinct while there are fewer than 1,048,576 categories and as many
  // terminals.
  const std::uint64_t key = (static_cast<std::uint64_t>(s) << 40) |
                            (static_cast<std::uint64_t>(c) << 20) | static_cast<std::uint64_t>(t);
  // The value offered is the position the new cell is about to take; a key already there keeps its
  // own. The positions hold until endDay sorts the cells.
  auto [it, added] = cellOf_.try_emplace(key, dayCells_.size());
  if (added) dayCells_.push_back({s, c, t, {}});
  dayCells_[it->second].tally.add(e);
  showingToday_[static_cast<std::size_t>(s)] = true;
  // The reader gives only times of the day.
  figures_.hours[digits(e.time.substr(0, 2)) % 24].add(e);
}

void FiguresBuilder::damaged(int line) {
  if (figures_.damaged.empty()) figures_.damaged.push_back({"journal", 0, {}});
  DamagedLines& d = figures_.damaged.back();
  ++d.count;
  // The first lines of the file are named: an entry's own line is known only after the
  // stray lines that follow it.
  d.lines.insert(std::upper_bound(d.lines.begin(), d.lines.end(), line), line);
  // The list is sorted, so the highest line number goes. The line still counts in d.count, which
  // is where the "more" of damagedLinesText comes from.
  if (d.lines.size() > kNamedDamagedLines) d.lines.pop_back();
}

namespace {

// Placed showings by feature and showing number, the others in the order first met.
std::vector<int> showingOrder(const std::vector<ShowingFigures>& showings) {
  std::vector<int> order(showings.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Feature 2 showing 3 ranks 23, and feature 2 with no known showing ranks 28, after its showings
  // and before feature 3. An entry without a feature ranks 1000.
  auto rank = [&](int i) {
    const ShowingFigures& s = showings[static_cast<std::size_t>(i)];
    return s.feature && s.showing ? s.feature * 10 + s.showing
                                  : (s.feature ? s.feature * 10 + 8 : 1000);
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
  return order;
}

// Terminal numbers in numeric order, any other text after them.
bool terminalBefore(const std::string& a, const std::string& b) {
  // Of two numbers the shorter is the smaller, so 9 comes before 10, which plain text order would
  // reverse. Nothing is converted, so a long number cannot overflow.
  const bool na = allDigits(a), nb = allDigits(b);
  if (na != nb) return na;
  if (na && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

void FiguresBuilder::endDay() {
  if (!inDay_) return;
  const std::vector<int> order = showingOrder(figures_.showings);
  // Turns the order round, from position to showing into showing to position: order 2, 0, 1 gives
  // showing 2 rank 0, showing 0 rank 1 and showing 1 rank 2.
  std::vector<int> rank(order.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    rank[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  std::sort(dayCells_.begin(), dayCells_.end(), [&](const Cell& a, const Cell& b) {
    if (a.showing != b.showing)
      return rank[static_cast<std::size_t>(a.showing)] < rank[static_cast<std::size_t>(b.showing)];
    if (a.category != b.category) return a.category < b.category;
    return terminalBefore(terminalNames_[static_cast<std::size_t>(a.terminal)],
                          terminalNames_[static_cast<std::size_t>(b.terminal)]);
  });
  for (const Cell& cell : dayCells_) {
    const auto s = static_cast<std::size_t>(cell.showing);
    const auto c = static_cast<std::size_t>(cell.category);
    // Categories can be added while journals are read, so a showing's row grows only as far as the
    // highest category it has sold or refunded.
    if (periodCells_[s].size() <= c) periodCells_[s].resize(c + 1);
    periodCells_[s][c].add(cell.tally);
    if (onRow) {
      FigureRow row;
      row.day = day_;
      // The row points into the builder's own lists, which may move as they grow: onRow must copy
      // what it wants to keep after the call.
      row.terminal = &terminalNames_[static_cast<std::size_t>(cell.terminal)];
      row.showing = &figures_.showings[s];
      row.category = &categoryNames_[c];
      row.tally = cell.tally;
      onRow(row);
    }
    // Terminal totals of the period.
    const std::string& t = terminalNames_[static_cast<std::size_t>(cell.terminal)];
    auto it = std::find_if(figures_.terminals.begin(), figures_.terminals.end(),
                           [&](const NamedTally& n) { return n.name == t; });
    if (it == figures_.terminals.end())
      it = figures_.terminals.insert(figures_.terminals.end(), {t, {}});
    it->tally.add(cell.tally);
  }
  // Counts a day once for each showing, however many entries or restarted journals it had.
  for (std::size_t s = 0; s < showingToday_.size(); ++s) {
    if (showingToday_[s]) ++figures_.showings[s].days;
    showingToday_[s] = false;
  }
  dayCells_.clear();
  cellOf_.clear();
  inDay_ = false;
}

// The period is only recorded, not used to filter: choosing the journals is up to the caller. The
// figures are moved out, so this is the builder's last call.
SalesFigures FiguresBuilder::finish(DayNumber from, DayNumber to) {
  endDay();
  figures_.from = from;
  figures_.to = to;
  std::vector<Tally> byCategory(categoryNames_.size());
  for (std::size_t s = 0; s < figures_.showings.size(); ++s) {
    ShowingFigures& sf = figures_.showings[s];
    for (std::size_t c = 0; c < periodCells_[s].size(); ++c) {
      const Tally& t = periodCells_[s][c];
      if (!t.any()) continue;
      sf.categories.emplace_back(categoryNames_[c], t);
      sf.total.add(t);
      byCategory[c].add(t);
    }
    figures_.total.add(sf.total);
  }
  // Must come after the loop above: once the showings are moved into order, their positions no
  // longer match periodCells_.
  const std::vector<int> order = showingOrder(figures_.showings);
  std::vector<ShowingFigures> sorted;
  sorted.reserve(order.size());
  for (int i : order) sorted.push_back(std::move(figures_.showings[static_cast<std::size_t>(i)]));
  figures_.showings = std::move(sorted);
  for (std::size_t c = 0; c < categoryNames_.size(); ++c) {
    if (byCategory[c].any()) figures_.categories.push_back({categoryNames_[c], byCategory[c]});
  }
  std::sort(
      figures_.terminals.begin(), figures_.terminals.end(),
      [](const NamedTally& a, const NamedTally& b) { return terminalBefore(a.name, b.name); });
  std::erase_if(figures_.damaged, [](const DamagedLines& d) { return d.count == 0; });
  lastKey_ = nullptr;
  journalShowingOf_.clear();
  unplacedOf_.clear();
  for (auto& feature : placedOf_) std::fill(std::begin(feature), std::end(feature), -1);
  return std::move(figures_);
}

// On failure the builder keeps what was read up to then, so its figures cover only part of the
// period. The last day stays open until finish closes it.
bool readJournals(const std::vector<JournalFile>& journals, FiguresBuilder& builder,
                  std::string& reason) {
  // Limits what is carried from one read to the next, so that a file without line ends cannot fill
  // the memory.
  constexpr std::size_t kLongestLine = 32767;
  JournalParser parser;
  parser.onEntry = [&](const JournalEntry& e) { builder.add(e); };
  parser.onUnreadable = [&](int line) { builder.damaged(line); };
  DayNumber day = 0;
  std::array<std::uint8_t, 64 * 1024> buf{};
  std::string carry;
  for (const JournalFile& j : journals) {
    // Restarted journals of one date share one day. The 0 that day starts from is no valid date,
    // so the first journal opens a day.
    if (j.day != day) {
      builder.beginDay(j.day);
      day = j.day;
    }
    Result<ShowTimeChanges> changes = readShowTimeChanges(j.dosName);
    if (!changes) {
      reason = "The show time changes " + showTimeChangesFileName(j.dosName) +
               " cannot be read: " + describe(changes.code());
      return false;
    }
    builder.beginJournal(j.dosName, std::move(*changes));
    parser.reset();
    if (!fileExists(j.dosName)) continue;  // a journal not yet written is empty
    Result<File> f = File::open(j.dosName, OpenMode::Input);
    if (!f) {
      reason = "The journal " + j.dosName + " cannot be read: " + describe(f.code());
      return false;
    }
    carry.clear();
    // Ctrl-Z bytes at the end of a piece are held back: only those at the end of the file end
    // its text, and any byte after them shows they were inside it.
    std::size_t heldCtrlZ = 0;
    for (;;) {
      const Result<std::size_t> n = f->read(buf);
      if (!n) {
        (void)f->close();
        reason = "The journal " + j.dosName + " cannot be read: " + describe(n.code());
        return false;
      }
      if (*n == 0) break;
      std::string_view chunk(reinterpret_cast<const char*>(buf.data()), *n);
      const std::string_view text = withoutEndOfFile(chunk);
      if (text.empty()) {
        heldCtrlZ += chunk.size();
        continue;
      }
      // Text has followed the held bytes, so they belong to the line: a piece ending in "AB" and
      // one Ctrl-Z, then "CD", gives AB, Ctrl-Z, CD.
      carry.append(std::min<std::size_t>(heldCtrlZ, kLongestLine), kCtrlZ);
      heldCtrlZ = chunk.size() - text.size();
      chunk = text;
      for (;;) {
        const auto nl = chunk.find('\n');
        if (nl == std::string_view::npos) {
          carry.append(chunk);
          break;
        }
        std::string_view line = chunk.substr(0, nl);
        // A line within one piece is read straight from the buffer; only one split between pieces
        // is joined in carry.
        if (!carry.empty()) {
          carry.append(line);
          line = carry;
        }
        // Done after the joining, as the carriage return may end one piece and the line feed begin
        // the next.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        parser.line(line);
        // Only after the parser has had the line, which may be a view of carry itself.
        carry.clear();
        chunk.remove_prefix(nl + 1);
      }
      // A line longer than any journal writes is not kept whole.
      if (carry.size() > kLongestLine) carry.resize(kLongestLine);
    }
    (void)f->close();
    // The last line may have no line feed. Ctrl-Z bytes still held here ended the file and are
    // dropped.
    if (!carry.empty()) {
      std::string_view line = carry;
      if (line.back() == '\r') line.remove_suffix(1);
      parser.line(line);
    }
    // Comes before the next beginJournal, so that anything the parser reports at the end is
    // counted under this journal.
    parser.finish();
  }
  return true;
}

}  // namespace box
