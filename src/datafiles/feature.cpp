/*
 * Reads and writes the small site files behind each feature: title and rating, current showing,
 * lockouts, the rating table, the description and this station's last feature. Text files are read
 * field by field into the caller's variables; their writers build the whole content in memory
 * before handing it to replaceFile. Record files are opened, used and closed within one call. A
 * value that could not be read keeps what the caller had in it, so defaults belong there before
 * the call.
 */
#include "datafiles/feature.h"

#include "datafiles/itemtext.h"
#include "datafiles/recordfile.h"
#include "datafiles/station.h"
#include "datafiles/steps.h"
#include "platform/file.h"

namespace box {
namespace {

// Reads fields into `targets` in order; stops at the first failure, so every later target
// keeps its value.
template <std::size_t N>
Status readFields(std::string_view dosName, std::array<std::string*, N> targets) {
  Result<ItemReader> r = ItemReader::open(dosName);
  if (!r) return r.code();
  Status st;
  for (std::string* t : targets) {
    st = r->readField(*t);
    if (!st) break;
  }
  (void)r->close();
  return st;
}

// The wait mode is the only difference between an ordinary read and one for an advance. On failure
// `showing` is left alone.
Status showingRecord(int feature, std::int16_t& showing, LockWait wait) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  Result<RecordFile> f = RecordFile::openLocked(kShowtimeFile, wait);
  if (!f) return f.code();
  Result<std::int16_t> v = f->readInt16(currentShowingRecord(feature));
  // A record never written is showing 1.
  if (v) showing = *v == 0 ? std::int16_t{1} : *v;
  // finish runs even after a failed read, so the lock is given up on that path too, and the read's
  // status goes through it.
  return f->finish(v.status());
}

Status writeLastMove(int feature, bool lock, bool clearExitRecord) {
  const std::string name = lastMoveFileName(stationNumber());
  Result<RecordFile> f =
      lock ? RecordFile::openLocked(name, LockWait::Wait) : RecordFile::open(name);
  if (!f) return f.code();
  Status st = f->writeInt16(1, static_cast<std::int16_t>(feature));
  // Record 3 is cleared only once record 1 is written, under the same open file.
  if (st && clearExitRecord) st = f->writeInt16(3, 0);
  return f->finish(st);
}

}  // namespace

Status readFeatureFile(int feature, FeatureInfo& info) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  return readFields<3>(featureFileName(feature), {&info.title, &info.item2, &info.rating});
}

Status readCurrentShowing(int feature, std::int16_t& showing) {
  return showingRecord(feature, showing, LockWait::Wait);
}

// The showing is read even when the feature file fails, so one missing file does not cost the
// caller the other value.
Status loadFeature(int feature, FeatureInfo& info, std::int16_t& showing) {
  Status kept;
  steps::note(kept, readFeatureFile(feature, info));
  steps::note(kept, readCurrentShowing(feature, showing));
  return kept;
}

// Tries the lock once, so an advance never stalls behind another station; readCurrentShowing waits
// instead.
Status readShowingForAdvance(int feature, std::int16_t& showing) {
  return showingRecord(feature, showing, LockWait::Try);
}

Status writeShowingForAdvance(int feature, std::int16_t showing) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  // Not waited for: another station's lock means this advance is not stored.
  Result<RecordFile> f = RecordFile::openLocked(kShowtimeFile, LockWait::Try);
  if (!f) return f.code();
  return f->finish(f->writeInt16(currentShowingRecord(feature), showing));
}

Status readRatings(RatingTable& table) {
  // The file holds three blocks of six, not six rows of three. Rating i = 3 takes the items at 3,
  // 9 and 15, which in a newly written site are R, RESTRICTED and Y.
  std::array<std::string*, 18> targets{};
  for (std::size_t i = 0; i < 6; ++i) {
    targets[i] = &table.names[i];
    targets[6 + i] = &table.carried[i];
    targets[12 + i] = &table.restricted[i];
  }
  return readFields<18>(kRatingsFile, targets);
}

// Only the feature's rating is trimmed and upper-cased; table names must match exactly. A feature
// rated "r" becomes "R" and takes that row's flag. With no match `flag` keeps its old value, and
// with duplicate names the last one wins.
void applyRestrictedFlag(const RatingTable& table, std::string_view featureRating,
                         std::string& flag) {
  const std::string rating = steps::upperAscii(steps::trimRight(featureRating));
  for (std::size_t i = 0; i < table.names.size(); ++i)
    if (table.names[i] == rating) flag = table.restricted[i];
}

bool isRestricted(std::string_view flag) { return flag == "Y" || flag == "y"; }

Status readLockouts(std::array<bool, kFeatureCount>& lockedOut) {
  Result<ItemReader> r = ItemReader::open(kLockoutFile);
  if (!r) return r.code();
  Status st;
  // A short file leaves the remaining features as the caller set them.
  for (bool& locked : lockedOut) {
    std::string item;
    st = r->readField(item);
    if (!st) break;
    locked = item == "Y" || item == "y";
  }
  (void)r->close();
  return st;
}

// A title that cannot be read does not stop the loop; its entry stays as it was and the later ones
// are still tried.
Status readFeatureTitles(std::array<std::string, kFeatureCount>& titles) {
  Status kept;
  for (int n = 1; n <= kFeatureCount; ++n)
    steps::note(kept,
                readFields<1>(featureTitleFileName(n), {&titles[static_cast<std::size_t>(n - 1)]}));
  return kept;
}

// The probe asks whether a station holds the file instead of taking and dropping a lock: the
// answer is the same, in one request, and no station is refused for that moment.
Status probeDescription(int feature) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  Result<File> f = File::open(descriptionFileName(feature), OpenMode::Input);
  if (!f) return f.code();
  Result<bool> held = f->lockedElsewhere();
  // Closed before either result is looked at, so no return path leaves the file open.
  const Status closed = f->close();
  if (!held) return held.status();
  if (*held) return ErrorCode::PermissionDenied;
  return closed;
}

// Returns once the lock has been granted, then drops it by closing; nothing is read.
Status waitForDescription(int feature) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  Result<File> f = File::openLocked(descriptionFileName(feature), OpenMode::Input, LockWait::Wait);
  if (!f) return f.code();
  return f->close();
}

// The number comes back as stored, without a validFeature check.
Result<int> readLastFeature() {
  std::int16_t n = 0;
  if (Status st = readInt16Record(lastMoveFileName(stationNumber()), 1, n, false); !st) return st;
  return static_cast<int>(n);
}

Status saveLastFeature(int feature) { return writeLastMove(feature, true, false); }
Status writeLastFeatureUnlocked(int feature) { return writeLastMove(feature, false, false); }
Status saveLastFeatureForExit(int feature) { return writeLastMove(feature, true, true); }

// The item order must stay that of readFeatureFile, which tells the fields apart by position
// alone.
std::string featureFileBytes(const FeatureInfo& info) {
  ItemWriter w;
  for (const std::string* item : {&info.title, &info.item2, &info.rating})
    w.textAsRead(*item).endLine();
  return w.bytes();
}

Status writeFeatureFile(int feature, const FeatureInfo& info) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  return replaceFile(featureFileName(feature), featureFileBytes(info));
}

std::string lockoutFileBytes(const std::array<bool, kFeatureCount>& lockedOut) {
  ItemWriter w;
  for (bool l : lockedOut) w.text(l ? "Y" : "N").endLine();
  return w.bytes();
}

Status writeLockouts(const std::array<bool, kFeatureCount>& lockedOut) {
  return replaceFile(kLockoutFile, lockoutFileBytes(lockedOut));
}

// Writes the same three blocks, in the same order, that readRatings expects.
std::string ratingsFileBytes(const RatingTable& table) {
  ItemWriter w;
  for (const std::string& n : table.names) w.textAsRead(n).endLine();
  for (const std::string& c : table.carried) w.textAsRead(c).endLine();
  for (const std::string& r : table.restricted) w.textAsRead(r).endLine();
  return w.bytes();
}

Status writeRatings(const RatingTable& table) {
  return replaceFile(kRatingsFile, ratingsFileBytes(table));
}

Status readDescription(int feature, std::string& text) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  Result<File> f = File::open(descriptionFileName(feature), OpenMode::Input);
  if (!f) return f.code();
  std::string bytes;
  std::uint8_t buf[4096];
  for (;;) {
    Result<std::size_t> n = f->read(buf);
    if (!n) {
      (void)f->close();
      return n.status();
    }
    if (*n == 0) break;
    bytes.append(reinterpret_cast<const char*>(buf), *n);
  }
  // Assigned only after the end of the file is reached, so a read that fails midway leaves the
  // caller's text whole.
  text = std::move(bytes);
  return f->close();
}

// The text goes out as given, without ItemWriter, so commas, quotes and line breaks come back
// unchanged from readDescription.
Status writeDescription(int feature, std::string_view text) {
  if (!steps::validFeature(feature)) return ErrorCode::InvalidArgument;
  return replaceFile(descriptionFileName(feature), text);
}

}  // namespace box
