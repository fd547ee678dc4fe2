// What the site programs (day start, day close, reports) read beside the shared-file layer:
// whole text files, and the names a journal line is matched against.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datafiles/numbering.h"
#include "platform/error.h"

namespace box {

namespace site {

// The whole content of a file, every byte as it stands (a journal's reader decides what a
// Ctrl-Z means); FileNotFound when missing. Files larger than `maxBytes` give RecordOverflow
// rather than filling memory.
Result<std::string> readTextFile(std::string_view dosName, std::size_t maxBytes = 1 << 20);

// Lines of a text (CR LF or LF ends).
std::vector<std::string> splitLines(std::string_view text);

std::string trimRight(std::string_view s);
std::string trimBoth(std::string_view s);

}  // namespace site

// What the site's files say now about titles, show times and categories.
struct SiteNames {
  std::string theatre;
  std::string title[kFeatureCount];                    // item 1 of each feature file
  std::string showTime[kFeatureCount][kShowingCount];  // item 1 of each schedule line, trimmed
  std::string category[kCategoryCount];                // QVS.CFG lines 20-23, 48, 49
};
SiteNames readSiteNames();

}  // namespace box
