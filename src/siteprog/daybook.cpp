/*
 * Reads one sales day from the counter files, the journal and the terminal totals, and turns it
 * into comparison and report lines. placeEntry ties a journal entry to a feature, showing and
 * category by text, and compareJournal uses it to rebuild the counts that it sets against the
 * counter files. salesReport lays out figures already summed by the caller, with seats and
 * terminal money added when an open day is passed. terminalDays sums the journal by terminal, and
 * terminalDayLines prints those sums beside the stored totals. Features, showings, categories and
 * stations count from 1, with 0 for a part not matched.
 */
#include "siteprog/daybook.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "datafiles/counters.h"
#include "datafiles/recordfile.h"
#include "datafiles/station.h"
#include "platform/dosname.h"
#include "platform/file.h"

namespace box {

namespace {

// Journals of a busy day stay far below this; more would not be a journal.
constexpr std::size_t kMaxJournalBytes = 64u << 20;

// Text beyond 255 characters is cut off without notice. The attribute lets the compiler check the
// arguments against the format string.
__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// "$" and the amount right-aligned in 10; a wider amount keeps a blank after the "$", so it
// never runs into the figure before it.
std::string dollarField(const std::string& amount) {
  // "12.50" becomes "$     12.50", 11 characters wide, while "1234567.89" already fills the 10 and
  // becomes "$ 1234567.89".
  return amount.size() >= 10 ? "$ " + amount : format("$%10s", amount.c_str());
}

// Sums are single-precision like the terminal's own total, so both round alike.
std::string money(float amount) { return dollarField(format("%.2f", static_cast<double>(amount))); }

// Reads the records of one counter file under its whole-file lock.
template <class Fn>
void readLocked(const std::string& name, Fn fn) {
  // When the file is missing or can't be opened, `fn` is not called and the caller's values stay
  // as they were.
  if (!fileExists(name)) return;
  Result<RecordFile> f = RecordFile::openLocked(name, LockWait::Wait);
  if (!f) return;
  fn(*f);
  (void)f->finish();
}

// Takes `n` and `s` counted from 1; with `s` 0 the show time is left out.
std::string placeName(const SiteNames& names, int n, int s) {
  std::string text = "Feature " + std::to_string(n) + " " + site::trimRight(names.title[n - 1]);
  if (s > 0) text += ", " + names.showTime[n - 1][s - 1];
  return text;
}

// Whole cents as the report prints money: "$%10.2f" without passing through a float.
std::string moneyCents(std::int64_t cents) {
  // The sign is taken off first, because the remainder of a negative number is negative too. So -5
  // gives "-0.05" and -1250 gives "-12.50".
  const std::int64_t magnitude = cents < 0 ? -cents : cents;
  char number[32];
  std::snprintf(number, sizeof number, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100));
  return dollarField(number);
}

std::string tallyLine(const std::string& label, const Tally& t) {
  // The label is both padded and cut to 28 characters, which keeps the figures in their columns
  // under the heading of salesReport.
  return format("  %-28.28s %6d %8d %6d  %s", label.c_str(), t.sold, t.refunded, t.net(),
                moneyCents(t.netCents()).c_str());
}

// A long text in lines of at most 80 characters, broken at blanks.
void addWrapped(std::vector<std::string>& out, const std::string& text, const std::string& indent) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return;
  std::string line = text.substr(0, at);  // the first line keeps the text's own indent
  bool bare = true;                       // no word on the line yet
  while (at < text.size()) {
    auto end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // The added 1 is the blank before the word. A word is not split, so one longer than the line
    // stands on a line by itself.
    if (!bare && line.size() + 1 + word.size() > 80) {
      out.push_back(line);
      line = indent;
      bare = true;
    }
    // Two blanks in a row give an empty word, which is skipped, so runs of blanks inside the text
    // shrink to one.
    if (!word.empty()) {
      if (!bare) line += ' ';
      line += word;
      bare = false;
    }
    at = end + 1;
  }
  if (!bare) out.push_back(line);
}

std::string unplacedText(const JournalEntry& e, const EntryPlace& p) {
  // Follows the order in which placeEntry matches, so the first part left at 0 is the one that
  // failed.
  const char* what = p.feature == 0 ? "feature title" : p.showing == 0 ? "show time" : "category";
  return format("Journal line %d: no %s matches \"%s\" %s %s", e.line, what, e.title.c_str(),
                e.showTime.c_str(), e.category.c_str());
}

}  // namespace

// Matches from the outside in: the title picks the feature, whose schedule gives the showing, and
// the category is looked up separately. Parts that find no match stay 0. `changes` may be null, in
// which case only the current show times count.
EntryPlace placeEntry(const SiteNames& names, const JournalEntry& entry,
                      const ShowTimeChanges* changes) {
  EntryPlace p;
  // The loop ends at the first match, so of two features with the same title the lower number
  // wins.
  for (int n = 1; n <= kFeatureCount && p.feature == 0; ++n) {
    const std::string title = site::trimRight(names.title[n - 1]);
    if (!title.empty() && title == entry.title) p.feature = n;
  }
  // Without a feature there is no schedule to search, so showing and category stay 0 as well.
  if (p.feature == 0) return p;
  for (int s = 1; s <= kShowingCount && p.showing == 0; ++s) {
    const std::string& time = names.showTime[p.feature - 1][s - 1];
    if (!time.empty() && time == entry.showTime) p.showing = s;
  }
  if (p.showing == 0 && changes != nullptr) {
    // Tried only after the current schedule fails, so a present show time wins over a changed one.
    // The showing found is accepted only if it still has a time in the schedule.
    const int s = changes->showingOf(p.feature, entry.showTime);
    if (s != 0 && !names.showTime[p.feature - 1][s - 1].empty()) p.showing = s;
  }
  // Refund tickets of the FGL printers journal the name upper-cased.
  const bool refund = entry.kind == JournalEntry::Kind::Refund;
  for (int c = 1; c <= kCategoryCount && p.category == 0; ++c) {
    const std::string name = site::trimBoth(names.category[c - 1]);
    if (name.empty()) continue;
    // Tickets must match exactly. For a refund "ADULT" also matches a category named "Adult".
    if (name == entry.category || (refund && upperAscii(name) == upperAscii(entry.category)))
      p.category = c;
  }
  return p;
}

// Locks the files one after another, not together, so the result is not a picture of a single
// moment while terminals are selling.
DayCounters readDayCounters() {
  DayCounters counters;
  for (int n = 1; n <= kFeatureCount; ++n) {
    readLocked(seatsFileName(n), [&](RecordFile& f) {
      for (int s = 1; s <= kShowingCount; ++s)
        counters.seats[n - 1][s - 1] = f.readInt16(seatsRecord(s)).valueOr(0);
    });
    readLocked(attendanceFileName(n), [&](RecordFile& f) {
      for (int s = 1; s <= kShowingCount; ++s) {
        for (int c = 1; c <= kCategoryCount; ++c) {
          counters.attendance[n - 1][s - 1][c - 1] = f.readInt16(attendanceRecord(s, c)).valueOr(0);
        }
      }
    });
  }
  return counters;
}

// Returns false with `reason` set when the pointer, the journal or the show time changes can't be
// read. `out` may be partly filled by then, so callers should use it only after true.
bool readDayJournal(DayJournal& out, std::string& reason) {
  // A pointer with no date is still a day: only its journal name matters here.
  std::string refused;
  const Status st = readJournalPointer(out.pointer, &refused);
  if (!st && !st.is(ErrorCode::ReadPastEnd)) {
    if (st.is(ErrorCode::FileNotFound)) {
      reason = "The sales day is not initialized: there is no journal.";
    } else if (st.is(ErrorCode::BadFileName)) {
      reason = "The sales day is not initialized: " + journalPointerFault(refused) + ".";
    } else {
      reason = "The journal pointer data\\log.dat cannot be read: " + describe(st.code());
    }
    return false;
  }
  // Still possible after the checks above, because a pointer that ended too early was let through.
  if (out.pointer.journalName.empty()) {
    reason = "data\\log.dat names no journal.";
    return false;
  }
  Result<std::string> text = site::readTextFile(out.pointer.journalName, kMaxJournalBytes);
  if (!text && text.code() != ErrorCode::FileNotFound) {  // a journal not yet written is empty
    reason = "The journal " + out.pointer.journalName + " cannot be read: " + describe(text.code());
    return false;
  }
  // A journal that does not exist yet is parsed as empty text, so a day before its first sale
  // succeeds.
  out.reading = parseJournal(text ? *text : std::string());
  Result<ShowTimeChanges> changes = readShowTimeChanges(out.pointer.journalName);
  if (!changes) {
    reason = "The show time changes " + showTimeChangesFileName(out.pointer.journalName) +
             " cannot be read: " + describe(changes.code());
    return false;
  }
  out.changes = std::move(*changes);
  return true;
}

// Returns one line for each unreadable journal line, unmatched entry or differing count. An empty
// result means that the journal and the counters agree.
std::vector<std::string> compareJournal(const DayJournal& journal, const SiteNames& names,
                                        const DayCounters& counters) {
  std::vector<std::string> out;
  int seats[kFeatureCount][kShowingCount] = {};
  int attendance[kFeatureCount][kShowingCount][kCategoryCount] = {};
  for (int line : journal.reading.unreadable)
    out.push_back(format("Journal line %d cannot be read.", line));
  for (const JournalEntry& e : journal.reading.entries) {
    const EntryPlace p = placeEntry(names, e, &journal.changes);
    if (p.feature == 0 || p.showing == 0 || p.category == 0) {
      out.push_back(unplacedText(e, p));
      // The entry is left out of the rebuilt counts, so its tickets can also appear further down
      // as a difference.
      continue;
    }
    // A ticket entry stands for one seat and a refund entry for its whole quantity: three tickets
    // and a refund of 2 leave 3 - 2 = 1.
    const int q = e.kind == JournalEntry::Kind::Refund ? -e.quantity : 1;
    seats[p.feature - 1][p.showing - 1] += q;
    attendance[p.feature - 1][p.showing - 1][p.category - 1] += q;
  }
  for (int n = 1; n <= kFeatureCount; ++n) {
    for (int s = 1; s <= kShowingCount; ++s) {
      const int j = seats[n - 1][s - 1], k = counters.seats[n - 1][s - 1];
      if (j != k) {
        out.push_back(
            format("%s: journal %d seats, seats file %d", placeName(names, n, s).c_str(), j, k));
      }
      for (int c = 1; c <= kCategoryCount; ++c) {
        // Compared as well as the seats, since a ticket booked under the wrong category leaves the
        // seat count unchanged.
        const int ja = attendance[n - 1][s - 1][c - 1],
                  ka = counters.attendance[n - 1][s - 1][c - 1];
        if (ja != ka) {
          out.push_back(format("%s, %s: journal %d, attendance file %d",
                               placeName(names, n, s).c_str(),
                               site::trimBoth(names.category[c - 1]).c_str(), ja, ka));
        }
      }
    }
  }
  return out;
}

std::string reportDayText(DayNumber day) {
  // The day number holds year, month and day as digits: 20240315 gives 20240315 / 100 % 100 = 3,
  // 20240315 % 100 = 15 and 20240315 / 10000 = 2024, printed as "03-15-2024".
  return format("%02d-%02d-%04d", day / 100 % 100, day % 100, day / 10000);
}

// `open` is null for a report without live counters; then the seat figures and the terminals'
// money totals are left out.
std::vector<std::string> salesReport(const SalesFigures& figures, const SiteNames& names,
                                     const OpenDay* open) {
  std::vector<std::string> out;
  const bool period = figures.from != figures.to;
  const std::string when = period ? reportDayText(figures.from) + " to " + reportDayText(figures.to)
                                  : reportDayText(figures.from);
  out.push_back("SALES REPORT  " + when + "   " + figures.theatre);
  if (figures.journals.size() == 1) {
    out.push_back("Journal " + figures.journals.front());
  } else if (figures.journals.size() > 6) {
    // A month's journals: the first and the last name them.
    const auto name = [](const std::string& j) { return j.substr(j.find_last_of('\\') + 1); };
    out.push_back(format("Journals %zu, %s to %s", figures.journals.size(),
                         figures.journals.front().c_str(), name(figures.journals.back()).c_str()));
  } else {
    std::string list;
    for (const std::string& j : figures.journals) list += (list.empty() ? "" : ", ") + j;
    addWrapped(out, "Journals " + (list.empty() ? std::string("(none)") : list), "  ");
  }
  out.push_back("");
  const std::string heading =
      format("  %-28s %6s %8s %6s  %11s", "", "Sold", "Refunded", "Net", "Amount");

  // `sf` is null for a showing with seats in the counter file but no sales figures; it then gets a
  // total line of zeros.
  auto showingLines = [&](const ShowingFigures* sf, const std::string& time, int seats) {
    if (open)
      out.push_back(format(" Showing %-6s seats sold %d", time.c_str(), seats));
    else
      out.push_back(format(" Showing %s", time.c_str()));
    if (sf == nullptr) {
      out.push_back(tallyLine("Showing total", Tally{}));
      return;
    }
    for (const auto& [category, t] : sf->categories) out.push_back(tallyLine("  " + category, t));
    out.push_back(tallyLine("Showing total", sf->total));
  };

  for (int n = 1; n <= kFeatureCount; ++n) {
    Tally feature;
    bool any = false;
    // Writes the feature's heading on first use, so a feature with nothing to report leaves no
    // trace. `any` later decides whether a total line follows.
    auto begin = [&] {
      if (any) return;
      const std::string title = site::trimRight(names.title[n - 1]);
      out.push_back(format("FEATURE %d  %s", n, title.c_str()));
      out.push_back(heading);
      any = true;
    };
    for (int s = 1; s <= kShowingCount; ++s) {
      const ShowingFigures* sf = nullptr;
      for (const ShowingFigures& f : figures.showings) {
        if (f.feature == n && f.showing == s) sf = &f;
      }
      const int seats = open ? open->counters.seats[n - 1][s - 1] : 0;
      // A showing without figures is still listed when its seats count is not 0, which brings
      // seats that no figures explain into view.
      if (sf == nullptr && seats == 0) continue;
      begin();
      showingLines(sf, sf ? showingTimeText(*sf) : names.showTime[n - 1][s - 1], seats);
      if (sf) feature.add(sf->total);
    }
    // A show time the feature's schedule no longer has.
    for (const ShowingFigures& f : figures.showings) {
      if (f.feature != n || f.showing != 0) continue;
      begin();
      out.push_back(format(" Showing %s (not in the schedule now)", f.showTime.c_str()));
      for (const auto& [category, t] : f.categories) out.push_back(tallyLine("  " + category, t));
      out.push_back(tallyLine("Showing total", f.total));
      // Showings outside the present schedule still count towards the feature total.
      feature.add(f.total);
    }
    if (any) {
      out.push_back(tallyLine("Feature total", feature));
      out.push_back("");
    }
  }
  bool unplaced = false;
  for (const ShowingFigures& f : figures.showings) {
    if (f.feature != 0) continue;
    if (!unplaced) {
      out.push_back("NOT MATCHED TO A FEATURE, SHOWING AND CATEGORY (title, show time, category)");
      out.push_back(heading);
      unplaced = true;
    }
    for (const auto& [category, t] : f.categories) {
      // The three names together may not fit the 28-character label, so they get a line of their
      // own, cut at 80, and the figures follow under an empty label.
      out.push_back(("  " + f.title + "  " + f.showTime + "  " + category).substr(0, 80));
      out.push_back(tallyLine("", t));
    }
  }
  if (unplaced) out.push_back("");
  // The split by terminal says more than the total once two terminals sold.
  if (figures.terminals.size() > 1) {
    out.push_back("BY TERMINAL");
    out.push_back(heading);
    for (const NamedTally& t : figures.terminals)
      out.push_back(tallyLine("Terminal " + t.name, t.tally));
    out.push_back("");
  }
  const Tally& day = figures.total;
  // The overall total comes ready from `figures` and is not added up from the lines above.
  out.push_back(format("%s TOTAL %d tickets sold, %d refunded, %d net", period ? "PERIOD" : "DAY",
                       day.sold, day.refunded, day.net()));
  out.push_back(format("  Ticket sales  %s", moneyCents(day.soldCents).c_str()));
  // Negated for printing, so refunds of 1250 cents appear as "-12.50" under the sales.
  out.push_back(format("  Refunds       %s", moneyCents(-day.refundCents).c_str()));
  out.push_back(format("  %-12s  %s", period ? "Period total" : "Day total",
                       moneyCents(day.netCents()).c_str()));
  if (open) {
    for (const auto& [terminal, total] : open->stationMoney) {
      out.push_back(format("  Terminal %d money total %s", terminal, money(total).c_str()));
    }
  }
  if (const std::string damaged = damagedLinesText(figures); !damaged.empty())
    addWrapped(out, "  " + damaged, "    ");
  return out;
}

// Lists the stations in rising order, leaving out those whose file is missing or can't be opened.
// A file that opens but gives no value is listed with 0.
std::vector<std::pair<int, float>> readStationMoney() {
  std::vector<std::pair<int, float>> out;
  for (int n = 1; n <= kStationCount; ++n) {
    const std::string name = terminalTotalFileName(n);
    if (!fileExists(name)) continue;
    Result<RecordFile> f = RecordFile::open(name);
    if (!f) continue;
    out.emplace_back(n, f->readSingle(1).valueOr(0.0f));
    (void)f->close();
  }
  return out;
}

namespace {

// Gives no value when the file is missing, can't be opened or can't be read, so terminalDays can
// tell a missing total from a total of 0.
std::optional<float> readMoneyTotal(int station) {
  const std::string name = terminalTotalFileName(station);
  if (!fileExists(name)) return std::nullopt;
  Result<RecordFile> f = RecordFile::open(name);
  if (!f) return std::nullopt;
  const Result<float> v = f->readSingle(1);
  (void)f->close();
  if (!v) return std::nullopt;
  return *v;
}

// The reader gives only entries of terminals 1 to 9.
int stationOfEntry(const JournalEntry& e) { return parseStation(e.terminal.c_str()).value_or(1); }

}  // namespace

// For callers that need a plain number: a total that can't be read counts as 0.
float readTerminalMoney(int station) { return readMoneyTotal(station).value_or(0.0f); }

std::vector<TerminalDay> terminalDays(const DayJournal& journal) {
  // One element more than there are stations, so a station number is used directly as index;
  // element 0 stays out of the result.
  TerminalDay day[kStationCount + 1];
  bool seen[kStationCount + 1] = {};
  // Numbered up front, because a terminal without journal entries may still be listed for its
  // stored total.
  for (int n = 1; n <= kStationCount; ++n) day[n].station = n;
  for (const JournalEntry& e : journal.reading.entries) {
    TerminalDay& t = day[stationOfEntry(e)];
    seen[t.station] = true;
    if (e.kind == JournalEntry::Kind::Refund) {
      ++t.refundLines;
      // Refunds are taken off in journal order. The result is later tested for equality with the
      // stored total, so adding in another order could change the rounding and report a false
      // difference.
      t.journalMoney -= e.amount;
    } else {
      ++t.ticketLines;
      t.journalMoney += e.amount;
    }
  }
  std::vector<TerminalDay> out;
  for (int n = 1; n <= kStationCount; ++n) {
    day[n].moneyTotal = readMoneyTotal(n);
    // Tests whether a total is present, not its value: a terminal with a stored total of 0 and no
    // entries is still listed.
    if (seen[n] || day[n].moneyTotal) out.push_back(day[n]);
  }
  return out;
}

std::vector<std::string> terminalDayLines(const std::vector<TerminalDay>& days) {
  std::vector<std::string> out;
  for (const TerminalDay& t : days) {
    const std::string who =
        t.station == 0 ? std::string("No terminal") : "Terminal " + std::to_string(t.station);
    std::string line = format("%-11s %5d tickets %4d refunds  journal %s", who.c_str(),
                              t.ticketLines, t.refundLines, money(t.journalMoney).c_str());
    // Station 0 stands for no terminal and has no total file, so its line ends with the journal
    // sum.
    if (t.station != 0) {
      line += t.moneyTotal ? "  total " + money(*t.moneyTotal) : std::string("  no total file");
    }
    out.push_back(line);
    // Compared with no tolerance. A stored total of 50.00 against 42.50 in the journal prints
    // 7.50; the figure is negative when the journal holds more.
    if (t.station != 0 && t.moneyTotal && *t.moneyTotal != t.journalMoney) {
      out.push_back(format("  data\\station%d.dat differs from terminal %d's journal lines by %s",
                           t.station, t.station, money(*t.moneyTotal - t.journalMoney).c_str()));
    }
  }
  return out;
}

}  // namespace box
