/*
 * Turns a day or a period into a report: a range becomes a list of journals, the journals are read
 * once into figures while spreadsheet rows stream out, and the page and text are made from the
 * finished figures. Outputs go through one class that holds back a file's name until its bytes are
 * complete, so the command finishes every output before it closes one. Failures travel as a false
 * return with a reason, which the command prints and turns into an exit status.
 */
#include "siteprog/reportrun.h"

#include <unistd.h>

#include <cerrno>

#include "console/cp437.h"
#include "datafiles/journal.h"
#include "platform/dosname.h"
#include "platform/file.h"
#include "siteprog/reportfiles.h"
#include "siteprog/salesday.h"

namespace box {

namespace {

// Either separator counts: data\JOURNAL\X gives data\JOURNAL, and a bare name gives the current
// folder.
std::string folderOf(std::string_view dosName) {
  const auto slash = dosName.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string(".") : std::string(dosName.substr(0, slash));
}

}  // namespace

DayNumber openSalesDay() {
  JournalPointer pointer;
  const Status st = readJournalPointer(pointer);
  // A pointer file that ends early is no failure here; the name and date that were read decide.
  if (!st && !st.is(ErrorCode::ReadPastEnd)) return 0;
  if (pointer.journalName.empty()) return 0;
  return salesDateDay(pointer.salesDate);
}

bool findReportSource(const ReportRange& range, ReportSource& source, std::string& reason) {
  // A source used before must not keep its old journals, since more are appended below.
  source = ReportSource{};
  source.range = range;
  if (range.openDay) {
    JournalPointer pointer;
    const Status st = readJournalPointer(pointer);
    if (!st && !st.is(ErrorCode::ReadPastEnd)) {
      reason = st.is(ErrorCode::FileNotFound)
                   ? "The sales day is not initialized: there is no journal."
                   : "The journal pointer data\\log.dat cannot be read: " + describe(st.code());
      return false;
    }
    if (pointer.journalName.empty()) {
      reason = "data\\log.dat names no journal.";
      return false;
    }
    // A pointer with no date is still a day: its journal is read alone then.
    const DayNumber day = salesDateDay(pointer.salesDate);
    // An open-day request comes without dates; readReport() needs both ends for the figures.
    source.range.from = source.range.to = day;
    source.folder = folderOf(pointer.journalName);
    source.openJournal = pointer.journalName;
    // Day 0 is no date to search for, so the list stays empty and the pointer's own journal is
    // added below.
    if (day != 0) source.journals = findJournals(source.folder, day, day);
    // Compared as host paths, because two DOS spellings can mean one file; a missed match would
    // count its sales twice.
    const std::string self = resolveDosPath(pointer.journalName);
    bool listed = false;
    for (const JournalFile& j : source.journals)
      listed = listed || resolveDosPath(j.dosName) == self;
    // It carries the date searched for, so readReport() takes it in one batch with the others.
    if (!listed) source.journals.push_back({day, 100, pointer.journalName});
    return true;
  }
  source.folder = std::string(kJournalFolder);
  source.journals = findJournals(source.folder, range.from, range.to);
  // Only a wholly empty range fails; a period with journals for some of its days goes on.
  if (source.journals.empty()) {
    reason = range.from == range.to
                 ? "There is no journal of " + isoDay(range.from) + " in " + source.folder + "."
                 : "There is no journal from " + isoDay(range.from) + " to " + isoDay(range.to) +
                       " in " + source.folder + ".";
    return false;
  }
  return true;
}

ReportOutput::~ReportOutput() { abandon(); }

// Always returns false, so a caller can set the reason and leave in one statement.
bool ReportOutput::failed(Status st, std::string& reason) {
  reason = (toStdout_ ? std::string("standard output") : path_) +
           " cannot be written: " + describe(st.code());
  return false;
}

bool ReportOutput::open(const std::string& hostPath, std::string& reason) {
  // An output opened a second time first drops what it held.
  abandon();
  path_ = hostPath;
  toStdout_ = hostPath == "-";
  stdoutFailed_ = false;
  if (toStdout_) return true;
  // Made as every file of the site is: the group's rights, and no link out of it followed.
  Result<FileReplacement> f = FileReplacement::begin(hostPath);
  if (!f && leadsOutOfSite(hostPath)) {
    reason = fileFault(hostPath, f.code());
    return false;
  }
  if (!f) return failed(f.status(), reason);
  file_ = std::move(*f);
  return true;
}

// Returns nothing: a failure is remembered and comes out at finish(). Empty input returns at once,
// which readReport() relies on when its output is not open.
void ReportOutput::write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!toStdout_) {
    (void)file_.write(bytes);  // the first failure shows at finish()
    return;
  }
  if (stdoutFailed_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    stdoutFailed_ = true;
    // Taken at once, before another call can overwrite errno.
    stdoutError_ = errno;
  }
}

// The command calls this on all its outputs and close() calls it again, so repeating it must stay
// harmless. An output that was never opened counts as finished.
bool ReportOutput::finish(std::string& reason) {
  if (toStdout_) {
    // Buffered bytes may fail only at the flush; an error kept from an earlier write stays the one
    // reported.
    if (std::fflush(stdout) != 0 && !stdoutFailed_) {
      stdoutFailed_ = true;
      stdoutError_ = errno;
    }
    if (stdoutFailed_) return failed(codeFromErrno(stdoutError_, IoContext::Write), reason);
    return true;
  }
  if (!file_.active()) return true;
  if (Status st = file_.finish(); !st) return failed(st, reason);
  return true;
}

bool ReportOutput::close(std::string& reason) {
  if (!finish(reason)) return false;
  // Standard output has no name to take, so closing it only ends the open state.
  toStdout_ = false;
  if (!file_.active()) return true;
  if (Status st = file_.commit(); !st) return failed(st, reason);
  return true;
}

void ReportOutput::abandon() {
  // This reaches the file only; bytes already sent to standard output cannot be taken back.
  file_.abandon();
  toStdout_ = false;
}

// On false, rows of earlier dates may already be in the output, so the caller must not close it;
// the figures are set only on success.
bool readReport(const ReportSource& source, const SiteNames& names, ReportOutput* csv,
                SalesFigures& figures, std::string& reason) {
  const Capacities capacities = readCapacities();
  FiguresBuilder builder(names, &capacities);
  std::string rows;
  if (csv && csv->isOpen()) {
    csv->write(kCsvHeader);
    builder.onRow = [&](const FigureRow& row) { rows += csvRow(row); };
  }
  // Rows go out a date at a time, so only one date's rows are ever held.
  std::vector<JournalFile> day;
  for (std::size_t i = 0; i < source.journals.size(); ++i) {
    day.push_back(source.journals[i]);
    // A batch ends where the next journal has another day: 20261221, 20261221, 20261222 is read as
    // two journals, then one. The list must therefore have the journals of a date side by side, or
    // endDay() would run twice for it.
    const bool last =
        i + 1 == source.journals.size() || source.journals[i + 1].day != day.front().day;
    if (!last) continue;
    if (!readJournals(day, builder, reason)) return false;
    builder.endDay();
    if (csv) csv->write(rows);
    rows.clear();
    day.clear();
  }
  figures = builder.finish(source.range.from, source.range.to);
  return true;
}

namespace {

// The flags catch a repeated option and drive the checks on which options go together.
struct Arguments {
  std::string day, from, to, html, csv;
  bool haveDay = false, haveFrom = false, haveTo = false, haveHtml = false, haveCsv = false;
};

bool parseArguments(const std::vector<std::string>& args, Arguments& a, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    struct Option {
      const char* name;
      std::string* value;
      bool* seen;
    };
    const Option options[] = {{"--day", &a.day, &a.haveDay},
                              {"--from", &a.from, &a.haveFrom},
                              {"--to", &a.to, &a.haveTo},
                              {"--html", &a.html, &a.haveHtml},
                              {"--csv", &a.csv, &a.haveCsv}};
    const Option* found = nullptr;
    for (const Option& o : options) {
      if (arg == o.name) found = &o;
    }
    if (found == nullptr) {
      error = "unknown argument " + arg;
      return false;
    }
    if (*found->seen) {
      error = arg + " is given twice";
      return false;
    }
    // Catches an option at the end of the line as well as one followed by an empty argument.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = arg + " needs a value";
      return false;
    }
    *found->seen = true;
    *found->value = args[++i];
  }
  // Equal means both or neither: a day mixed with a period option, or no range at all.
  if (a.haveDay == (a.haveFrom || a.haveTo)) {
    error = a.haveDay ? "--day goes without --from and --to" : "give --day, or --from and --to";
    return false;
  }
  // With --day alone both flags are false and pass; --from without --to stops here.
  if (a.haveFrom != a.haveTo) {
    error = "--from and --to go together";
    return false;
  }
  if (a.haveHtml && a.haveCsv && a.html == "-" && a.csv == "-") {
    error = "only one of --html and --csv can go to standard output";
    return false;
  }
  return true;
}

constexpr const char* kUsage =
    "usage: rptcfg --day yyyy-mm-dd|today [--html FILE] [--csv FILE]\n"
    "       rptcfg --from yyyy-mm-dd --to yyyy-mm-dd [--html FILE] [--csv FILE]\n"
    "FILE - is standard output; without --html and --csv the text report goes there.\n";

}  // namespace

// Arguments are checked before journals are sought, and journals before outputs are opened, so an
// early mistake creates no temporary file. Returns after the opening leave the cleanup to the
// destructors.
int runReportCommand(const std::vector<std::string>& args, const Clock& clock, std::FILE* err) {
  Arguments a;
  std::string error;
  if (!parseArguments(args, a, error)) {
    std::fprintf(err, "rptcfg: %s\n%s", error.c_str(), kUsage);
    return kReportBadArguments;
  }
  ReportRange range;
  if (a.haveDay) {
    if (a.day == "today") {
      range.openDay = openSalesDay() != 0;
      const DateTime now = clock.now();
      // With no day open, today is the calendar date, searched for like an earlier day: 2026-12-22
      // becomes 20261222.
      if (!range.openDay) range.from = range.to = now.year * 10000 + now.month * 100 + now.day;
    } else if ((range.from = range.to = parseIsoDay(a.day)) == 0) {
      std::fprintf(err, "rptcfg: %s is no date of the form yyyy-mm-dd\n%s", a.day.c_str(), kUsage);
      return kReportBadArguments;
    }
  } else {
    range.from = parseIsoDay(a.from);
    range.to = parseIsoDay(a.to);
    for (const auto& [text, day] : {std::pair{a.from, range.from}, std::pair{a.to, range.to}}) {
      if (day == 0) {
        std::fprintf(err, "rptcfg: %s is no date of the form yyyy-mm-dd\n%s", text.c_str(), kUsage);
        return kReportBadArguments;
      }
    }
    if (range.from > range.to) {
      std::fprintf(err, "rptcfg: the period ends (%s) before it starts (%s)\n", a.to.c_str(),
                   a.from.c_str());
      return kReportBadArguments;
    }
  }

  ReportSource source;
  if (!findReportSource(range, source, error)) {
    std::fprintf(err, "rptcfg: %s\n", error.c_str());
    return kReportNoJournal;
  }
  ReportOutput csv, html, text;
  // The chain stops at the first output that fails to open, so the reason printed is that one's.
  if ((a.haveCsv && !csv.open(a.csv, error)) || (a.haveHtml && !html.open(a.html, error)) ||
      (!a.haveCsv && !a.haveHtml && !text.open("-", error))) {
    std::fprintf(err, "rptcfg: %s\n", error.c_str());
    return kReportNoJournal;
  }
  const SiteNames names = readSiteNames();
  SalesFigures figures;
  if (!readReport(source, names, &csv, figures, error)) {
    std::fprintf(err, "rptcfg: %s\n", error.c_str());
    return kReportNoJournal;
  }
  if (html.isOpen()) html.write(reportPage(figures, clock.now()));
  if (text.isOpen()) {
    OpenDay open;
    // Counters and station money belong to the open day alone; other reports get a null pointer.
    if (source.range.openDay) {
      open.counters = readDayCounters();
      open.stationMoney = readStationMoney();
    }
    for (const std::string& line :
         salesReport(figures, names, source.range.openDay ? &open : nullptr)) {
      text.write(cp437ToUtf8(line));
      text.write("\n");
    }
  }
  // Both files whole on the disk before either takes its name.
  int status = kReportDone;
  // The loop goes on after a failure, so each output that failed gets its own message.
  for (ReportOutput* out : {&csv, &html, &text}) {
    if (!out->finish(error)) {
      std::fprintf(err, "rptcfg: %s\n", error.c_str());
      status = kReportNoJournal;
    }
  }
  for (ReportOutput* out : {&csv, &html, &text}) {
    // Tested anew for each output: once one fails to close, those after it are abandoned.
    if (status != kReportDone) {
      out->abandon();
    } else if (!out->close(error)) {
      std::fprintf(err, "rptcfg: %s\n", error.c_str());
      status = kReportNoJournal;
    }
  }
  // Damaged journal lines are only a warning and leave the exit status as it is.
  if (const std::string damaged = damagedLinesText(figures); !damaged.empty()) {
    std::fprintf(err, "rptcfg: %s\n", cp437ToUtf8(damaged).c_str());
  }
  return status;
}

}  // namespace box
