// The file work of one 4-ticket sale commit on a local site, as bookSaleRecords does it: reserve
// the feature's ticket numbers, lock the journal, seats and attendance, write the sale note,
// append four lines, book seats and attendance, move the terminal totals on, write the numbers
// back, and clear the note once the tickets are out. Measured with and without the flush that
// makes a commit durable; prints the median time per commit and the file-system calls of one.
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

bool commitOnce(const JournalPointer& pointer) {
  SaleOrder order;
  order.feature = 1;
  order.showing = 4;
  order.counts = {2, 1, 1, 0, 0, 0};
  order.prices = {6.5f, 4.25f, 4.75f, 0, 0, 0};
  order.categoryNames = {"ADULT", "CHILD", "SENIOR", "", "", ""};
  order.featureTitle = "THE LONG VOYAGE HOME";
  order.showTimeText = "8:30";
  order.journalName = pointer.journalName;
  SaleFault fault;
  return bookSaleRecords(order, fault).isOk() && markSalePrinted().isOk();
}

double medianUs(const JournalPointer& pointer, int runs) {
  std::vector<double> us;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Steady::now();
    if (!commitOnce(pointer)) {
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
    (void)commitOnce(pointer);
    const long noFlush = count.totalCalls();
    count.resetCounts();
    setDurableCommits(true);
    (void)commitOnce(pointer);
    std::printf("  file-system calls per commit: %ld without flush, %ld with\n", noFlush,
                count.totalCalls());
    const char* names[] = {"open", "close", "read",      "pread",  "write",   "pwrite", "fstat",
                           "stat", "fcntl", "fdatasync", "unlink", "opendir", "readdir"};
    std::printf("   ");
    for (int k = 0; k <= static_cast<int>(Sys::Readdir); ++k)
      if (long n = count.calls(static_cast<Sys>(k)); n > 0) std::printf(" %s %ld", names[k], n);
    std::printf("\n");
  }
  removeSite(site);
  return 0;
}
