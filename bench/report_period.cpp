// A month's report: 31 sales days of 5,000 tickets each (every tenth day started twice, one
// refund line in fifty) on the demo site, read from the journals into the page and the
// spreadsheet file. Also one day alone first, so that the peak memory of the month can be
// set beside that of a single day.
//
//   bench_report_period [days] [tickets-per-day] [runs]     (default 31 5000 5)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "datafiles/config.h"
#include "datafiles/journal.h"
#include "siteprog/reportfiles.h"
#include "siteprog/reportrun.h"
#include "siteprog/salesday.h"

namespace {

// Journals are generated once, then the same report path runs over the first day and repeatedly
// over the whole period, each run timed from finding its source to closing both output files. All
// files are named by relative paths, so the demo site must be entered before anything is written
// or read. The peak read here is the process's high-water mark, which never falls, so the one-day
// figure has to be taken before the first period run.
long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Writes the journals; the number of lines written.
long writeJournals(const box::SiteNames& names, const box::TheatreConfig& config,
                   box::DayNumber first, int days, int tickets) {
  long lines = 0;
  // Runs on across parts and days, so no two tickets share a number.
  long number = 1000;
  std::vector<std::pair<int, int>> showings;  // feature, showing in use
  for (int n = 1; n <= box::kFeatureCount; ++n) {
    for (int s = 1; s <= box::kShowingCount; ++s) {
      // Features and showings count from 1, the name arrays from 0. Blank titles and times are
      // left out, so tickets go only to showings the site has.
      if (!names.title[n - 1].empty() && !names.showTime[n - 1][s - 1].empty())
        showings.emplace_back(n, s);
    }
  }
  for (int d = 0; d < days; ++d) {
    // A day number reads as yyyymmdd, so plain addition would fail at a month's end: 31 days after
    // 20261201 is 20270101.
    const box::DayNumber day = box::addDays(first, d);
    const int parts = d % 10 == 0 ? 2 : 1;
    for (int part = 0; part < parts; ++part) {
      std::string text;
      // Integer division leaves no gap or overlap: 5001 tickets in two parts give 0 to 2500 and
      // 2500 to 5001.
      const int from = tickets * part / parts, to = tickets * (part + 1) / parts;
      for (int t = from; t < to; ++t) {
        const auto [n, s] = showings[static_cast<std::size_t>(t) % showings.size()];
        const int c = t % 3;
        // Follows t over the whole day, so a second part continues where the first stopped: ticket
        // 2500 of 5000 is sold at 16:00:00.
        const int second = 10 * 3600 + t * 12 * 3600 / tickets;  // 10:00 to 22:00
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                      second % 60);
        const std::string& title = names.title[n - 1];
        const std::string& show = names.showTime[n - 1][s - 1];
        const float price = config.categoryPrice[static_cast<std::size_t>(c)];
        text += box::formatTicketLine(time, title, show, static_cast<float>(number++),
                                      config.categoryName[static_cast<std::size_t>(c)], price,
                                      1 + t % 2);
        ++lines;
        // The refund repeats the sale just written and takes no number from the counter; 5,000
        // tickets make 5,100 lines.
        if (t % 50 == 49) {
          text += box::formatRefundLine(time, title, show, 1,
                                        config.categoryName[static_cast<std::size_t>(c)], price,
                                        1 + t % 2);
          ++lines;
        }
      }
      char name[64];
      std::snprintf(name, sizeof name, "data/JOURNAL/%08d.%s", day, part == 0 ? "JNL" : "J01");
      // The temporary stream closes at the end of this statement, so the journal is complete
      // before a report reads it.
      std::ofstream(name, std::ios::binary) << text;
    }
  }
  return lines;
}

struct Run {
  double ms;
  long rows;
  std::size_t pageBytes;
  long long cents;
};

// Both ends are included: the same day twice reports one day. The page is built from the figures
// only after the reading has filled them.
Run report(box::DayNumber from, box::DayNumber to) {
  const auto t0 = box::bench::Steady::now();
  box::ReportRange range;
  range.from = from;
  range.to = to;
  box::ReportSource source;
  std::string reason;
  Run r{};
  if (!box::findReportSource(range, source, reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::exit(1);
  }
  box::ReportOutput csv, page;
  if (!csv.open("bench.csv", reason) || !page.open("bench.htm", reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::exit(1);
  }
  box::SalesFigures figures;
  if (!box::readReport(source, box::readSiteNames(), &csv, figures, reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::exit(1);
  }
  const std::string html = box::reportPage(figures, box::DateTime{});
  page.write(html);
  // Closing falls inside the timed part and can still fail.
  if (!csv.close(reason) || !page.close(reason)) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::exit(1);
  }
  r.ms = box::bench::msSince(t0);
  r.pageBytes = html.size();
  r.cents = figures.total.netCents();
  // Lines are counted after the clock has stopped, from the closed file.
  std::ifstream in("bench.csv");
  for (std::string line; std::getline(in, line);) ++r.rows;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int days = argc > 1 ? std::atoi(argv[1]) : 31;
  const int tickets = argc > 2 ? std::atoi(argv[2]) : 5000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const box::DayNumber first = 20261201;
  const auto site = box::bench::enterDemoSite("/tmp/box-bench-report-", box::DateTime{2026, 12, 1});
  if (site.empty()) return 1;
  std::filesystem::create_directories("data/JOURNAL");
  box::TheatreConfig config;
  (void)box::readTheatreConfig(config);
  const long lines = writeJournals(box::readSiteNames(), config, first, days, tickets);

  const Run one = report(first, first);
  const long oneDayPeak = peakKiB();
  std::vector<double> times;
  Run month{};
  for (int i = 0; i < runs; ++i) {
    // The last day is included, hence one less: 31 days end on 20261231. Only the last run's sizes
    // are kept, but every run's time.
    month = report(first, box::addDays(first, days - 1));
    times.push_back(month.ms);
  }
  const long monthPeak = peakKiB();
  std::printf(
      "%d days, %d tickets a day, %ld journal lines, to page and CSV (%ld CSV lines, %zu page "
      "bytes)\n",
      days, tickets, lines, month.rows, month.pageBytes);
  std::printf("period: median %.1f ms, max %.1f ms (%d runs, one core)\n",
              box::bench::median(times), box::bench::percentile(times, 1.0), runs);
  std::printf("one day: %.1f ms\n", one.ms);
  std::printf("peak memory: %ld KiB after one day, %ld KiB after the period\n", oneDayPeak,
              monthPeak);
  box::bench::removeSite(site);
  return 0;
}
