// The sales figures of a day or a period, read from every journal of its days.
//
// The journals are streamed line by line and only the sums are kept, so a period of any
// length takes the same memory: sums per showing, category, terminal and hour of the period,
// and per sales date only while that date is being read (its rows go to the spreadsheet file
// as soon as the date is done). Money is summed in whole cents, as the journal writes it, so
// the rows of a period add up exactly to its total.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datafiles/timechanges.h"
#include "siteprog/journal.h"
#include "siteprog/sitefiles.h"

namespace box {

// A calendar date as yyyymmdd (20261222).
using DayNumber = int;

// "2026-12-22" -> 20261222, 0 when the text is no valid date.
DayNumber parseIsoDay(std::string_view text);
// 20261222 -> "2026-12-22".
std::string isoDay(DayNumber day);
// The journal pointer's sales date "12-22-2026" -> 20261222, 0 when it is none.
DayNumber salesDateDay(std::string_view mmddyyyy);
// The day `count` days after `day` (before it when negative).
DayNumber addDays(DayNumber day, int count);

// One journal file of a day: yyyymmdd.JNL, then .J01, .J02, ... when the day was restarted.
struct JournalFile {
  DayNumber day = 0;
  int restart = 0;      // 0 for .JNL, n for .Jnn
  std::string dosName;  // e.g. data\JOURNAL\20261222.J01
};

// The journals in `folder` (a DOS name) of the days from..to, by day, then in the order they
// were started. Files of other names are not journals of a day.
std::vector<JournalFile> findJournals(std::string_view folder, DayNumber from, DayNumber to);

// The days that have journals in `folder`, newest first.
std::vector<DayNumber> journalDays(std::string_view folder);

struct Tally {
  int sold = 0;
  int refunded = 0;
  std::int64_t soldCents = 0;
  std::int64_t refundCents = 0;
  void add(const JournalEntry& e);
  void add(const Tally& t);
  int net() const { return sold - refunded; }
  std::int64_t netCents() const { return soldCents - refundCents; }
  bool any() const { return sold != 0 || refunded != 0; }
};

// A showing as the journal names it (title and show time), placed in the site's files
// where they still name it. A placed showing gathers every line given to it: those under its
// time now and those under an earlier time of that day (see datafiles/timechanges.h).
struct ShowingFigures {
  std::string title;     // CP437, as journalled
  std::string showTime;  // the schedule's time now; as journalled when not placed
  int feature = 0;       // 1-12, 0 when no feature file has this title now
  int showing = 0;       // 1-7, 0 when the feature's schedule has no such time now
  int capacity = 0;      // seats of the showing by its schedule, 0 when not known
  int days = 0;          // sales dates of the range with a sale or refund of the showing
  // The other times of its lines (earlier times of their day), in the order first met.
  std::vector<std::string> earlierTimes;
  Tally total;
  std::vector<std::pair<std::string, Tally>> categories;  // by category name, in site order
};

// The showing's time with the earlier times its lines carry: "7:40, was 7:30".
std::string showingTimeText(const ShowingFigures& showing);

struct NamedTally {
  std::string name;
  Tally tally;
};

// Journal lines that make no entry, per journal file: all counted, the first few named.
struct DamagedLines {
  std::string journal;  // file name without its folder, e.g. 20261222.JNL
  int count = 0;
  std::vector<int> lines;  // the first kNamedDamagedLines of them
};
inline constexpr std::size_t kNamedDamagedLines = 20;

struct SalesFigures {
  std::string theatre;
  DayNumber from = 0, to = 0;
  std::vector<std::string> journals;     // DOS names, in the order read
  std::vector<ShowingFigures> showings;  // placed ones by feature and showing, then the others
  std::vector<NamedTally> categories;    // site categories in their order, then others
  std::vector<NamedTally> terminals;     // by terminal number
  Tally hours[24];                       // by the hour of the journal time
  Tally total;
  std::vector<DamagedLines> damaged;
  int damagedCount() const;
};

// "2 journal lines not understood: 20261222.JNL lines 118, 240"; empty when none.
std::string damagedLinesText(const SalesFigures& figures);

// One spreadsheet row: the sums of one sales date, terminal, showing and category.
struct FigureRow {
  DayNumber day = 0;
  const std::string* terminal = nullptr;
  const ShowingFigures* showing = nullptr;
  const std::string* category = nullptr;
  Tally tally;
};

// Seat capacities of every showing by the schedules now; 0 where not known.
struct Capacities {
  int seats[kFeatureCount][kShowingCount] = {};
};
Capacities readCapacities();

// Adds journal entries up, date by date.
class FiguresBuilder {
 public:
  explicit FiguresBuilder(const SiteNames& names, const Capacities* capacities = nullptr);

  // Rows of each finished date, in showing, category and terminal order.
  std::function<void(const FigureRow&)> onRow;

  void beginDay(DayNumber day);
  // Entries from here on are of this journal, placed with the show time changes noted beside
  // it.
  void beginJournal(std::string_view dosName, ShowTimeChanges changes = {});
  void add(const JournalEntry& e);
  void damaged(int line);
  void endDay();
  SalesFigures finish(DayNumber from, DayNumber to);

 private:
  struct Cell {
    int showing;   // index into showings_
    int category;  // index into categoryNames_
    int terminal;  // index into terminalNames_
    Tally tally;
  };
  int showingIndex(const JournalEntry& e);
  int categoryIndex(const JournalEntry& e);
  int terminalIndex(const std::string& t);

  const SiteNames& names_;
  const Capacities* capacities_;
  SalesFigures figures_;
  std::vector<std::string> categoryNames_;
  std::vector<std::string> terminalNames_;
  std::vector<Cell> dayCells_;
  std::unordered_map<std::uint64_t, std::size_t> cellOf_;  // (showing, category, terminal)
  std::vector<std::vector<Tally>> periodCells_;            // [showing][category]
  // Placed showings by feature and showing, the others by title NUL show time.
  int placedOf_[kFeatureCount][kShowingCount];
  std::unordered_map<std::string, int> unplacedOf_;
  // Title NUL show time of this journal's entries, placed by its changes.
  std::unordered_map<std::string, int> journalShowingOf_;
  ShowTimeChanges changes_;
  std::vector<bool> showingToday_;
  DayNumber day_ = 0;
  bool inDay_ = false;
  // The key of the entry before and its showing, a short cut through the lookups.
  const std::string* lastKey_ = nullptr;
  int last_ = -1;
};

// Reads the journals one after another into `builder`, each a line at a time. False with a
// reason when one of them cannot be read (one that does not exist reads as empty).
bool readJournals(const std::vector<JournalFile>& journals, FiguresBuilder& builder,
                  std::string& reason);

}  // namespace box
