// Sale commit: time from the space bar to the end of the commit for a 4-ticket sale (printer
// and pole captured to files, durability flush on), the file-system calls one commit makes,
// the calls and printer writes of a 3-ticket sale with stubs, and two stations committing
// sales of one feature at full speed: sales per second, and the CPU a station uses while it
// waits for the other's ticket-number lock.
//
//   bench_commit_latency [commits] [seconds]
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "console/memconsole.h"
#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/recordfile.h"
#include "platform/syscalls.h"
#include "terminal/commit.h"

using namespace box;
using namespace box::bench;

namespace {

// Feature 1 with stub, screen number, time sold and tax on the ticket, and the pole showing
// the title.
void prepare(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  sellFeature(st, 1, "STAR HOLLOW");
  st.theatre.stubOption = "Y";
  st.theatre.screenNumberOption = "Y";
  st.theatre.adMessageOption = "N";
  st.theatre.timeSoldOption = "Y";
  st.theatre.taxOption = "Y";
  st.pole.fitted = "Y";
  st.pole.port = 1;
  st.pole.titleFirst = "Y";
}

// One station selling until `until`; returns the number of sales.
int sellUntil(Steady::time_point until) {
  keepFilesAsATerminal();
  MemConsole con;
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  prepare(ctx);
  return commitSalesUntil(ctx, until);
}

}  // namespace

int main(int argc, char** argv) {
  const int commits = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;

  const std::filesystem::path dir =
      enterDemoSite("/tmp/box-bench-commit-", DateTime{2024, 3, 5, 19, 5, 0, 0});
  if (dir.empty()) return 1;
  setenv("LPT1", (dir / "lpt1.out").c_str(), 1);
  setenv("COM1", (dir / "com1.out").c_str(), 1);
  setDurableCommits(true);
  keepFilesAsATerminal();

  // 1. Latency of one 4-ticket commit, and the system calls it makes.
  {
    MemConsole con;
    TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
    prepare(ctx);
    commitFourTickets(ctx);  // files created, caches warm
    std::vector<double> ms;
    long calls = 0;
    {
      FaultInjector counter;
      for (int i = 0; i < commits; ++i) {
        counter.resetCounts();
        const auto t0 = Steady::now();
        if (!commitFourTickets(ctx)) return 1;
        ms.push_back(msSince(t0));
        calls = counter.totalCalls();
      }
      std::printf(
          "4-ticket commit, flush on: median %.3f ms, p90 %.3f ms, max %.3f ms (%d commits)\n",
          percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 1.0), commits);
      std::printf("  system calls per commit: %ld:", calls);
      for (std::size_t k = 0; k < kSysCount; ++k)
        if (const long n = counter.calls(static_cast<Sys>(k)); n > 0)
          std::printf(" %s %ld", std::string(kSysNames[k]).c_str(), n);
      std::printf("\n");
    }
    setDurableCommits(false);
    ms.clear();
    for (int i = 0; i < commits; ++i) {
      const auto t0 = Steady::now();
      if (!commitFourTickets(ctx)) return 1;
      ms.push_back(msSince(t0));
    }
    std::printf("4-ticket commit, flush off: median %.3f ms\n", percentile(ms, 0.5));
    setDurableCommits(true);
  }

  // 2. A 3-ticket sale with stubs, from the space bar to the last printer byte: every call of
  // the file and device layer, and the printer writes (the pole is off here, so every write
  // that is not a positioned one goes to the printer).
  {
    MemConsole con;
    TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
    prepare(ctx);
    ctx.state.pole.fitted = "N";
    const std::array<std::int16_t, 6> three{2, 1, 0, 0, 0, 0};
    commitTickets(ctx, three);
    FaultInjector counter;
    std::vector<double> ms;
    long calls = 0, printerWrites = 0;
    for (int i = 0; i < commits; ++i) {
      counter.resetCounts();
      const auto t0 = Steady::now();
      if (!commitTickets(ctx, three)) return 1;
      ms.push_back(msSince(t0));
      calls = counter.totalCalls();
      printerWrites = counter.calls(Sys::Write);
    }
    // What a 1-ticket sale writes besides its ticket: the drawer pulse and the reset.
    counter.resetCounts();
    if (!commitTickets(ctx, {1, 0, 0, 0, 0, 0})) return 1;
    const long perTicket = (printerWrites - counter.calls(Sys::Write)) / 2;
    std::printf(
        "3-ticket sale with stubs, flush on: %ld system calls, %ld printer writes "
        "(%ld a ticket with its stub), median %.3f ms\n",
        calls, printerWrites, perTicket, percentile(ms, 0.5));
  }

  // 3. Two stations at full speed on one feature.
  {
    const auto until = Steady::now() + std::chrono::seconds(seconds);
    const auto station = [until] { return sellUntil(until); };
    const std::optional<TwoStations> sales = runTwoStations(station, station);
    if (!sales) return 1;
    std::printf("two stations, same feature, %d s: %d + %d sales, %.0f sales/s together\n", seconds,
                sales->mine, sales->theirs,
                static_cast<double>(sales->mine + sales->theirs) / seconds);
  }

  // 4. CPU of a station waiting for the ticket-number lock another station holds.
  {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t holder = fork();
    if (holder == 0) {
      Result<TicketReservation> held = reserveTicketNumbers(1);
      (void)!write(fds[1], "x", 1);
      usleep(2'000'000);
      if (held) (void)commitTicketNumbers(*held);
      _exit(0);
    }
    char x;
    (void)!read(fds[0], &x, 1);
    MemConsole con;
    TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
    prepare(ctx);
    const double cpu0 = cpuSeconds();
    const auto t0 = Steady::now();
    commitFourTickets(ctx);
    const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    waitpid(holder, nullptr, 0);
    std::printf(
        "waiting for a held ticket-number lock: %.2f s wall, %.2f ms CPU (%.3f%% of a core)\n",
        wall, cpu * 1000.0, 100.0 * cpu / wall);
  }

  removeSite(dir);
  return 0;
}
