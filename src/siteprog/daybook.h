// The day's journal set beside the counters: the journal check and the sales report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafiles/journal.h"
#include "datafiles/timechanges.h"
#include "siteprog/journal.h"
#include "siteprog/salesfigures.h"
#include "siteprog/sitefiles.h"

namespace box {

// Feature, showing and category of a journal entry, found by the title, the show time and
// the category name the site's files give now; 0 where nothing matches. A show time that no
// showing has now but that `changes` (those of the entry's journal) name as a time of a showing
// in use that day gives that showing.
struct EntryPlace {
  int feature = 0;
  int showing = 0;
  int category = 0;
};
EntryPlace placeEntry(const SiteNames& names, const JournalEntry& entry,
                      const ShowTimeChanges* changes = nullptr);

// Seats sold per showing and attendance per showing and category, as the counter files
// hold them (each read under its whole-file lock; a missing file counts 0).
struct DayCounters {
  int seats[kFeatureCount][kShowingCount] = {};
  int attendance[kFeatureCount][kShowingCount][kCategoryCount] = {};
};
DayCounters readDayCounters();

// The journal of the open sales day. False with a reason when there is none to read.
struct DayJournal {
  JournalPointer pointer;
  JournalReading reading;
  ShowTimeChanges changes;  // noted beside the journal
};
bool readDayJournal(DayJournal& out, std::string& reason);

// Lines that tell each difference between the journal and the counters; empty when they
// agree. Unplaceable and unreadable journal lines are differences too.
std::vector<std::string> compareJournal(const DayJournal& journal, const SiteNames& names,
                                        const DayCounters& counters);

// What the counters say of the open sales day, beside its journals.
struct OpenDay {
  DayCounters counters;
  std::vector<std::pair<int, float>> stationMoney;  // terminal number, record 1 of its totals
};

// mm-dd-yyyy of a day, the box office's own date form.
std::string reportDayText(DayNumber day);

// The sales report of a day or a period in lines of at most 80 characters: tickets and money
// by feature, showing and category, by terminal, the refunds and the total. For the open day
// `open` adds the seats sold by the counters and each terminal's money total.
std::vector<std::string> salesReport(const SalesFigures& figures, const SiteNames& names,
                                     const OpenDay* open);

// Record 1 of each data\stationN.dat that exists.
std::vector<std::pair<int, float>> readStationMoney();
// Record 1 of data\stationN.dat; 0 when it cannot be read.
float readTerminalMoney(int station = 1);

// One terminal's part of the day: its journal lines (by the terminal number in column 79)
// beside the money total of its data\stationN.dat.
struct TerminalDay {
  int station = 0;
  int ticketLines = 0;
  int refundLines = 0;
  float journalMoney = 0;           // tickets less refunds, single precision
  std::optional<float> moneyTotal;  // record 1; nothing when the file is missing
};
// Every terminal with journal lines or a total file, in terminal order.
std::vector<TerminalDay> terminalDays(const DayJournal& journal);
// A line per terminal, and a note where its total file differs from its journal lines.
std::vector<std::string> terminalDayLines(const std::vector<TerminalDay>& days);

}  // namespace box
