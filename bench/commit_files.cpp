// The file work of one 4-ticket sale commit on a local site: reserve the feature's ticket
// numbers, open and lock the journal, append four lines, book seats and attendance, move the
// terminal totals on and write the numbers back. Measured with and without the flush that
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
#include "platform/syscalls.h"

namespace {

using namespace box;
using namespace box::bench;

bool commitOnce(const JournalPointer& pointer) {
  Result<TicketReservation> numbers = reserveTicketNumbers(1);
  if (!numbers) return false;
  Result<Journal> journal = Journal::open(pointer.journalName);
  if (!journal) return false;
  const int category[4] = {0, 0, 1, 2};
  const float price[3] = {6.5f, 4.25f, 4.75f};
  float amount = 0.0f;
  for (int c : category) {
    const float number = numbers->numbers[static_cast<std::size_t>(c)];
    numbers->numbers[static_cast<std::size_t>(c)] = number + 1.0f;
    if (!journal->append(formatTicketLine("19:05:30", "THE LONG VOYAGE HOME", "8:30", number,
                                          "ADULT", price[c])))
      return false;
    amount += price[c];
  }
  if (!journal->close()) return false;
  if (!bookSale(1, 4, {2, 1, 1, 0, 0, 0})) return false;
  if (!addSaleToTotals(amount)) return false;
  return commitTicketNumbers(*numbers).isOk();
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
  std::printf("  with flush:    median %.1f us per commit (%d runs)\n", medianUs(pointer, durableRuns),
              durableRuns);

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
    const char* names[] = {"open", "close", "read", "pread", "write", "pwrite", "fstat", "stat",
                           "fcntl", "fdatasync", "unlink", "opendir", "readdir"};
    std::printf("   ");
    for (int k = 0; k <= static_cast<int>(Sys::Readdir); ++k)
      if (long n = count.calls(static_cast<Sys>(k)); n > 0) std::printf(" %s %ld", names[k], n);
    std::printf("\n");
  }
  removeSite(site);
  return 0;
}
