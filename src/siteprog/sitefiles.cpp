/*
 * Loads small text files whole, cuts text into lines, and gathers the site's present names into
 * one SiteNames. readSiteNames takes the theatre and category names from the configuration, then
 * each feature's title and show times from its own files. A file that cannot be read is no error
 * there.
 */
#include "siteprog/sitefiles.h"

#include <array>

#include "datafiles/config.h"
#include "datafiles/feature.h"
#include "datafiles/schedule.h"
#include "platform/file.h"
#include "platform/text.h"

namespace box {

namespace site {

Result<std::string> readTextFile(std::string_view dosName, std::size_t maxBytes) {
  Result<File> f = File::open(dosName, OpenMode::Input);
  if (!f) return f.code();
  // The result is held while the file is closed, so a failed read still closes it and its error
  // reaches the caller.
  Result<std::string> text = f->readRest(maxBytes);
  (void)f->close();
  return text;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  // "a\r\n\r\nb\n" gives "a", "" and "b": blank lines are kept, but a final line end adds no empty
  // line.
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string trimRight(std::string_view s) { return std::string(trimBlanksRight(s)); }

std::string trimBoth(std::string_view s) { return std::string(trimBlanks(s)); }

}  // namespace site

SiteNames readSiteNames() {
  SiteNames names;
  TheatreConfig config;
  (void)readTheatreConfig(config);  // a missing or short file leaves names empty
  names.theatre = config.theatreName;
  for (int c = 0; c < kCategoryCount; ++c)
    names.category[c] = config.categoryName[static_cast<std::size_t>(c)];
  for (int n = 1; n <= kFeatureCount; ++n) {
    FeatureInfo info;
    (void)readFeatureFile(n, info);
    names.title[n - 1] = info.title;
    Schedule schedule;
    (void)loadSchedule(n, schedule);
    for (int s = 0; s < kShowingCount; ++s) {
      names.showTime[n - 1][s] = site::trimBoth(schedule[static_cast<std::size_t>(s)].showTime);
    }
  }
  return names;
}

}  // namespace box
