// Cash desks selling at once on one data directory: 1, 2 and 4 real `vendr1` processes on
// pseudo-terminals, terminal N with BOX_STATION=N and a printer of its own that takes about
// half a second per ticket. Each desk sells four ADULT tickets of feature 1 as fast as the keys
// can be sent, the next sale once the sale screen is back.
//
//   bench_terminals [seconds]     (default 8: the measured part of each run)
//
// Sales per second are counted where they end, at the printers: the tickets all printers took
// in the measured part, over four, over its length (after a second of warm-up, when every
// printer's FIFO has filled). A desk's lock waits are seen from outside: every 2 ms its
// process's system call is read from /proc/<pid>/syscall, and a run of readings showing it in
// fcntl(F_OFD_SETLKW) is one wait; their sum over the run's length is the share of its time a
// terminal stood waiting for another.
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
#include "support/lock_watch.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"
#include "support/slow_printer.h"

using namespace box;
using namespace box::bench;
using box::test::PtyOptions;
using box::test::PtyProcess;
using box::test::SlowPrinter;
using box::test::waitsForLock;

namespace {

namespace fs = std::filesystem;

// Bytes per second: half a second for one of the demo's tickets of about 330 bytes.
constexpr std::size_t kPrinterPace = 660;
constexpr float kSaleAmount = 4 * 6.50f;
constexpr double kWarmUpSeconds = 1.0;
constexpr int kSampleMs = 2;
const std::string kTicketMark = "ADULT $ 6.50 - # ";

std::size_t tickets(const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(kTicketMark); at != std::string::npos;
       at = bytes.find(kTicketMark, at + 1))
    ++n;
  return n;
}

float moneyTotal(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  float v = 0;
  in.read(reinterpret_cast<char*>(&v), sizeof v);
  return in ? v : 0.0f;
}

struct Desk {
  int station = 0;
  fs::path totals;
  std::unique_ptr<SlowPrinter> printer;
  std::unique_ptr<PtyProcess> terminal;
  int sales = 0;
  std::vector<double> saleMs;  // space bar to the sale screen taking the next sale, per sale
  std::string failure;
};

// Pumps the desk's screen until pred holds, in slices so that `stop` is seen; false when
// stopped or after 30 s without it.
bool waitOn(Desk& d, const std::function<bool()>& pred, const std::atomic<bool>& stop) {
  for (int slice = 0; slice < 300 && !stop; ++slice)
    if (d.terminal->waitUntil(pred, 100)) return true;
  return false;
}

void sellUntilStopped(Desk& d, const std::atomic<bool>& stop) {
  PtyProcess& t = *d.terminal;
  std::optional<Steady::time_point> pressed;
  while (!stop) {
    // The terminal drops keys typed while it prints, so they are typed until they count.
    if (!test::enterSale(t, {kKeyF1, kKeyF1, kKeyF1, kKeyF1}, kSaleAmount, 30000,
                         [&] { return stop.load(); }))
      break;
    if (pressed) d.saleMs.push_back(msSince(*pressed));
    t.sendKey(' ');
    pressed = Steady::now();
    const float booked = static_cast<float>(d.sales + 1) * kSaleAmount;
    if (!waitOn(
            d, [&] { return moneyTotal(d.totals) == booked; }, stop))
      break;
    ++d.sales;
  }
  if (!stop) d.failure = "terminal " + std::to_string(d.station) + " stuck:\n" + t.dump();
}

struct Run {
  double salesPerSecond = 0;
  double longestLockWaitMs = 0;
  int longestWaiter = 0;
  double lockWaitShare = 0;  // of the terminals' time
  std::size_t printedBytes = 0, printedTickets = 0;
  std::vector<double> saleMs;
};

// k desks selling for warm-up plus `seconds`; nothing when a desk could not start or stuck.
std::optional<Run> run(int k, int seconds) {
  const std::string dir = newDirectory("/tmp/box-bench-terminals-");
  if (dir.empty()) return std::nullopt;
  Run result;
  bool ok = writeDemoSite(dir, systemClock().now()).isOk();
  for (int n = 2; ok && n <= k; ++n) ok = writeDemoTerminal(dir, n).isOk();
  std::deque<Desk> desks;
  for (int n = 1; ok && n <= k; ++n) {
    Desk& d = desks.emplace_back();
    d.station = n;
    d.totals = fs::path(dir) / "data" / ("STATION" + std::to_string(n) + ".DAT");
    d.printer =
        std::make_unique<SlowPrinter>(fs::path(dir) / ("lpt" + std::to_string(n)), kPrinterPace);
    PtyOptions o;
    o.cwd = dir;
    o.env = {{"BOX_STATION", std::to_string(n)},
             {"LPT1", d.printer->path().string()},
             {"COM1", dir + "/com" + std::to_string(n) + ".out"}};
    d.terminal = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", o);
    ok = d.printer->made() &&
         d.terminal->waitForText(25, 1, "  Terminal #" + std::to_string(n) + " ", 10000);
    if (!ok) std::fprintf(stderr, "terminal %d did not start\n%s", n, d.terminal->dump().c_str());
  }

  if (ok) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> sellers;
    for (Desk& d : desks) sellers.emplace_back([&d, &stop] { sellUntilStopped(d, stop); });

    // The lock-wait sampler runs for the whole run, warm-up included.
    std::thread sampler([&] {
      const Steady::time_point start = Steady::now();
      std::vector<Steady::time_point> since(desks.size());
      std::vector<bool> waiting(desks.size(), false);
      double waitedMs = 0;
      const auto waitEnded = [&](std::size_t i) {
        const double ms = msSince(since[i]);
        waitedMs += ms;
        if (ms > result.longestLockWaitMs) {
          result.longestLockWaitMs = ms;
          result.longestWaiter = desks[i].station;
        }
      };
      while (!stop) {
        for (std::size_t i = 0; i < desks.size(); ++i) {
          const bool now = waitsForLock(desks[i].terminal->pid());
          if (now && !waiting[i]) since[i] = Steady::now();
          if (!now && waiting[i]) waitEnded(i);
          waiting[i] = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kSampleMs));
      }
      for (std::size_t i = 0; i < desks.size(); ++i)
        if (waiting[i]) waitEnded(i);
      result.lockWaitShare = waitedMs / msSince(start) / static_cast<double>(desks.size());
    });

    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
    std::size_t ticketsBefore = 0;
    for (Desk& d : desks) ticketsBefore += tickets(d.printer->bytes());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::size_t ticketsAfter = 0;
    for (Desk& d : desks) {
      const std::string b = d.printer->bytes();
      ticketsAfter += tickets(b);
      result.printedBytes += b.size();
      result.printedTickets += tickets(b);
    }
    stop = true;
    sampler.join();
    for (std::thread& t : sellers) t.join();
    result.salesPerSecond =
        static_cast<double>(ticketsAfter - ticketsBefore) / 4.0 / static_cast<double>(seconds);
    for (Desk& d : desks) {
      result.saleMs.insert(result.saleMs.end(), d.saleMs.begin(), d.saleMs.end());
      if (!d.failure.empty()) {
        std::fprintf(stderr, "%s", d.failure.c_str());
        ok = false;
      }
    }
  }
  desks.clear();  // ends the terminals, then their printers
  removeSite(dir);
  if (!ok) return std::nullopt;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  double one = 0, four = 0, longest = 0;
  std::size_t bytes = 0, printed = 0;
  for (int k : {1, 2, 4}) {
    const std::optional<Run> r = run(k, seconds);
    if (!r) return 1;
    const std::string waiter =
        r->longestWaiter ? " (terminal " + std::to_string(r->longestWaiter) + ")" : "";
    const char* plural = k == 1 ? "" : "s";
    std::printf(
        "%d terminal%s, one feature: %.2f sales/s; next sale taken after the space bar: "
        "median %.2f s, longest %.2f s\n",
        k, plural, r->salesPerSecond, r->saleMs.empty() ? 0.0 : median(r->saleMs) / 1000.0,
        r->saleMs.empty() ? 0.0 : *std::max_element(r->saleMs.begin(), r->saleMs.end()) / 1000.0);
    std::printf("%d terminal%s: waiting for locks %.0f%% of the time, longest wait %.0f ms%s\n", k,
                plural, 100.0 * r->lockWaitShare, r->longestLockWaitMs, waiter.c_str());
    if (k == 1) one = r->salesPerSecond;
    if (k == 4) four = r->salesPerSecond;
    longest = std::max(longest, r->longestLockWaitMs);
    bytes += r->printedBytes;
    printed += r->printedTickets;
  }
  std::printf("4 terminals over 1: %.2f times; longest lock wait of any terminal %.0f ms\n",
              one > 0 ? four / one : 0.0, longest);
  if (printed > 0)
    std::printf("printers at %zu bytes/s: %.2f s per ticket of %zu bytes, FIFO of 8 KiB\n",
                kPrinterPace,
                static_cast<double>(bytes) / static_cast<double>(printed) /
                    static_cast<double>(kPrinterPace),
                bytes / printed);
  return 0;
}
