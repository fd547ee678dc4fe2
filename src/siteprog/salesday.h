// The sales day: its start (journal pointer, new journal, counters cleared) and its close.
//
// The day start runs while every terminal is logged out and holds every terminal's lock
// itself for the whole work, so that no terminal starts selling into counters half cleared. The
// journal pointer is written last: the menu shows the day as ready only once everything is done.
// Both the start and the close first settle every terminal's sale cut short, so that no note
// outlives its day.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "datafiles/salerecord.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace box {

inline constexpr std::string_view kJournalFolder = "data\\JOURNAL";

// mm-dd-yyyy.
std::string salesDateText(const DateTime& day);

// The journal file a day start would create: data\JOURNAL\yyyymmdd.JNL, or .J01 to .J99
// when the day was already started once (that journal is kept with its lines).
Result<std::string> nextJournalName(const DateTime& day);

struct DayStarted {
  std::string journal;  // DOS name, as written into data\log.dat
  std::string salesDate;
};

// A file the day start or close could not write or settle: its DOS name and why.
struct DayFileRefusal {
  std::string file;
  ErrorCode code = ErrorCode::Ok;
};
// Every file the day start writes, each opened for writing once (nothing is created or
// changed): the first one this station may not write, or nothing.
std::optional<DayFileRefusal> firstUnwritableDayFile(const DateTime& day);

// Starts the day, all of it or nothing: creates the journal folder and the day's journal,
// sets every feature back to its first showing, clears seats sold and attendance of every
// feature, the refund tally and every terminal's total and last sale (each file under the lock
// its users take, made durable before the lock goes), then writes data\log.dat. Ticket numbers
// are not touched: they only grow. The caller holds every terminal's lock (SiteLock).
//
// A file it may not write (firstUnwritableDayFile) stops it before anything is changed; any
// later failure (a full disk) puts back everything it changed. Either way `fault` names the
// file and the day is exactly as it was.
Result<DayStarted> startSalesDay(const DateTime& day, DayFileRefusal& fault);

// Removes data\log.dat; the journal stays. The caller holds every terminal's lock.
Status closeSalesDay();

// A sale cut short at a terminal and settled now, before its day changes.
struct SettledSale {
  int terminal = 0;
  RecoveredSale sale;
};
// Settles every terminal's sale note (terminals 1 to 9), as each terminal's start would, so
// that no sale of the day is booked into the next. The caller holds every terminal's lock.
// A note that fails its checks is kept aside unapplied and listed (SaleRecovery::Refused).
// Stops at a note that cannot be settled now: `refused` names it and why (the note is kept).
std::vector<SettledSale> settleSaleNotes(std::optional<DayFileRefusal>& refused);

}  // namespace box
