/*
 * Records show time changes made during an open sales day and answers later which showing a time
 * belonged to. On the writing side the schedule file is compared with its replacement, and the
 * differing showings become lines appended to a file named after the journal. On the reading side
 * the same name is derived, the text is split into lines and each line is checked before it joins
 * the list. The comparison needs the old schedule still on disk, so it has to run before the
 * replacement.
 */
#include "datafiles/timechanges.h"

#include <array>

#include "datafiles/itemtext.h"
#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/steps.h"
#include "datafiles/textlines.h"
#include "platform/file.h"
#include "platform/text.h"

namespace box {

namespace {

// A day's changes are a handful of lines; more than this is no such file.
constexpr std::uint64_t kMaxChangesBytes = 1 << 20;

// Accepts a line only when it has exactly four items, both numbers are in range and neither time
// is blank. `out` may already be filled when the last test fails, so it is to be used only on
// true.
bool parseLine(std::string_view line, ShowTimeChange& out) {
  ItemReader r = ItemReader::fromBytes(std::string(line));
  std::int16_t feature = 0, showing = 0;
  std::string earlier, later;
  if (!r.readInt16(feature) || !r.readInt16(showing) || !r.readField(earlier) ||
      !r.readField(later) || !r.atEnd())
    return false;
  if (!steps::validFeature(feature) || showing < 1 || showing > kShowingCount) return false;
  out.feature = feature;
  out.showing = showing;
  out.earlier = std::string(trimBlanks(earlier));
  out.later = std::string(trimBlanks(later));
  return !out.earlier.empty() && !out.later.empty();
}

}  // namespace

int ShowTimeChanges::showingOf(int feature, std::string_view time) const {
  // Searched from the newest change back. If showing 1 went from 7:30 to 7:40 and showing 2 then
  // went from 9:00 to 7:30, the time 7:30 gives showing 2.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    if (it->feature == feature && (it->earlier == time || it->later == time)) return it->showing;
  }
  return 0;
}

std::string showTimeChangesFileName(std::string_view journalName) {
  const auto slash = journalName.find_last_of("\\/");
  const auto dot = journalName.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  const std::string base(hasExtension ? journalName.substr(0, dot) : journalName);
  const std::string ext = hasExtension ? upperAscii(journalName.substr(dot + 1)) : std::string();
  // Such a name would map to itself, and the changes would be appended to the journal.
  if (ext == "TIM") return {};
  // The extension is in upper case by now, so .j01 also gives .T01; J1 or JAB falls through to
  // .TIM.
  const bool restart = ext.size() == 3 && ext[0] == 'J' && ext[1] >= '0' && ext[1] <= '9' &&
                       ext[2] >= '0' && ext[2] <= '9';
  return base + (restart ? ".T" + ext.substr(1) : std::string(".TIM"));
}

std::string showTimeChangeLine(const ShowTimeChange& change) {
  ItemWriter w;
  w.number(static_cast<float>(change.feature))
      .number(static_cast<float>(change.showing))
      .text(change.earlier)
      .text(change.later)
      .endLine();
  return w.bytes();
}

ShowTimeChanges parseShowTimeChanges(std::string_view text) {
  ShowTimeChanges out;
  const TextLines lines = TextLines::fromBytes(text);
  for (int n = 1; n <= lines.count(); ++n) {
    ShowTimeChange c;
    if (parseLine(lines.line(n), c)) out.changes.push_back(std::move(c));
  }
  return out;
}

Result<ShowTimeChanges> readShowTimeChanges(std::string_view journalName) {
  const std::string name = showTimeChangesFileName(journalName);
  if (name.empty() || !fileExists(name)) return ShowTimeChanges{};
  Result<File> f = File::openLocked(name, OpenMode::Input, LockWait::Wait);
  // The file can vanish between the existence test and the open, so not found counts as no changes
  // here too.
  if (!f)
    return f.code() == ErrorCode::FileNotFound ? Result<ShowTimeChanges>(ShowTimeChanges{})
                                               : Result<ShowTimeChanges>(f.code());
  Result<std::string> text = f->readRest(kMaxChangesBytes);
  if (!text) {
    (void)f->close();
    return text.code();
  }
  if (Status st = f->close(); !st) return st;
  return parseShowTimeChanges(*text);
}

Result<std::string> noteShowTimeChanges(int feature, const Schedule& next) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  JournalPointer day;
  const Status pointer = readJournalPointer(day);
  // No day open, or one no terminal sells in: nothing is journalled under either time.
  if (pointer.is(ErrorCode::FileNotFound) || pointer.is(ErrorCode::BadFileName))
    return std::string();
  // A pointer file that ends early is still usable if it got as far as the journal name; the
  // empty-name test below settles that.
  if (!pointer && !pointer.is(ErrorCode::ReadPastEnd)) return pointer.code();
  const std::string name = showTimeChangesFileName(day.journalName);
  if (day.journalName.empty() || name.empty()) return std::string();

  // The times the terminals have read are those of the file, whatever the editor held.
  Schedule now;
  const Status read = loadSchedule(feature, now);
  // These failures are tolerated because the times not read stay empty, and an empty time is never
  // compared. With no schedule file at all, nothing is noted.
  if (!read && !read.is(ErrorCode::FileNotFound) && !read.is(ErrorCode::ReadPastEnd) &&
      !read.is(ErrorCode::Overflow))
    return read.code();
  std::string lines;
  for (int s = 1; s <= kShowingCount; ++s) {
    const ShowingSlot& was = now[static_cast<std::size_t>(s - 1)];
    const ShowingSlot& will = next[static_cast<std::size_t>(s - 1)];
    // A showing that only gains or only loses its time has no pair of times to link, so it is not
    // a change.
    if (!showingInUse(was.showTime) || !showingInUse(will.showTime)) continue;
    ShowTimeChange c{feature, s, std::string(trimBlanks(was.showTime)),
                     std::string(trimBlanks(will.showTime))};
    // Compared after trimming, so " 7:30" against "7:30" writes nothing.
    if (c.earlier != c.later) lines += showTimeChangeLine(c);
  }
  if (lines.empty()) return std::string();

  // Asked before the open, because opening for append can create the file and hide that it was
  // new.
  const bool existed = fileExists(name);
  Result<File> f = File::openLocked(name, OpenMode::Append, LockWait::Wait);
  if (!f) return f.code();
  // Taken under the lock: this size is both where the lines go and the length to cut back to if a
  // later step fails.
  Result<std::uint64_t> end = f->size();
  Status st = end.status();
  // Each step runs only if the one before it worked, and the name is returned only after a
  // successful close.
  if (st) st = f->writeAt(*end, lines);
  if (st && durableCommits()) st = f->sync();
  if (st) st = f->close();
  if (st) return name;
  // A disk that filled part way leaves no piece of a line, and no file that was not there.
  if (end) (void)f->truncate(*end);
  (void)f->close();
  // The size test protects lines that another program added between the existence test and the
  // lock: the file is then not empty and stays.
  if (!existed && end && *end == 0) (void)removeFile(name);
  return st;
}

}  // namespace box
