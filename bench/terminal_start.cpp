// Ticket terminal: time from a start (or restart in place) to a fully drawn sale screen, and
// what an idle terminal costs: CPU and bytes written to the terminal per second.
//
//   bench_terminal_start [idle seconds]     (default 15)
//
// The start is timed in-process on the in-memory console against the demo site, up to the
// first wait for a key. The idle figures come from the real vendr1 on a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "console/memconsole.h"
#include "datafiles/demosite.h"
#include "datafiles/feature.h"
#include "printing/buildtraits.h"
#include "terminal/terminal.h"

namespace {

using box::bench::cpuNs;
using box::bench::cpuTicks;

double nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::size_t drain(int fd, int timeoutMs) {
  std::size_t total = 0;
  char buf[8192];
  struct pollfd p {
    fd, POLLIN, 0
  };
  while (::poll(&p, 1, timeoutMs) > 0) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
    timeoutMs = 0;
  }
  return total;
}

void timeStart() {
  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    box::MemConsole con(box::systemClock().now());
    double t0 = nowMs();
    try {
      box::runTerminalOnce(con, box::buildTraits(box::TerminalBuild::Receipt), {});
    } catch (const box::ScriptExhausted&) {
      // The sale screen is drawn and the terminal waits for the first key.
    }
    ms.push_back(nowMs() - t0);
    if (i == 0 && con.text(3, 3, 13) != "TICKETS SOLD:") {
      std::fprintf(stderr, "the sale screen was not drawn\n");
      std::exit(1);
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("start to drawn sale screen: median %.3f ms, p90 %.3f ms, max %.3f ms (%zu runs)\n",
              ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

void measureIdle(const std::string& dir, int seconds) {
  int master = -1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LPT1", (dir + "/lpt1.out").c_str(), 1);
    ::setenv("COM1", (dir + "/com1.out").c_str(), 1);
    ::execl(BOX_BIN_DIR "/vendr1", "vendr1", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Let it draw its screen and settle.
  double until = nowMs() + 2000;
  while (nowMs() < until) drain(master, 100);
  long cpu0 = cpuTicks(pid);
  long long ns0 = cpuNs(pid);
  std::size_t bytes = 0;
  double t0 = nowMs();
  double end = t0 + seconds * 1000.0;
  while (nowMs() < end) bytes += drain(master, 200);
  double elapsed = (nowMs() - t0) / 1000.0;
  long cpu1 = cpuTicks(pid);
  long long ns1 = cpuNs(pid);
  if (::waitpid(pid, nullptr, WNOHANG) != 0 || cpu0 < 0 || cpu1 < 0) {
    std::fprintf(stderr, "vendr1 ended during the measurement\n");
    std::exit(1);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  double cpuSeconds = ns0 >= 0 && ns1 >= 0 ? static_cast<double>(ns1 - ns0) / 1e9
                                           : static_cast<double>(cpu1 - cpu0) /
                                                 static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::printf(
      "idle vendr1 over %.1f s: CPU %.4f s (%.4f%% of a core; %.3f s per minute), "
      "%.1f bytes to the terminal per second\n",
      elapsed, cpuSeconds, 100.0 * cpuSeconds / elapsed, cpuSeconds * 60.0 / elapsed,
      static_cast<double>(bytes) / elapsed);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 15;
  const std::string dir = box::bench::enterDemoSite("/tmp/benchterm", box::systemClock().now());
  if (dir.empty()) return 1;
  if (!box::saveLastFeature(1).isOk()) return 1;
  timeStart();
  measureIdle(dir, seconds);
  box::bench::removeSite(dir);
  return 0;
}
