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

std::string folderOf(std::string_view dosName) {
  const auto slash = dosName.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string(".") : std::string(dosName.substr(0, slash));
}

std::string errnoText(int err, IoContext ctx) { return describe(codeFromErrno(err, ctx)); }

}  // namespace

DayNumber openSalesDay() {
  JournalPointer pointer;
  const Status st = readJournalPointer(pointer);
  if (!st && !st.is(ErrorCode::ReadPastEnd)) return 0;
  if (pointer.journalName.empty()) return 0;
  return salesDateDay(pointer.salesDate);
}

bool findReportSource(const ReportRange& range, ReportSource& source, std::string& reason) {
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
    source.range.from = source.range.to = day;
    source.folder = folderOf(pointer.journalName);
    source.openJournal = pointer.journalName;
    if (day != 0) source.journals = findJournals(source.folder, day, day);
    const std::string self = resolveDosPath(pointer.journalName);
    bool listed = false;
    for (const JournalFile& j : source.journals)
      listed = listed || resolveDosPath(j.dosName) == self;
    if (!listed) source.journals.push_back({day, 100, pointer.journalName});
    return true;
  }
  source.folder = std::string(kJournalFolder);
  source.journals = findJournals(source.folder, range.from, range.to);
  if (source.journals.empty()) {
    reason = range.from == range.to
                 ? "There is no journal of " + isoDay(range.from) + " in " + source.folder + "."
                 : "There is no journal from " + isoDay(range.from) + " to " + isoDay(range.to) +
                       " in " + source.folder + ".";
    return false;
  }
  return true;
}

ReportOutput::~ReportOutput() {
  std::string ignored;
  (void)close(ignored);
}

bool ReportOutput::open(const std::string& hostPath, std::string& reason) {
  path_ = hostPath;
  failed_ = false;
  if (hostPath == "-") {
    file_ = stdout;
    return true;
  }
  // Made as every file of the site is: the group's rights, and no link out of it followed.
  Result<File> f = File::openHost(hostPath, OpenMode::Output);
  if (!f) {
    reason = leadsOutOfSite(hostPath) ? fileFault(hostPath, f.code())
                                      : hostPath + " cannot be written: " + describe(f.code());
    return false;
  }
  const int fd = ::dup(f->fd());
  file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file_ == nullptr) {
    reason = hostPath + " cannot be written: " + errnoText(errno, IoContext::Open);
    if (fd >= 0) ::close(fd);
    return false;
  }
  return true;
}

void ReportOutput::write(std::string_view bytes) {
  if (file_ == nullptr || failed_ || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    error_ = errno;
  }
}

bool ReportOutput::close(std::string& reason) {
  if (file_ == nullptr) return true;
  if (std::fflush(file_) != 0 && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  if (file_ != stdout && std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  file_ = nullptr;
  if (failed_)
    reason = (path_ == "-" ? std::string("standard output") : path_) +
             " cannot be written: " + errnoText(error_, IoContext::Write);
  return !failed_;
}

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
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      error = arg + " needs a value";
      return false;
    }
    *found->seen = true;
    *found->value = args[++i];
  }
  if (a.haveDay == (a.haveFrom || a.haveTo)) {
    error = a.haveDay ? "--day goes without --from and --to" : "give --day, or --from and --to";
    return false;
  }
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
  int status = kReportDone;
  for (ReportOutput* out : {&csv, &html, &text}) {
    if (!out->close(error)) {
      std::fprintf(err, "rptcfg: %s\n", error.c_str());
      status = kReportNoJournal;
    }
  }
  if (const std::string damaged = damagedLinesText(figures); !damaged.empty()) {
    std::fprintf(err, "rptcfg: %s\n", cp437ToUtf8(damaged).c_str());
  }
  return status;
}

}  // namespace box
