// Features and what the terminals share about them: the feature files, the rating and
// lockout tables, the current showing of each feature (showtime.dat) and the feature last
// chosen at this terminal (data\lastmove.dat at terminal 1, data\lastmovN.dat at terminal N).
//
// Readers leave every value they did not reach as it was, so a missing or short file keeps
// what the caller held. Where a reader touches several files it tries them all and returns
// the first failure that is worse than a missing or short file, else the first failure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/numbering.h"
#include "platform/error.h"

namespace box {

// Composed names; numbers in plain decimal. Kept to eight characters: FEATUR10.FLM.
//
// Every name is spelt the way a site stores it, a "data" folder of upper-case names (DOS
// writes new names in upper case, and so do we), so that resolving it takes one stat and no
// directory scan. Any spelling still finds the file.
inline std::string featureFileName(int feature) {
  return (feature >= 10 ? "data\\FEATUR" : "data\\FEATURE") + std::to_string(feature) + ".FLM";
}
// The names the selection screen reads titles under: the same twelve files.
inline std::string featureTitleFileName(int feature) { return featureFileName(feature); }
inline std::string descriptionFileName(int feature) {
  return "data\\DESC_" + std::to_string(feature) + ".TXT";
}
inline constexpr std::string_view kRatingsFile = "data\\RATINGS.DAT";
inline constexpr std::string_view kLockoutFile = "data\\LOCKOUT.DAT";
inline constexpr std::string_view kShowtimeFile = "data\\SHOWTIME.DAT";

// showtime.dat: record 2n - 1 holds feature n's current showing.
constexpr int currentShowingRecord(int feature) { return 2 * feature - 1; }

struct FeatureInfo {
  std::string title;  // empty: the slot holds no feature
  std::string item2;  // carried in the file, not used
  std::string rating;
};

// The three items of feature n's file.
Status readFeatureFile(int feature, FeatureInfo& info);
// Feature n's current showing, under the whole-file lock of showtime.dat (waited for);
// a never-written record (0) is showing 1; other values come as stored, so a caller that
// indexes by them checks 1-7. The file is created when missing.
Status readCurrentShowing(int feature, std::int16_t& showing);
// Both of the above.
Status loadFeature(int feature, FeatureInfo& info, std::int16_t& showing);

// The two accesses of an advance to the next showing, each one lock tried once and never
// waited for: a refused lock (70) reads or writes nothing. The read turns 0 into 1.
Status readShowingForAdvance(int feature, std::int16_t& showing);
Status writeShowingForAdvance(int feature, std::int16_t showing);

// ratings.dat: rating names 1-6, six opaque items, restricted flags 1-6.
struct RatingTable {
  std::array<std::string, 6> names;
  std::array<std::string, 6> carried;
  std::array<std::string, 6> restricted;
};
Status readRatings(RatingTable& table);
// The feature's rating, right-trimmed and upper-cased, against each name in turn: every equal
// name sets `flag` to its restricted item, so the last duplicate wins. No match leaves `flag`.
void applyRestrictedFlag(const RatingTable& table, std::string_view featureRating,
                         std::string& flag);
// "Y" or "y": tickets carry the restricted marker.
bool isRestricted(std::string_view flag);

// lockout.dat: item n "Y" or "y" locks feature n out; items not read stay as they were.
Status readLockouts(std::array<bool, kFeatureCount>& lockedOut);
// Item 1 of each feature file; a missing file leaves that title as it was.
Status readFeatureTitles(std::array<std::string, kFeatureCount>& titles);

// After a sale: open feature n's description file, ask whether another station holds a lock
// on it, close. A lock held by another station is 70 and given up at once; a missing file is
// 53.
Status probeDescription(int feature);
// The same, waiting for the lock instead: returns once no station holds the file, holding
// nothing meanwhile.
Status waitForDescription(int feature);

// The writers of the site's editors. Each file is replaced whole (replaceFile), so a terminal
// or a DOS station reading it meanwhile gets the old file or the new one, never half; a failed
// write leaves the old file. The layout is the one the readers take: one item a line, text
// items in double quotes, CR LF. A text item cannot hold a double quote or a line end: the
// callers check their values first.
std::string featureFileBytes(const FeatureInfo& info);
Status writeFeatureFile(int feature, const FeatureInfo& info);
std::string lockoutFileBytes(const std::array<bool, kFeatureCount>& lockedOut);
Status writeLockouts(const std::array<bool, kFeatureCount>& lockedOut);
std::string ratingsFileBytes(const RatingTable& table);
Status writeRatings(const RatingTable& table);
// DESC_n.TXT as stored (free text; no program of the box office reads it). Missing is 53.
Status readDescription(int feature, std::string& text);
Status writeDescription(int feature, std::string_view text);

// lastmove.dat record 1, read without a lock.
Result<int> readLastFeature();
// Record 1 := n under the whole-file lock (waited for).
Status saveLastFeature(int feature);
// Record 1 := n without a lock (the selection screen's write while it is drawn).
Status writeLastFeatureUnlocked(int feature);
// Record 1 := n and record 3 := 0 under the whole-file lock: the terminal is being left.
Status saveLastFeatureForExit(int feature);

}  // namespace box
