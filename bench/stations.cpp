// Two stations committing 4-ticket sales at full speed on one data directory: both on one
// feature (they take turns at its ticket-number lock and meet at the journal) and each on a
// feature of its own (they meet only at the journal). Durability flush on.
//
//   bench_stations [seconds]     (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench_util.h"
#include "console/memconsole.h"
#include "datafiles/recordfile.h"
#include "printing/buildtraits.h"
#include "terminal/terminal.h"

using namespace box;
using namespace box::bench;

namespace {

// One station selling feature `feature` until `until`; the number of sales it finished.
int sellUntil(int feature, Steady::time_point until) {
  MemConsole con;
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  TerminalState& st = ctx.state;
  sellFeature(st, feature, "FEATURE " + std::to_string(feature));
  st.theatre.stubOption = st.theatre.screenNumberOption = st.theatre.adMessageOption = "N";
  st.theatre.timeSoldOption = st.theatre.taxOption = "N";
  return commitSalesUntil(ctx, until);
}

// Sales per second of two stations together, the second selling `otherFeature`.
double twoStations(int otherFeature, int seconds) {
  const auto until = Steady::now() + std::chrono::seconds(seconds);
  const std::optional<TwoStations> sales =
      runTwoStations([until] { return sellUntil(1, until); },
                     [until, otherFeature] { return sellUntil(otherFeature, until); });
  if (!sales) return 0;
  return static_cast<double>(sales->mine + sales->theirs) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path dir =
      enterDemoSite("/tmp/box-bench-stations-", DateTime{2024, 3, 5, 19, 5, 0, 0});
  if (dir.empty()) return 1;
  setenv("LPT1", "/dev/null", 1);
  setenv("COM1", "/dev/box-no-pole", 1);
  setDurableCommits(true);

  const double alone = [&] {
    const auto until = Steady::now() + std::chrono::seconds(seconds);
    return static_cast<double>(sellUntil(1, until)) / seconds;
  }();
  std::printf("one station: %.0f sales/s\n", alone);
  std::printf("two stations, one feature: %.0f sales/s together\n", twoStations(1, seconds));
  std::printf("two stations, two features: %.0f sales/s together\n", twoStations(2, seconds));

  removeSite(dir);
  return 0;
}
