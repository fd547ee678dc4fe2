// What replacing a file whole costs the editors: one schedule file written as a temporary
// file, flushed and renamed over the old one, against the same bytes written in place
// (truncate and write, which a reader could catch half done). Prints the median per write.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_util.h"
#include "datafiles/itemtext.h"
#include "datafiles/schedule.h"
#include "platform/file.h"

namespace {

using namespace box;
using namespace box::bench;

template <class Write>
double medianUs(int runs, const Write& write) {
  std::vector<double> us;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Steady::now();
    if (!write()) {
      std::fprintf(stderr, "write failed\n");
      std::exit(1);
    }
    us.push_back(usSince(t0));
  }
  return median(us);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
  const std::filesystem::path site =
      enterDemoSite("/tmp/bench-replace-", DateTime{2026, 12, 24, 19, 0, 0, 0});
  if (site.empty()) return 1;
  Schedule schedule{};
  if (!loadSchedule(1, schedule)) return 1;
  const std::string bytes = scheduleFileBytes(schedule);

  std::printf("one schedule file of %zu bytes, %d runs each, site in %s\n", bytes.size(), runs,
              site.c_str());
  std::printf("  in place, no flush:         median %.1f us\n", medianUs(runs, [&] {
                ItemWriter w;
                w.raw(bytes);
                return w.save(scheduleFileName(1)).isOk();
              }));
  std::printf("  replaced whole (flushed):   median %.1f us\n",
              medianUs(runs, [&] { return writeSchedule(1, schedule).isOk(); }));
  removeSite(site);
  return 0;
}
