// The day's journal set beside the counters: the journal check and the sales report.
#pragma once

#include <string>
#include <vector>

#include "datafiles/journal.h"
#include "siteprog/journal.h"
#include "siteprog/sitefiles.h"

namespace box {

// Feature, showing and category of a journal entry, found by the title, the show time and
// the category name the site's files give now; 0 where nothing matches.
struct EntryPlace {
  int feature = 0;
  int showing = 0;
  int category = 0;
};
EntryPlace placeEntry(const SiteNames& names, const JournalEntry& entry);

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
};
bool readDayJournal(DayJournal& out, std::string& reason);

// Lines that tell each difference between the journal and the counters; empty when they
// agree. Unplaceable and unreadable journal lines are differences too.
std::vector<std::string> compareJournal(const DayJournal& journal, const SiteNames& names,
                                        const DayCounters& counters);

// The sales report: tickets and money by feature, showing and category, the refunds and the
// day's total, in lines of at most 80 characters.
std::vector<std::string> salesReport(const DayJournal& journal, const SiteNames& names,
                                     const DayCounters& counters, float terminalTotal);

// Record 1 of data\station1.dat; 0 when it cannot be read.
float readTerminalMoney();

}  // namespace box
