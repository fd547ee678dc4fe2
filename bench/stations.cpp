// Two stations committing 4-ticket sales at full speed on one data directory: both on one
// feature (they take turns at its ticket-number lock and meet at the journal) and each on a
// feature of its own (they meet only at the journal). Durability flush on.
//
//   bench_stations [seconds]     (default 3)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "console/memconsole.h"
#include "datafiles/demosite.h"
#include "datafiles/recordfile.h"
#include "printing/buildtraits.h"
#include "terminal/terminal.h"

using namespace box;
using Steady = std::chrono::steady_clock;

namespace {

// One station selling feature `feature` until `until`; the number of sales it finished.
int sellUntil(int feature, Steady::time_point until) {
  MemConsole con;
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  TerminalState& st = ctx.state;
  st.journalName = "data\\BENCH.JNL";
  st.salesDate = "03-05-2024";
  st.theatreName = "Bijou Cinema";
  st.categoryName = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
  st.categoryPrice = {6.5f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
  st.stubOption = st.screenNumberOption = st.adMessageOption = "N";
  st.timeSoldOption = st.taxOption = "N";
  st.currentFeature = static_cast<std::int16_t>(feature);
  st.featureTitle = "FEATURE " + std::to_string(feature);
  st.currentShowing = 1;
  st.showings[0].auditorium = 1;
  st.showTimeText = "7:30";
  int sales = 0;
  while (Steady::now() < until) {
    st.ticketCount = {2, 1, 1, 0, 0, 0};
    st.somethingToSell = st.counting = st.saleInProgress = true;
    if (commitSale(ctx) != Continuation::at(Step::AfterSaleRefresh)) break;
    ++sales;
  }
  return sales;
}

// Sales per second of two stations together, the second selling `otherFeature`.
double twoStations(int otherFeature, int seconds) {
  const auto until = Steady::now() + std::chrono::seconds(seconds);
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t other = fork();
  if (other == 0) {
    const int n = sellUntil(otherFeature, until);
    (void)!write(fds[1], &n, sizeof n);
    _exit(0);
  }
  const int mine = sellUntil(1, until);
  int theirs = 0;
  (void)!read(fds[0], &theirs, sizeof theirs);
  waitpid(other, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return static_cast<double>(mine + theirs) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  char tmpl[] = "/tmp/box-bench-stations-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::filesystem::path dir = tmpl;
  if (!writeDemoSite(dir.string(), DateTime{2024, 3, 5, 19, 5, 0, 0})) return 1;
  std::filesystem::current_path(dir);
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

  std::filesystem::current_path("/");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
