// Refunds: time per committed refund (tally, attendance, seats, total, form to a captured
// LPT1, journal), with and without the durability flush, and the CPU one second of idling
// costs (the refresh's two locked reads and redraw).
//
//   bench_refund_commit [refunds] [idle seconds]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "console/keys.h"
#include "console/memconsole.h"
#include "datafiles/demosite.h"
#include "datafiles/recordfile.h"
#include "refund/refund.h"

using namespace box;
using namespace box::bench;
namespace fs = std::filesystem;

namespace {

const DateTime kToday{2026, 12, 22, 19, 0, 0, 0};

// Feature 1, showing 1, with plenty of adult tickets sold to take back.
void seedSales() {
  (void)writeInt16Record("data\\lastmove.dat", 1, 1, false);
  (void)writeInt16Record("DATA\\HOUR1.DAT", 11, 30000, false);
  (void)writeInt16Record("DATA\\SEAT1.DAT", 10, 30000, false);
}

double msPerRefund(int refunds) {
  MemConsole con(kToday);
  for (int i = 0; i < refunds; ++i) con.pushKeys({'1', kKeyEnter, '1', kKeyEnter});
  con.pushKey(kKeyF10);
  const auto t0 = Steady::now();
  (void)runRefunds(con);
  return msSince(t0) / refunds;
}

}  // namespace

int main(int argc, char** argv) {
  const int refunds = argc > 1 ? std::atoi(argv[1]) : 200;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 600;

  const fs::path dir = enterDemoSite("/tmp/bench-refund-", kToday);
  if (dir.empty()) return 1;
  setenv("LPT1", (dir / "lpt1.out").c_str(), 1);
  seedSales();

  setDurableCommits(true);
  const double durable = msPerRefund(refunds);
  setDurableCommits(false);
  const double unflushed = msPerRefund(refunds);
  setDurableCommits(true);

  // Idle: the fake clock moves a second at a time, so each step is one refresh.
  MemConsole idle(kToday);
  for (int i = 0; i < idleSeconds; ++i) idle.pushAdvance(1000);
  idle.pushKey(kKeyF10);
  const double c0 = cpuSeconds();
  (void)runRefunds(idle);
  const double cpuPerSecond = (cpuSeconds() - c0) / idleSeconds;

  std::int16_t left = 0;
  (void)readInt16Record("DATA\\HOUR1.DAT", 11, left, false);
  std::printf("adult tickets left after %d refunds: %d of 30000\n", 2 * refunds, left);
  std::printf("refund commit, durable:       %.3f ms per refund (%d refunds)\n", durable, refunds);
  std::printf("refund commit, without flush: %.3f ms per refund\n", unflushed);
  std::printf("idle refresh: %.1f us CPU per second of idling (%.4f%% of a core)\n",
              cpuPerSecond * 1e6, cpuPerSecond * 100.0);

  removeSite(dir);
  return 0;
}
