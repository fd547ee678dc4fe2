// A sale across a slow link. Real `vendr1` terminals on pseudo-terminals, their site on the
// slow share of the tests (tests/support/slowshare.h: every file request waits a set delay and
// is counted), each selling 4-ticket sales (four ADULT of feature 1) with its printer and pole
// on this PC: one terminal and four at once, at 2 ms and at 10 ms a request. For each run:
// the requests per sale by kind (all the share answered over the run, over the sales: the
// seat refreshes between sales included), the time from the space bar to the booked sale
// (the terminal's total moved on in its file; median and p90) and sales per second.
//
// Then, on the local disk, the commit's file work without the flush (the 4-ticket commit of
// bench_commit_files, its files kept open as the terminal keeps them) beside the floor: a plain
// loop of exactly the locks, reads and writes that commit makes, in its order and sizes, on
// files opened once, and nothing else.
//
//   bench_slow_share [sales] [commits]     (default 4 sales a terminal, 2000 commits)
//   bench_slow_share --short               (1 sale a terminal at 2 ms, 200 commits: for CI)
//
// Without the share (no libfuse3, no /dev/fuse, no private mount namespace) the share runs
// are skipped with the reason and the local figures are still measured.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "console/keys.h"
#include "datafiles/demosite.h"
#include "datafiles/recordfile.h"
#include "platform/clock.h"
#include "platform/dosname.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"
#include "support/slowshare.h"

using namespace box;
using namespace box::bench;
using box::test::PtyOptions;
using box::test::PtyProcess;
using box::test::RequestCounts;
using box::test::SlowShare;

namespace {

namespace fs = std::filesystem;

constexpr float kSaleAmount = 4 * 6.50f;

float moneyTotal(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  float v = 0;
  in.read(reinterpret_cast<char*>(&v), sizeof v);
  return in ? v : 0.0f;
}

struct Desk {
  int station = 0;
  fs::path totals;  // on the server's disk, read beside the share
  std::unique_ptr<PtyProcess> terminal;
  std::vector<double> bookedMs;
  std::string failure;
};

// Sells `sales` sales on the desk; each from the space bar until its total is in the file.
void sell(Desk& d, int sales) {
  PtyProcess& t = *d.terminal;
  for (int s = 1; s <= sales; ++s) {
    if (!test::enterSale(t, {kKeyF1, kKeyF1, kKeyF1, kKeyF1}, kSaleAmount, 120000)) {
      d.failure = "terminal " + std::to_string(d.station) + " took no sale:\n" + t.dump();
      return;
    }
    const float booked = static_cast<float>(s) * kSaleAmount;
    const Steady::time_point pressed = Steady::now();
    t.sendKey(' ');
    // The file changes without the screen: it is looked at between short pumps.
    bool done = false;
    while (!done && msSince(pressed) < 120000) {
      t.pump(2);
      done = moneyTotal(d.totals) == booked;
    }
    if (!done) {
      d.failure = "terminal " + std::to_string(d.station) + " did not book:\n" + t.dump();
      return;
    }
    d.bookedMs.push_back(msSince(pressed));
  }
  // The last sale printed and the screen back before the run ends.
  (void)t.waitUntil([&] { return test::shownSaleTotal(t) == 0.0f; }, 120000);
}

struct Run {
  RequestCounts used;
  int sales = 0;
  std::vector<double> bookedMs;
  double seconds = 0;
};

// k terminals selling `sales` sales each on the share at `delayMs` a request.
std::optional<Run> runOnShare(int k, int delayMs, int sales, std::string& skipped) {
  const std::string dir = newDirectory("/tmp/box-bench-share-");
  if (dir.empty()) return std::nullopt;
  const fs::path server = fs::path(dir) / "server";
  fs::create_directory(server);
  bool ok = writeDemoSite(server.string(), systemClock().now()).isOk();
  for (int n = 2; ok && n <= k; ++n) ok = writeDemoTerminal(server.string(), n).isOk();
  if (!ok) {
    std::fprintf(stderr, "demo site could not be written in %s\n", server.c_str());
    removeSite(dir);
    return std::nullopt;
  }
  std::optional<Run> result;
  {
    SlowShare share(BOX_BIN_DIR "/slowshare", server);
    if (!share.mounted()) {
      skipped = share.whyNot();
      removeSite(dir);
      return std::nullopt;
    }
    std::deque<Desk> desks;
    for (int n = 1; ok && n <= k; ++n) {
      Desk& d = desks.emplace_back();
      d.station = n;
      d.totals = server / "data" / ("STATION" + std::to_string(n) + ".DAT");
      PtyOptions o;
      o.cwd = share.mountPoint().string();
      o.env = {{"BOX_STATION", std::to_string(n)},
               {"LPT1", dir + "/lpt" + std::to_string(n) + ".out"},
               {"COM1", dir + "/com" + std::to_string(n) + ".out"}};
      d.terminal = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", o);
      ok = d.terminal->waitForText(25, 1, "  Terminal #" + std::to_string(n) + " ", 60000);
      if (!ok) std::fprintf(stderr, "terminal %d did not start\n%s", n, d.terminal->dump().c_str());
    }
    if (ok) {
      share.setDelay(std::chrono::milliseconds(delayMs));
      const RequestCounts before = share.counts();
      const Steady::time_point t0 = Steady::now();
      std::vector<std::thread> sellers;
      for (Desk& d : desks) sellers.emplace_back([&d, sales] { sell(d, sales); });
      for (std::thread& t : sellers) t.join();
      Run r;
      r.seconds = msSince(t0) / 1000.0;
      r.used = share.counts() - before;
      for (Desk& d : desks) {
        r.sales += static_cast<int>(d.bookedMs.size());
        r.bookedMs.insert(r.bookedMs.end(), d.bookedMs.begin(), d.bookedMs.end());
        if (!d.failure.empty()) {
          std::fprintf(stderr, "%s", d.failure.c_str());
          ok = false;
        }
      }
      if (ok) result = r;
      share.setDelay(std::chrono::milliseconds(0));  // the terminals end quickly
    }
    desks.clear();  // the terminals end before the share goes
  }
  removeSite(dir);
  return result;
}

// ---- the floor ----

// One descriptor of the floor, opened once: the terminal keeps the files of its sales open.
int openFile(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    std::perror(path);
    std::exit(1);
  }
  return fd;
}

void lockRange(int fd, short type, off_t start, off_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    std::perror("lock");
    std::exit(1);
  }
}

// The files of the floor, open as the terminal keeps them, and the size of the note.
struct FloorFiles {
  int note, numbers, journal, seats, hours, totals;
  std::size_t noteBytes;
};

FloorFiles openFloor(const std::string& journal) {
  const int note = openFile("data/SALE1.DAT", O_RDWR);
  struct stat st {};
  if (fstat(note, &st) != 0) std::exit(1);
  return {note,
          openFile("data/TICKNUM.DAT", O_RDWR),
          openFile(journal.c_str(), O_WRONLY),
          openFile("data/SEAT1.DAT", O_RDWR),
          openFile("data/HOUR1.DAT", O_RDWR),
          openFile("data/STATION1.DAT", O_RDWR),
          static_cast<std::size_t>(st.st_size)};
}

// The commit of commitDemoSale on the demo site, call for call, as the terminal makes it: the
// feature's ticket numbers (records 10-45) locked and read; the journal locked and its end
// asked; seats and attendance each locked and read; the note written; the range written with
// the mark and the numbers; four journal lines appended and the journal unlocked; the
// showing's seat record, six attendance records and the terminal totals (records 1-30)
// written; the note booked and seats and attendance unlocked; the mark cleared and the range
// unlocked; the note cleared once the tickets are out. The bytes written are those read, or
// as long as the commit's.
void floorCommit(const FloorFiles& f) {
  static char numberBuf[4608], seatBuf[8960], hourBuf[9728], totalsBuf[3840], noteBuf[16384];
  static const std::string lines(4 * 81, 'x');
  int rc = 0;
  lockRange(f.numbers, F_WRLCK, 1152, 4608);
  rc |= pread(f.numbers, numberBuf, sizeof numberBuf, 1152) != sizeof numberBuf;
  lockRange(f.journal, F_WRLCK, 0, 0);
  struct statx end {};
  rc |= statx(f.journal, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &end);
  lockRange(f.seats, F_WRLCK, 0, 0);
  rc |= pread(f.seats, seatBuf, sizeof seatBuf, 0) < 5120;
  lockRange(f.hours, F_WRLCK, 0, 0);
  rc |= pread(f.hours, hourBuf, sizeof hourBuf, 0) < 5888;

  rc |= pwrite(f.note, noteBuf, f.noteBytes, 0) != static_cast<ssize_t>(f.noteBytes);
  rc |= pwrite(f.numbers, numberBuf, sizeof numberBuf, 1152) != sizeof numberBuf;
  rc |= pwrite(f.journal, lines.data(), lines.size(), static_cast<off_t>(end.stx_size)) !=
        static_cast<ssize_t>(lines.size());
  lockRange(f.journal, F_UNLCK, 0, 0);
  rc |= pwrite(f.seats, seatBuf + 4992, 128, 4992) != 128;
  rc |= pwrite(f.hours, hourBuf + 5120, 768, 5120) != 768;
  rc |= pwrite(f.totals, totalsBuf, sizeof totalsBuf, 0) != sizeof totalsBuf;
  rc |= pwrite(f.note, "B", 1, 0) != 1;
  lockRange(f.seats, F_UNLCK, 0, 0);
  lockRange(f.hours, F_UNLCK, 0, 0);
  rc |= pwrite(f.numbers, numberBuf + 128, 128, 1280) != 128;
  lockRange(f.numbers, F_UNLCK, 1152, 4608);
  rc |= pwrite(f.note, "-", 1, 0) != 1;
  if (rc != 0) {
    std::fprintf(stderr, "floor: a read or write failed\n");
    std::exit(1);
  }
}

// This process's CPU time so far, in user space and in the kernel, in microseconds.
struct CpuUs {
  double user = 0, system = 0;
};

CpuUs cpuUsNow() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  const auto us = [](const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; };
  return {us(u.ru_utime), us(u.ru_stime)};
}

// The median time of `runs` calls of `once`; the CPU time they took added to `cpu`.
template <class F>
double medianUsOf(F once, int runs, CpuUs& cpu) {
  std::vector<double> us;
  const CpuUs before = cpuUsNow();
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Steady::now();
    once();
    us.push_back(usSince(t0));
  }
  const CpuUs after = cpuUsNow();
  cpu.user += after.user - before.user;
  cpu.system += after.system - before.system;
  return median(us);
}

void localDisk(int runs) {
  const fs::path site = enterDemoSite("/tmp/box-bench-floor-", DateTime{2026, 12, 24, 19, 0, 0, 0});
  if (site.empty()) std::exit(1);
  JournalPointer pointer;
  if (!readJournalPointer(pointer)) std::exit(1);
  setDurableCommits(false);
  keepFilesAsATerminal();
  const auto commit = [&] {
    if (!commitDemoSale(pointer)) {
      std::fprintf(stderr, "commit failed\n");
      std::exit(1);
    }
  };
  commit();  // the journal and the note exist from here on, and the files are kept open
  commit();
  const FloorFiles files = openFloor(resolveDosPath(pointer.journalName));
  const auto floor = [&] { floorCommit(files); };
  // Alternating rounds, so that both see the same state of the machine.
  std::vector<double> commitUs, floorUs;
  CpuUs commitCpu, floorCpu;
  const int perRound = runs / 5;
  for (int round = 0; round < 5; ++round) {
    commitUs.push_back(medianUsOf(commit, perRound, commitCpu));
    floorUs.push_back(medianUsOf(floor, perRound, floorCpu));
  }
  const double c = median(commitUs), f = median(floorUs), n = 5.0 * perRound;
  std::printf(
      "local disk, 4-ticket commit without the flush: median %.1f us; the plain loop of its "
      "opens, locks, reads and writes: %.1f us; commit over floor %.2f times; CPU a commit "
      "%.1f us user, %.1f us system; a floor loop %.1f us user, %.1f us system\n",
      c, f, f > 0 ? c / f : 0.0, commitCpu.user / n, commitCpu.system / n, floorCpu.user / n,
      floorCpu.system / n);
  setDurableCommits(true);
  removeSite(site);
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  const int sales = brief ? 1 : (argc > 1 ? std::max(1, std::atoi(argv[1])) : 4);
  const int commits = brief ? 200 : (argc > 2 ? std::max(5, std::atoi(argv[2])) : 2000);

  localDisk(commits);

  const std::vector<int> delays = brief ? std::vector<int>{2} : std::vector<int>{2, 10};
  for (int delayMs : delays) {
    for (int k : {1, 4}) {
      std::string skipped;
      const std::optional<Run> r = runOnShare(k, delayMs, sales, skipped);
      if (!r) {
        if (skipped.empty()) return 1;
        std::printf("slow share skipped: %s\n", skipped.c_str());
        return 0;
      }
      RequestCounts perSale;
      for (std::size_t i = 0; i < r->used.n.size(); ++i)
        perSale.n[i] = (r->used.n[i] + static_cast<std::uint64_t>(r->sales) / 2) /
                       static_cast<std::uint64_t>(r->sales);
      std::printf(
          "share at %d ms, %d terminal%s: %.0f requests per sale (%s); space bar to booked "
          "sale median %.2f s, p90 %.2f s; %.2f sales/s\n",
          delayMs, k, k == 1 ? "" : "s",
          static_cast<double>(r->used.total()) / static_cast<double>(r->sales),
          perSale.byKind().c_str(), median(r->bookedMs) / 1000.0,
          percentile(r->bookedMs, 0.9) / 1000.0, static_cast<double>(r->sales) / r->seconds);
    }
  }
  return 0;
}
