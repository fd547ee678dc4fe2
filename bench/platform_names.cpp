// Cost of resolving DOS names in a data directory of a typical site: a name spelt as stored,
// a name in another case (needs a directory scan) and a new file's name.
//
//   bench_platform_names [iterations]
//
// "calls" counts the wrapped file calls of one resolve (stat, opendir, one readdir per entry).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_util.h"
#include "platform/dosname.h"
#include "platform/syscalls.h"

namespace {

struct Figure {
  double nsPerResolve;
  double syscallsPerResolve;
  double scansPerResolve;
};

Figure measure(const char* dosName, int iterations) {
  using Clock = std::chrono::steady_clock;
  std::size_t sink = 0;
  const auto t0 = Clock::now();
  for (int i = 0; i < iterations; ++i) sink += box::resolveDosPath(dosName).size();
  const auto t1 = Clock::now();
  box::FaultInjector count;
  sink += box::resolveDosPath(dosName).size();
  if (sink == 0) std::puts("");
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations;
  return {ns, static_cast<double>(count.totalCalls()),
          static_cast<double>(count.calls(box::Sys::Opendir))};
}

}  // namespace

int main(int argc, char** argv) {
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::filesystem::path site = box::bench::enterNewDirectory("/tmp/box-bench-names-");
  if (site.empty()) return 1;
  std::filesystem::create_directories(site / "data");
  // About the files of a site with twelve features.
  for (int n = 1; n <= 12; ++n) {
    for (const char* stem : {"SEAT", "HOUR", "TIMES", "DESC_"}) {
      std::ofstream(site / "data" / (std::string(stem) + std::to_string(n) + ".DAT"));
    }
    std::ofstream(site / "data" /
                      (n < 10 ? "FEATURE" + std::to_string(n) : "FEATUR" + std::to_string(n)) +=
                  ".FLM");
  }
  for (const char* f :
       {"QVS.CFG", "LOG.DAT", "TICKNUM.DAT", "STATION1.DAT", "SHOWTIME.DAT", "LASTMOVE.DAT"}) {
    std::ofstream(site / "data" / f);
  }

  std::printf("%-28s %12s %10s %8s\n", "name", "ns/resolve", "calls", "scans");
  for (const char* name : {"data\\SEAT3.DAT", "data\\seat3.dat", "data\\station1.dat",
                           "DATA\\SEAT3.DAT", "data\\NEWFILE.DAT"}) {
    const Figure f = measure(name, iterations);
    std::printf("%-28s %12.0f %10.0f %8.0f\n", name, f.nsPerResolve, f.syscallsPerResolve,
                f.scansPerResolve);
  }
  box::bench::removeSite(site);
  return 0;
}
