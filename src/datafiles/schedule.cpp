/*
 * Converts a feature's schedule between its file form and the Schedule array, and keeps
 * showtime.dat in step with it. Reading is one run over the items with no notion of lines, so each
 * slot takes whatever the previous slot left next. Writing builds all the bytes first and hands
 * them over in one replacement. The test for a showing in use is shared by the writer and the
 * current-showing repair, so both agree on which slots count.
 */
#include "datafiles/schedule.h"

#include "datafiles/feature.h"
#include "datafiles/itemtext.h"
#include "datafiles/recordfile.h"
#include "datafiles/steps.h"
#include "platform/file.h"

namespace box {

Status loadSchedule(int feature, Schedule& schedule) {
  // Done before the first check, so a refused feature number or a missing file still leaves every
  // showing not in use.
  for (ShowingSlot& s : schedule) s.showTime.clear();
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  Result<ItemReader> r = ItemReader::open(scheduleFileName(feature));
  if (!r) return r.code();
  // The items are only counted: a line with too few or too many items shifts the rest.
  // A number too large for its field is skipped like a bad item; the end of the file stops.
  Status kept;
  // An Overflow is noted but does not stop the loop, so the returned status can be a failure
  // although all the slots were filled.
  const auto ok = [&](Status st) {
    steps::note(kept, st);
    return st.isOk() || st.is(ErrorCode::Overflow);
  };
  for (ShowingSlot& s : schedule) {
    if (!ok(r->readField(s.showTime))) break;
    if (!ok(r->readInt16(s.seatCapacity))) break;
    bool more = true;
    for (char& c : s.categoryOnSale) {
      std::string item;
      // The break leaves only the category loop; `more` carries the stop to the outer loop.
      if (!(more = ok(r->readField(item)))) break;
      c = item.empty() ? ' ' : item.front();
    }
    if (!more || !ok(r->readInt16(s.auditorium))) break;
  }
  (void)r->close();
  return kept;
}

std::string scheduleFileBytes(const Schedule& schedule) {
  ItemWriter w;
  for (const ShowingSlot& s : schedule) {
    const bool used = showingInUse(s.showTime);
    w.textAsRead(used ? s.showTime : "").number(used ? s.seatCapacity : 0);
    for (char c : s.categoryOnSale) w.text(used && categoryAvailable(c) ? "Y" : "N");
    w.number(used ? s.auditorium : 0).endLine();
  }
  return w.bytes();
}

Status writeSchedule(int feature, const Schedule& schedule) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  return replaceFile(scheduleFileName(feature), scheduleFileBytes(schedule));
}

Status keepCurrentShowingInUse(int feature, const Schedule& schedule, bool& moved) {
  moved = false;
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  if (!fileExists(kShowtimeFile)) return Status::ok();
  Result<RecordFile> f = RecordFile::openLocked(kShowtimeFile, LockWait::Wait);
  if (!f) return f.code();
  Result<std::int16_t> v = f->readInt16(currentShowingRecord(feature));
  Status st = v.status();
  // Values below 2 are left alone. A record of 9 fails the range test before the schedule is
  // indexed, counts as not in use and becomes 1.
  if (v && *v >= 2) {
    const bool inUse =
        *v <= kShowingCount && showingInUse(schedule[static_cast<std::size_t>(*v - 1)].showTime);
    if (!inUse) {
      st = f->writeInt16(currentShowingRecord(feature), 1);
      moved = st.isOk();
    }
  }
  return f->finish(st);
}

bool showingInUse(std::string_view showTime) { return !showTime.empty() && showTime != "     "; }

}  // namespace box
