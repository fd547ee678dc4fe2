// Idle cost of the menu: CPU and terminal output while it sits on its menu with the
// two-second refresh running, on a pseudo-terminal.
//
//   bench_menu_idle [seconds]     (default 20; korvelt is taken from the build's bin)
#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_util.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using box::bench::cpuNs;

// Reads what the program writes until `until`; the number of bytes.
long long drain(int master, Clock::time_point until) {
  long long total = 0;
  char buf[4096];
  for (;;) {
    // Recomputed on each pass, so output arriving early shortens the next poll instead of
    // extending the deadline; under a millisecond left truncates to 0 and ends the count.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return total;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = read(master, buf, sizeof buf);
    // End of file or a read error, as when the child has gone and its side of the terminal is
    // closed, returns the bytes counted so far before the deadline.
    if (n <= 0) return total;
    total += n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  const std::string korvelt = BOX_BIN_DIR "/korvelt";
  if (access(korvelt.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench_menu_idle: %s not built\n", korvelt.c_str());
    return 1;
  }
  std::string templ = (fs::temp_directory_path() / "menu-idle-XXXXXX").string();
  // mkdtemp writes the final name over the X's in `templ`, so `site` can be taken from it only
  // afterwards.
  if (mkdtemp(templ.data()) == nullptr) return 1;
  const fs::path site = templ;
  fs::create_directories(site / "data");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // fork.
  std::ofstream(site / "data" / "log.dat", std::ios::binary)
      << "\"data\\j.jnl\"\r\n\"12-24-2026\"\r\n";

  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  // The child leaves through _exit if chdir or execl fails, so it never runs on into the parent's
  // measurement.
  if (pid == 0) {
    if (chdir(site.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    execl(korvelt.c_str(), "korvelt", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return 1;

  // Let it start and settle on its menu.
  drain(master, Clock::now() + std::chrono::seconds(3));

  // Taken after the settling time, so start-up CPU stays out of the difference.
  const long long cpu0 = cpuNs(pid);
  const auto t0 = Clock::now();
  const long long bytes = drain(master, t0 + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds)));
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  // Read before the kill and waitpid, because the process's /proc entry disappears once it is
  // reaped.
  const long long cpu1 = cpuNs(pid);

  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
  std::error_code ec;
  fs::remove_all(site, ec);

  // Nanoseconds to seconds, then a share of the measured time: 2,000,000 ns over 20 s is 0.01 %.
  const double cpuPercent = 100.0 * static_cast<double>(cpu1 - cpu0) / 1e9 / wall;
  // The refresh count is worked out from the elapsed time, not observed: 20.0 s gives 10.
  std::printf("menu idle over %.1f s (refresh every 2 s, %d refreshes):\n", wall,
              static_cast<int>(wall / 2));
  std::printf("  CPU        %.4f %% of a core (%.3f ms)\n", cpuPercent,
              static_cast<double>(cpu1 - cpu0) / 1e6);
  std::printf("  output     %.1f bytes/s (%lld bytes)\n", static_cast<double>(bytes) / wall, bytes);
  return 0;
}
