// The week's program as CSV, for owners who plan in a spreadsheet.
//
// UTF-8, comma separated, RFC 4180 quoting, CR LF line ends. One row per showing in use, in
// feature then showing order; a feature with a title and no showing in use has one row with
// the showing fields empty. `locked` is Y or N, `categories` six Y or N for categories 1-6.
#pragma once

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
  std::vector<std::string>
      errors;           // each faulty line and field: line 3: time: "13:75" is not a time
  std::string summary;  // on success, what changed
};

// Every feature that appears is replaced whole (showings not listed go out of use); the rest
// stay as they are. The whole file is checked before anything is written: on any fault
// nothing changes. A new title for a feature with tickets sold in the open sales day is refused
// unless `replaceSold`, which then also clears that feature's counters. Only files whose
// meaning changes are written, so importing what was exported changes no byte.
ImportOutcome importProgram(std::string_view csv, bool replaceSold);

// UTF-8 text as code page 437; false when a character has no place in code page 437 or the
// UTF-8 is malformed.
bool utf8ToCp437Exact(std::string_view utf8, std::string& cp437);

}  // namespace box
