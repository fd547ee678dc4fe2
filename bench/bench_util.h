// Pieces the benchmarks share: timing, CPU accounts, the spread of measured times, a demo
// site to measure in, and stations selling on it.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "datafiles/demosite.h"
#include "datafiles/journal.h"
#include "datafiles/salerecord.h"
#include "terminal/commit.h"
#include "terminal/terminal.h"

namespace box::bench {

using Steady = std::chrono::steady_clock;

// Milliseconds and microseconds gone since `t0`.
inline double msSince(Steady::time_point t0) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}
inline double usSince(Steady::time_point t0) {
  return std::chrono::duration<double, std::micro>(Steady::now() - t0).count();
}

// User and system CPU seconds of a resource account.
inline double cpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds this process has used so far.
inline double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return cpuSeconds(u);
}

// User and system CPU of another process in clock ticks, from /proc; -1 when unreadable.
inline long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::string f;
  for (std::size_t i = close + 2; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == ' ') {
      fields.push_back(f);
      f.clear();
    } else {
      f += all[i];
    }
  }
  // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
  if (fields.size() < 13) return -1;
  return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

// Nanoseconds another process ran on a CPU, from the scheduler's own account; -1 when
// unreadable.
inline long long cpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

// The measurement a fraction `p` of the way from the smallest (0) to the largest (1).
inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The middle measurement; of an even number of them, the upper of the middle two.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A new empty directory named `prefix` and six more characters; empty when it could not be
// made.
inline std::string newDirectory(const std::string& prefix) {
  std::string name = prefix + "XXXXXX";
  if (mkdtemp(name.data()) != nullptr) return name;
  std::perror("mkdtemp");
  return {};
}

// A new empty directory as above, made the working directory; empty when it could not be made.
inline std::filesystem::path enterNewDirectory(const std::string& prefix) {
  const std::string name = newDirectory(prefix);
  if (!name.empty()) std::filesystem::current_path(name);
  return name;
}

// The demo site dated `today` in a new directory as above, made the working directory;
// empty when it could not be written.
inline std::filesystem::path enterDemoSite(const std::string& prefix, const DateTime& today) {
  const std::string name = newDirectory(prefix);
  if (name.empty()) return {};
  if (!writeDemoSite(name, today).isOk()) {
    std::fprintf(stderr, "demo site could not be written in %s\n", name.c_str());
    return {};
  }
  std::filesystem::current_path(name);
  return name;
}

// Leaves `site` for / and removes it.
inline void removeSite(const std::filesystem::path& site) {
  std::filesystem::current_path("/");
  std::error_code ec;
  std::filesystem::remove_all(site, ec);
}

// A station of the Bijou Cinema on the demo site's sales day, selling showing 1 (7:30 in
// auditorium 1) of `feature` into data\BENCH.JNL; the ticket and pole options are the
// caller's.
inline void sellFeature(TerminalState& st, int feature, std::string title) {
  st.journalName = "data\\BENCH.JNL";
  st.salesDate = "03-05-2024";
  st.theatre.theatreName = "Bijou Cinema";
  st.theatre.categoryName = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
  st.theatre.categoryPrice = {6.5f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
  st.currentFeature = static_cast<std::int16_t>(feature);
  st.featureTitle = std::move(title);
  st.currentShowing = 1;
  st.showings[0].auditorium = 1;
  st.showings[0].categoryOnSale = {'Y', 'Y', 'Y', 'Y', 'Y', 'Y'};
  st.showTimeText = "7:30";
}

// Commits a sale of these counts as entered; true when the commit ends on the refreshed sale
// screen.
inline bool commitTickets(TerminalContext& ctx, const std::array<std::int16_t, 6>& counts) {
  TerminalState& st = ctx.state;
  st.ticketCount = counts;
  st.sale = SaleState::Entering;
  return commitSale(ctx) == Continuation::at(Step::AfterSaleRefresh);
}

// Counts two adults, a senior and a child and commits the sale.
inline bool commitFourTickets(TerminalContext& ctx) {
  return commitTickets(ctx, {2, 1, 1, 0, 0, 0});
}

// Commits four-ticket sales until `until` or a commit fails; the number of sales finished.
inline int commitSalesUntil(TerminalContext& ctx, Steady::time_point until) {
  int sales = 0;
  while (Steady::now() < until && commitFourTickets(ctx)) ++sales;
  return sales;
}

// The file work of one 4-ticket sale on the demo site, as the terminal's commit does it:
// two adults, a child and a senior for feature 1's 8:30 booked, then the note cleared as
// once the tickets are out. True when both went through.
// As the terminal works: the files of its sales kept open between them, its note held.
inline void keepFilesAsATerminal() {
  keepFilesOpen(true);
  holdSaleNote(stationNumber());
}

inline bool commitDemoSale(const JournalPointer& pointer) {
  SaleOrder order;
  order.feature = 1;
  order.showing = 4;
  order.counts = {2, 1, 1, 0, 0, 0};
  order.prices = {6.5f, 4.25f, 4.75f, 0, 0, 0};
  order.categoryNames = {"ADULT", "CHILD", "SENIOR", "", "", ""};
  order.featureTitle = "THE LONG VOYAGE HOME";
  order.showTimeText = "8:30";
  order.journalName = pointer.journalName;
  SaleFault fault;
  return bookSaleRecords(order, fault).isOk() && markSalePrinted().isOk();
}

// The sales of two stations selling at once.
struct TwoStations {
  int mine = 0;
  int theirs = 0;
};

// Makes this process terminal 2 of the current directory's site, as a second PC is: the same
// files, its own totals, sale note and lock file.
inline bool enterOtherStation() { return ::setenv("BOX_STATION", "2", 1) == 0; }

// Runs `theirs` in a child process, as another station (enterOtherStation), while `mine` runs
// here, each returning its number of sales; nothing when the two could not be set up.
template <class Mine, class Theirs>
std::optional<TwoStations> runTwoStations(Mine mine, Theirs theirs) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t other = fork();
  if (other == 0) {
    const int n = enterOtherStation() ? theirs() : 0;
    (void)!write(fds[1], &n, sizeof n);
    _exit(0);
  }
  TwoStations sales;
  sales.mine = mine();
  (void)!read(fds[0], &sales.theirs, sizeof sales.theirs);
  waitpid(other, nullptr, 0);
  close(fds[0]);
  close(fds[1]);
  return sales;
}

}  // namespace box::bench
