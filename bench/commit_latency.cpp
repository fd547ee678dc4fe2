// Sale commit: time from the space bar to the end of the commit for a 4-ticket sale (printer
// and pole captured to files, durability flush on), the file-system calls one commit makes,
// and two stations committing sales of one feature at full speed: sales per second, and the
// CPU a station uses while it waits for the other's ticket-number lock.
//
//   bench_commit_latency [commits] [seconds]
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/memconsole.h"
#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/recordfile.h"
#include "platform/syscalls.h"
#include "terminal/commit.h"

using namespace box;
using Steady = std::chrono::steady_clock;

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void prepare(TerminalContext& ctx) {
  TerminalState& st = ctx.state;
  st.journalName = "data\\BENCH.JNL";
  st.salesDate = "03-05-2024";
  st.theatreName = "Bijou Cinema";
  st.categoryName = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
  st.categoryPrice = {6.5f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
  st.stubOption = "Y";
  st.screenNumberOption = "Y";
  st.adMessageOption = "N";
  st.timeSoldOption = "Y";
  st.taxOption = "Y";
  st.currentFeature = 1;
  st.featureTitle = "STAR HOLLOW";
  st.currentShowing = 1;
  st.showings[0].auditorium = 1;
  st.showTimeText = "7:30";
  st.poleEnabled = "Y";
  st.polePort = 1;
  st.poleShowTitle = "Y";
}

void enterSale(TerminalContext& ctx) {
  ctx.state.ticketCount = {2, 1, 1, 0, 0, 0};
  ctx.state.somethingToSell = true;
  ctx.state.counting = ctx.state.saleInProgress = true;
}

bool commitOnce(TerminalContext& ctx) {
  enterSale(ctx);
  return commitSale(ctx) == Continuation::at(Step::AfterSaleRefresh);
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// One station selling until `until`; returns the number of sales.
int sellUntil(Steady::time_point until) {
  MemConsole con;
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  prepare(ctx);
  int sales = 0;
  while (Steady::now() < until && commitOnce(ctx)) ++sales;
  return sales;
}

}  // namespace

int main(int argc, char** argv) {
  const int commits = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;

  char tmpl[] = "/tmp/box-bench-commit-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::filesystem::path dir = tmpl;
  if (!writeDemoSite(dir.string(), DateTime{2024, 3, 5, 19, 5, 0, 0})) {
    std::fprintf(stderr, "demo site could not be written\n");
    return 1;
  }
  std::filesystem::current_path(dir);
  setenv("LPT1", (dir / "lpt1.out").c_str(), 1);
  setenv("COM1", (dir / "com1.out").c_str(), 1);
  setDurableCommits(true);

  // 1. Latency of one 4-ticket commit, and the system calls it makes.
  {
    MemConsole con;
    TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
    prepare(ctx);
    commitOnce(ctx);  // files created, caches warm
    std::vector<double> ms;
    long calls = 0;
    {
      FaultInjector counter;
      for (int i = 0; i < commits; ++i) {
        counter.resetCounts();
        const auto t0 = Steady::now();
        if (!commitOnce(ctx)) return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
        calls = counter.totalCalls();
      }
      std::printf("4-ticket commit, flush on: median %.3f ms, p90 %.3f ms, max %.3f ms (%d commits)\n",
                  percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 1.0), commits);
      static const char* const kNames[kSysCount] = {
          "open", "close", "read", "pread", "write", "pwrite", "fstat", "stat", "fcntl",
          "fdatasync", "unlink", "opendir", "readdir", "poll", "ioctl", "tcgetattr", "tcsetattr",
          "ftruncate"};
      std::printf("  system calls per commit: %ld:", calls);
      for (std::size_t k = 0; k < kSysCount; ++k)
        if (const long n = counter.calls(static_cast<Sys>(k)); n > 0) std::printf(" %s %ld", kNames[k], n);
      std::printf("\n");
    }
    setDurableCommits(false);
    ms.clear();
    for (int i = 0; i < commits; ++i) {
      const auto t0 = Steady::now();
      if (!commitOnce(ctx)) return 1;
      ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
    }
    std::printf("4-ticket commit, flush off: median %.3f ms\n", percentile(ms, 0.5));
    setDurableCommits(true);
  }

  // 2. Two stations at full speed on one feature.
  {
    const auto until = Steady::now() + std::chrono::seconds(seconds);
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t other = fork();
    if (other == 0) {
      const int n = sellUntil(until);
      (void)!write(fds[1], &n, sizeof n);
      _exit(0);
    }
    const int mine = sellUntil(until);
    int theirs = 0;
    (void)!read(fds[0], &theirs, sizeof theirs);
    waitpid(other, nullptr, 0);
    std::printf("two stations, same feature, %d s: %d + %d sales, %.0f sales/s together\n", seconds,
                mine, theirs, static_cast<double>(mine + theirs) / seconds);
  }

  // 3. CPU of a station waiting for the ticket-number lock another station holds.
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
    commitOnce(ctx);
    const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    waitpid(holder, nullptr, 0);
    std::printf("waiting for a held ticket-number lock: %.2f s wall, %.2f ms CPU (%.3f%% of a core)\n",
                wall, cpu * 1000.0, 100.0 * cpu / wall);
  }

  std::filesystem::current_path("/");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
