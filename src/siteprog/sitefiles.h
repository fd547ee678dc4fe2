// The shared files as the site programs (day start, day close, reports) see them: record
// values, item text, the journal pointer and the names composed from feature numbers.
//
// Every shared record file is changed only under the whole-file lock the terminal and the
// refund program take, and made durable before that lock is released.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"

namespace box {

inline constexpr int kFeatures = 12;
inline constexpr int kShowings = 7;
inline constexpr int kCategories = 6;

// Composed names, numbers in plain decimal.
std::string featureFileName(int feature);     // DATA\FEATURE7.FLM, DATA\FEATUR10.FLM
std::string scheduleFileName(int feature);    // DATA\TIMES12.DAT
std::string seatsFileName(int feature);       // DATA\SEAT3.DAT
std::string attendanceFileName(int feature);  // DATA\HOUR3.DAT

// Records of the counters.
constexpr int seatsRecord(int showing) { return 10 * showing; }
constexpr int attendanceRecord(int showing, int category) { return 10 * showing + category; }
constexpr int currentShowingRecord(int feature) { return 2 * feature - 1; }
// data\refund.dat: feature n owns records 20(n-1) .. 20(n-1)+19; feature 1 starts at 1.
int refundTallyRecord(int feature, int category);

// One 16-bit or single value at the start of a record; a record past the end reads as 0.
Result<std::int16_t> readInt16Record(File& file, int record);
Status writeInt16Record(File& file, int record, std::int16_t value);
Result<float> readSingleRecord(File& file, int record);
Status writeSingleRecord(File& file, int record, float value);

// The whole content of a text file, cut at Ctrl-Z; FileNotFound when missing. Files larger
// than `maxBytes` give RecordOverflow rather than filling memory.
Result<std::string> readTextFile(std::string_view dosName, std::size_t maxBytes = 1 << 20);

// Lines of a text (CR LF or LF ends).
std::vector<std::string> splitLines(std::string_view text);

// The items of an item text file: separated by commas or line ends, leading blanks skipped,
// quoted text to its closing quote, unquoted text without its trailing blanks.
std::vector<std::string> splitItems(std::string_view text);

std::string trimRight(std::string_view s);
std::string trimBoth(std::string_view s);
std::string upperAscii(std::string_view s);

// data\log.dat: the journal of the sales day and its date (mm-dd-yyyy).
struct JournalPointer {
  std::string journal;
  std::string salesDate;
};
inline constexpr std::string_view kJournalPointerFile = "data\\log.dat";
Result<JournalPointer> readJournalPointer();

// What the site's files say about the features: titles, show times and category names.
struct SiteNames {
  std::string theatre;
  std::string title[kFeatures];                 // item 1 of each feature file
  std::string showTime[kFeatures][kShowings];   // item 1 of each schedule line, trimmed
  std::string category[kCategories];            // QVS.CFG lines 20-23, 48, 49
  float price[kCategories] = {};                // base price plus tax
};
SiteNames readSiteNames();

}  // namespace box
