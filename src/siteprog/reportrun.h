// Making a report of a day or a period: finding its journals, reading them once, and writing
// the text report, the page and the spreadsheet file. The report screen and the command line
// of rptcfg both go through here.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/replacing.h"
#include "siteprog/daybook.h"
#include "siteprog/salesfigures.h"

namespace box {

// What to report: the open sales day, or the days from..to by their journals in data\JOURNAL.
struct ReportRange {
  bool openDay = false;
  DayNumber from = 0, to = 0;
};

// The journals of a range. For the open day they are those of its date beside the journal
// data\log.dat names, that one included even before its first line.
struct ReportSource {
  ReportRange range;
  std::string folder;  // DOS name of the journals' folder
  std::vector<JournalFile> journals;
  std::string openJournal;  // the open day's journal by data\log.dat
};
// False with a reason when no sales day is open (for the open day) or the range has no journal.
bool findReportSource(const ReportRange& range, ReportSource& source, std::string& reason);

// The open day's date by data\log.dat; 0 when no day is open.
DayNumber openSalesDay();

// A place a report file goes: a host path, or standard output for "-". A file is written
// whole or not at all: into a temporary file beside it, which takes its name only when
// everything is on the disk; until then, and after any failure, an earlier file of that name
// stays as it was.
class ReportOutput {
 public:
  ReportOutput() = default;
  // An output not closed is abandoned.
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  // Starts the file; "-" is standard output, written as it comes. False with a reason.
  bool open(const std::string& hostPath, std::string& reason);
  void write(std::string_view bytes);
  // Everything written is on the disk, the file not yet in its place; false with a reason
  // when any write failed (what was written is then dropped).
  bool finish(std::string& reason);
  // finish(), then the file takes its name; false with a reason.
  bool close(std::string& reason);
  // Drops what was written; an earlier file stays as it was.
  void abandon();
  bool isOpen() const { return toStdout_ || file_.active(); }

 private:
  bool failed(Status st, std::string& reason);

  FileReplacement file_;
  std::string path_;
  bool toStdout_ = false;
  bool stdoutFailed_ = false;
  int stdoutError_ = 0;
};

// Reads the source's journals into figures, the spreadsheet rows going to `csv` (when open)
// date by date. False with a reason when a journal cannot be read.
bool readReport(const ReportSource& source, const SiteNames& names, ReportOutput* csv,
                SalesFigures& figures, std::string& reason);

// The command line: rptcfg --day yyyy-mm-dd|today, or --from yyyy-mm-dd --to yyyy-mm-dd,
// with --html FILE and/or --csv FILE ("-" is standard output; without either the text
// report goes there). The files take their names only once both are whole on the disk; a
// failure leaves earlier files of those names as they were. Returns the exit status: 0 done,
// 1 no journal or a file that cannot be read or written, 2 bad arguments. Messages go to
// `err`.
inline constexpr int kReportDone = 0;
inline constexpr int kReportNoJournal = 1;
inline constexpr int kReportBadArguments = 2;
int runReportCommand(const std::vector<std::string>& args, const Clock& clock, std::FILE* err);

}  // namespace box
