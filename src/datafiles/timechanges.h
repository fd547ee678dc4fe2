// Show times changed while a sales day is open.
//
// A terminal journals each ticket under the show time text of its showing, and it takes a new
// schedule only at its next restart. So a showing whose time the owner changes during the day
// holds journal lines under its earlier time and under its new one. The features editor notes
// every such change in a small file beside the day's journal; the journal check and the report
// read it back, and give a line whose time was an earlier time of a showing that day to that
// showing.
//
// The file is named after its journal (20261222.JNL -> 20261222.TIM, 20261222.J01 -> .T01), so
// every journal of a day keeps its own, a closed day's report still finds it, and a new day,
// which always starts a new journal, starts with none. Text, code page 437, CR LF, one line per
// change: feature, showing, the earlier time and the new one, e.g. 1,1,"7:30","7:40". Appended
// under a whole-file lock and read under one. DOS stations neither read nor write it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datafiles/schedule.h"
#include "platform/error.h"

namespace box {

struct ShowTimeChange {
  int feature = 0;      // 1-12
  int showing = 0;      // 1-7
  std::string earlier;  // the time the schedule gave the showing, blanks removed
  std::string later;    // the time it was given instead
};

struct ShowTimeChanges {
  std::vector<ShowTimeChange> changes;  // in the order they were made

  // The showing of `feature` that had `time` during the day, before or after one of its
  // changes; when several had it, the last one to have it. 0 when none did.
  int showingOf(int feature, std::string_view time) const;
};

// The changes file of a journal: its extension JNL becomes TIM, Jnn becomes Tnn, any other
// extension (or none) TIM. Empty for a journal that is itself named *.TIM: it keeps none.
std::string showTimeChangesFileName(std::string_view journalName);

// One line of the file, CR LF included.
std::string showTimeChangeLine(const ShowTimeChange& change);
// The lines read back; a line that is not a change (a feature or showing out of range, a
// time missing) is passed over. A Ctrl-Z ends the text.
ShowTimeChanges parseShowTimeChanges(std::string_view text);

// The changes noted beside `journalName`, read under the file's whole-file lock (waited for).
// A missing file holds none.
Result<ShowTimeChanges> readShowTimeChanges(std::string_view journalName);

// To be called just before feature n's schedule file is replaced by `next`. While a sales day
// is open (data\log.dat names a journal), every showing in use in both the schedule file as it
// stands and in `next` whose time differs is noted in the changes file of the day's journal:
// appended under its whole-file lock and flushed. Gives the DOS name written, or an empty text
// when there was nothing to note. A failure leaves the file as it was, and the schedule should
// then not be replaced.
Result<std::string> noteShowTimeChanges(int feature, const Schedule& next);

}  // namespace box
