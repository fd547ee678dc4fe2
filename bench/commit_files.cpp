// The file work of one 4-ticket sale commit on a local site, as bookSaleRecords does it for the
// terminal (its files kept open, its note held): reserve the feature's ticket numbers, lock the
// journal, seats and attendance, write the sale note, mark the booking with the numbers after
// it, append four lines, book seats and attendance, move the terminal totals on, note it
// booked, clear the mark, and clear the note once the tickets are out. Measured with and
// without the flush that makes a commit durable; prints the median time per commit and the
// file-system calls of one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/journal.h"
#include "datafiles/recordfile.h"
#include "datafiles/salerecord.h"
#include "platform/syscalls.h"

namespace {

using namespace box;
using namespace box::bench;

double medianUs(const JournalPointer& pointer, int runs) {
  std::vector<double> us;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Steady::now();
    if (!commitDemoSale(pointer)) {
      std::fprintf(stderr, "commit failed\n");
      std::exit(1);
    }
    us.push_back(usSince(t0));
  }
  return median(us);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::filesystem::path site =
      enterDemoSite("/tmp/bench-commit-", DateTime{2026, 12, 24, 19, 0, 0, 0});
  if (site.empty()) return 1;
  JournalPointer pointer;
  if (!readJournalPointer(pointer)) return 1;
  keepFilesAsATerminal();

  std::printf("one 4-ticket commit, %d runs each, site in %s\n", runs, site.c_str());
  setDurableCommits(false);
  (void)medianUs(pointer, 50);
  std::printf("  without flush: median %.1f us per commit\n", medianUs(pointer, runs));
  setDurableCommits(true);
  const int durableRuns = std::max(1, runs / 10);
  std::printf("  with flush:    median %.1f us per commit (%d runs)\n",
              medianUs(pointer, durableRuns), durableRuns);

  {
    FaultInjector count;
    setDurableCommits(false);
    (void)commitDemoSale(pointer);
    const long noFlush = count.totalCalls();
    count.resetCounts();
    setDurableCommits(true);
    (void)commitDemoSale(pointer);
    std::printf("  file-system calls per commit: %ld without flush, %ld with\n", noFlush,
                count.totalCalls());
    std::printf("   ");
    for (std::size_t k = 0; k < kSysCount; ++k)
      if (long n = count.calls(static_cast<Sys>(k)); n > 0)
        std::printf(" %s %ld", std::string(kSysNames[k]).c_str(), n);
    std::printf("\n");
  }
  removeSite(site);
  return 0;
}
