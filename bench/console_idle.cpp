// Idle cost of the terminal console: bytes sent to the terminal and CPU used while a screen
// like the ticket terminal's waits for keys, with a once-a-second timer that redraws a clock
// whose text changes once a minute.
//
//   bench_console_idle [seconds]     (default 10)
//
// The backend runs in a child on a pseudo-terminal; the parent counts what arrives on the
// master after the first paint and reads the child's CPU time from /proc.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_util.h"
#include "console/console.h"

namespace {

std::int64_t nowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal's idle screen: title, boxes, sale lines, status line, and a clock.
int runScreen() {
  auto con = box::openTerminalConsole();
  box::Screen& s = con->screen();
  s.color(7, 1);
  s.clsAll();
  s.color(15, 1);
  s.locate(1, 1);
  s.print(' ', 80);
  s.locate(1, 3);
  s.print("FEATURE 3  THE LONG SUMMER");
  s.color(14, 1);
  for (int r = 3; r <= 18; ++r) {
    s.locate(r, 2);
    s.print(r == 3 ? 218 : r == 18 ? 192 : 179, 1);
    s.print(r == 3 || r == 18 ? 196 : ' ', 60);
    s.print(r == 3 ? 191 : r == 18 ? 217 : 179, 1);
  }
  for (int c = 1; c <= 6; ++c) {
    s.locate(4 + 2 * c, 5);
    s.print("F" + std::to_string(c) + "  ADULT EVENING        $ 9.50     0");
  }
  s.color(15, 6);
  s.locate(25, 1);
  s.print(' ', 80);
  s.locate(25, 1);
  s.print("  Terminal #1 ");
  s.viewPrint(1, 24);
  s.showCursor(false);

  auto drawClock = [&] {
    const box::DateTime t = con->clock().now();
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", t.hour, t.minute);
    s.color(15, 1);
    s.locate(1, 70);
    s.print(clock);  // the same text 59 times a minute: nothing to send
  };
  drawClock();
  box::Ticker tick(con->clock(), 1000);
  tick.start();
  for (;;) {
    const int key = tick.waitKey(*con);
    if (key == box::kKeyF10) return 0;
    if (key == box::kNoKey && tick.fire()) drawClock();
  }
}

// CPU seconds the child has used so far; 0 when its account cannot be read.
double cpuSeconds(pid_t pid) {
  const long ticks = box::bench::cpuTicks(pid);
  if (ticks < 0) return 0;
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--screen") == 0) return runScreen();
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

  struct winsize ws = {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl("/proc/self/exe", argv[0], "--screen", static_cast<char*>(nullptr));
    _exit(127);
  }

  std::uint64_t bytes = 0, startupBytes = 0;
  int writes = 0;
  char buf[4096];
  auto drain = [&](std::int64_t until, bool counting) {
    for (std::int64_t now = nowMs(); now < until; now = nowMs()) {
      struct pollfd pfd = {master, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(until - now)) <= 0) continue;
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return;
      if (counting) {
        bytes += static_cast<std::uint64_t>(n);
        ++writes;
      } else {
        startupBytes += static_cast<std::uint64_t>(n);
      }
    }
  };
  drain(nowMs() + 1000, false);  // the first paint
  const double cpu0 = cpuSeconds(pid);
  const std::int64_t t0 = nowMs();
  drain(t0 + seconds * 1000LL, true);
  const double elapsed = static_cast<double>(nowMs() - t0) / 1000.0;
  const double cpu = cpuSeconds(pid) - cpu0;

  const char f10[] = "\x1b[21~";
  if (write(master, f10, sizeof f10 - 1) < 0) std::perror("write");
  drain(nowMs() + 500, false);
  int status = 0;
  struct rusage ru = {};
  if (wait4(pid, &status, WNOHANG, &ru) != pid) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &ru);
  }
  const double totalCpu = box::bench::cpuSeconds(ru);

  std::printf("console idle, xterm-256color, %.1f s measured\n", elapsed);
  std::printf("  first paint:         %llu bytes\n", static_cast<unsigned long long>(startupBytes));
  std::printf("  idle output:         %llu bytes in %d writes (%.1f bytes/s)\n",
              static_cast<unsigned long long>(bytes), writes, static_cast<double>(bytes) / elapsed);
  std::printf("  idle CPU:            %.3f s (%.4f%% of one core)\n", cpu, 100.0 * cpu / elapsed);
  std::printf("  whole run CPU:       %.3f s (getrusage of the child)\n", totalCpu);
  return 0;
}
