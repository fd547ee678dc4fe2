// The week's program as CSV, for owners who plan in a spreadsheet.
//
// UTF-8, comma separated, RFC 4180 quoting, CR LF line ends. One row per showing in use, in
// feature then showing order; a feature with a title and no showing in use has one row with
// the showing fields empty. `locked` is Y or N, `categories` six Y or N for categories 1-6.
// A text a spreadsheet would take for a formula (=, +, -, @ ...) is written with a leading
// apostrophe, which the import takes off again.
//
// The import takes a spreadsheet's file as it comes: a byte order mark, CR LF or LF, commas
// or semicolons between the fields (told by the header line), blanks around a value, y and n
// in either case. A file that is not UTF-8 is refused as such.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "manage/program.h"

namespace box {

inline constexpr std::string_view kProgramCsvHeader =
    "feature,title,rating,locked,showing,time,capacity,auditorium,categories";

std::string programCsv(const WeekProgram& program);

// Reads the whole site and gives its program as CSV; a failure reading a file is its code.
Result<std::string> exportProgram();

struct ImportOutcome {
  int exitCode = 0;  // 0 done, 1 refused or failed
  // Each faulty line and field (line 3: time: "13:75" is not a time: ...), at most 20,
  // then "and N more".
  std::vector<std::string> errors;
  std::string summary;  // on success, what changed
};

// A file checked against the site as it was read, not yet written.
struct CheckedImport {
  ImportOutcome refused;                // exit code 1 and the errors when the file is refused
  WeekProgram program;                  // the site as the check read it
  std::map<int, FeatureSlot> features;  // what the file gives each feature it names
  std::map<int, int> soldCleared;       // new titles over sold tickets (--replace-sold)
  std::map<int, std::vector<int>> showingsCleared;  // showings taken out over sold tickets
  bool ok() const { return refused.exitCode == 0; }
};
CheckedImport checkImport(std::string_view csv, bool replaceSold);
// Writes what was checked. Each feature is read again first: when one was saved meanwhile
// (an editor screen, another PC) the import is refused whole, naming what changed, and
// nothing is written.
ImportOutcome writeImport(const CheckedImport& checked);

// Every feature that appears is replaced whole (showings not listed go out of use); the rest
// stay as they are. The whole file is checked before anything is written: on any fault
// nothing changes. A new title for a feature with tickets sold in the open sales day is refused
// unless `replaceSold`, which then also clears that feature's counters. Only files whose
// meaning changes are written, so importing what was exported changes no byte.
// checkImport, then writeImport.
ImportOutcome importProgram(std::string_view csv, bool replaceSold);

// UTF-8 text as code page 437; false when a character has no place in code page 437 or the
// UTF-8 is malformed.
bool utf8ToCp437Exact(std::string_view utf8, std::string& cp437);

}  // namespace box
