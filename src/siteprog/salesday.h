// The sales day: its start (journal pointer, new journal, counters cleared) and its close.
//
// The day start runs while every terminal is logged out and holds every terminal's lock
// itself for the whole work, so that no terminal starts selling into counters half cleared. The
// journal pointer is written last: the menu shows the day as ready only once everything is done.
#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/error.h"

namespace box {

inline constexpr std::string_view kJournalFolder = "data\\JOURNAL";

// mm-dd-yyyy.
std::string salesDateText(const DateTime& day);

// The journal file a day start would create: data\JOURNAL\yyyymmdd.JNL, or .J01 to .J99
// when the day was already started once (that journal is kept with its lines).
Result<std::string> nextJournalName(const DateTime& day);

// Seats sold and attendance of every feature, the refund tally, every terminal's total and
// last sale to 0, every feature back to its first showing; each file under the lock its users take,
// made durable before the lock goes. Ticket numbers are not touched: they only grow.
Status clearDayCounters();

struct DayStarted {
  std::string journal;  // DOS name, as written into data\log.dat
  std::string salesDate;
};

// A file the day start must write and may not: its DOS name and why.
struct DayFileRefusal {
  std::string file;
  ErrorCode code = ErrorCode::Ok;
};
// Every file the day start writes, each opened for writing once (nothing is created or
// changed): the first one this station may not write, or nothing.
std::optional<DayFileRefusal> firstUnwritableDayFile(const DateTime& day);

// Creates the journal folder and the day's journal, clears the counters, then writes
// data\log.dat. The caller holds every terminal's lock (SiteLock). A file it may not write
// (firstUnwritableDayFile) stops it before anything is changed, with that file's code.
Result<DayStarted> startSalesDay(const DateTime& day);

// Removes data\log.dat; the journal stays. The caller holds every terminal's lock.
Status closeSalesDay();

}  // namespace box
