// Stations killed with SIGKILL at random moments of their sales, take-backs and refunds. After
// each kill and the next start, no journal line may be torn, no ticket number may be
// journalled twice, and the journal and every counter must agree. The same after power cuts of
// a share that holds writes until they are flushed, where no commit that came back may be lost.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "datafiles/counters.h"
#include "datafiles/journal.h"
#include "datafiles/refundtally.h"
#include "datafiles/salerecord.h"
#include "datafiles/termlock.h"
#include "platform/file.h"
#include "stress_site.h"
#include "support/slowshare.h"

namespace box::stress {
namespace {

namespace fs = std::filesystem;

// What the journal says was sold, and whether the counters say the same: no ticket number
// twice, every journalled ticket less every ticket taken back counted in seats, attendance,
// the refund tally and its station's total, and each ticket-number record just past the
// numbers the journal holds (numbers taken back are never given out again). The files are read
// in `data`: the site's own folder, or the same seen through a share.
std::vector<std::string> disagreements(const Site& site, const fs::path& data,
                                       const std::vector<JournalLine>& lines) {
  std::vector<std::string> out;
  std::map<std::pair<int, int>, std::set<long>> numbers;  // (feature, category)
  std::map<std::tuple<int, int, int>, int> sold;          // (feature, showing, category)
  std::map<int, double> money;                            // station
  std::map<std::pair<int, int>, int> refunded;            // (feature, category)
  for (const JournalLine& l : lines) {
    if (l.refund) {
      sold[{l.feature, l.showing, l.category}] -= l.qty;
      money[l.station] -= l.qty * categoryPrice(l.category);
      refunded[{l.feature, l.category}] += l.qty;
      continue;
    }
    if (!numbers[{l.feature, l.category}].insert(l.number).second)
      out.push_back("ticket number " + std::to_string(l.number) + " of feature " +
                    std::to_string(l.feature) + " journalled twice");
    ++sold[{l.feature, l.showing, l.category}];
    money[l.station] += categoryPrice(l.category);
  }
  const std::string ticknum = slurp(data / "ticknum.dat");
  const std::string tally = slurp(data / "refund.dat");
  for (int f = 1; f <= kFeatures; ++f) {
    const std::string seats = slurp(data / ("SEAT" + std::to_string(f) + ".DAT"));
    const std::string hours = slurp(data / ("HOUR" + std::to_string(f) + ".DAT"));
    for (int s = 1; s <= kShowings; ++s) {
      int all = 0;
      for (int c = 1; c <= kCategories; ++c) {
        const int n = sold[{f, s, c}];
        all += n;
        if (recordInt16(hours, attendanceRecord(s, c)) != n)
          out.push_back("attendance of feature " + std::to_string(f) + " showing " +
                        std::to_string(s) + " category " + std::to_string(c) + " is " +
                        std::to_string(recordInt16(hours, attendanceRecord(s, c))) +
                        ", the journal has " + std::to_string(n));
      }
      if (recordInt16(seats, seatsRecord(s)) != all)
        out.push_back("seats of feature " + std::to_string(f) + " showing " + std::to_string(s) +
                      " are " + std::to_string(recordInt16(seats, seatsRecord(s))) +
                      ", the journal has " + std::to_string(all));
    }
    for (int c = 1; c <= kCategories; ++c) {
      const int back = recordInt16(tally, refundTallyRecord(f, c));
      if (back != refunded[{f, c}])
        out.push_back("refund tally of feature " + std::to_string(f) + " category " +
                      std::to_string(c) + " is " + std::to_string(back) + ", the journal has " +
                      std::to_string(refunded[{f, c}]));
      const auto& issued = numbers[{f, c}];
      const float next = seedTicketNumber(f, c) + static_cast<float>(issued.size());
      const float stored = recordSingle(ticknum, ticketNumberRecord(f, c));
      if (stored != next || (!issued.empty() && *issued.rbegin() + 1 != static_cast<long>(next)))
        out.push_back("ticket numbers of feature " + std::to_string(f) + " category " +
                      std::to_string(c) + " stand at " + std::to_string(stored) + " for " +
                      std::to_string(issued.size()) + " journalled tickets");
    }
  }
  for (int k = 1; k <= site.stations(); ++k) {
    const float total = recordSingle(slurp(data / ("station" + std::to_string(k) + ".dat")), 1);
    if (std::abs(total - money[k]) > 0.01)
      out.push_back("station " + std::to_string(k) + " total is " + std::to_string(total) +
                    ", the journal has " + std::to_string(money[k]));
  }
  return out;
}

// The same, in the site's own folder.
std::vector<std::string> disagreements(const Site& site, const std::vector<JournalLine>& lines) {
  return disagreements(site, site.root() / "data", lines);
}

// Whether the journal holds every commit that came back to its station: each station's lines,
// in order, are its logged commits in their order, every one that came back and of each one
// cut off either nothing or the whole of it. A sale may be followed by the take-back of its
// tickets not printed, logged or not (the station may have been killed before it logged it).
// A sale that came back has printed its tickets.
std::vector<std::string> unjournalled(const Site& site, const std::vector<JournalLine>& lines) {
  std::vector<std::string> out;
  const auto same = [](const JournalLine& a, const JournalLine& b) {
    return a.refund == b.refund && a.feature == b.feature && a.showing == b.showing &&
           a.category == b.category && a.qty == b.qty;
  };
  for (int k = 1; k <= site.stations(); ++k) {
    std::vector<JournalLine> mine;
    for (const JournalLine& l : lines)
      if (l.station == k) mine.push_back(l);
    const std::vector<Op> ops = readLog(site.logPath(k));
    std::set<std::size_t> at = {0};  // where in its lines the commits so far may have ended
    for (std::size_t i = 0; i < ops.size() && !at.empty(); ++i) {
      const Op& op = ops[i];
      const std::vector<JournalLine> want = linesOf(op);
      std::set<std::size_t> next;
      for (const std::size_t p : at) {
        if (!op.done) next.insert(p);
        if (p + want.size() > mine.size() ||
            !std::equal(want.begin(), want.end(), mine.begin() + static_cast<std::ptrdiff_t>(p),
                        same))
          continue;
        std::size_t q = p + want.size();
        next.insert(q);
        while (!op.refund && q < mine.size() && mine[q].refund && mine[q].feature == op.feature &&
               mine[q].showing == op.showing &&
               mine[q].qty <= op.qty[static_cast<std::size_t>(mine[q].category - 1)])
          next.insert(++q);
      }
      if (next.empty())
        out.push_back("station " + std::to_string(k) + ": its " + (op.refund ? "refund" : "sale") +
                      " of feature " + std::to_string(op.feature) + " showing " +
                      std::to_string(op.showing) + " (commit " + std::to_string(i + 1) +
                      " of its log) came back but is not in the journal");
      at = std::move(next);
    }
    if (!at.empty() && at.count(mine.size()) == 0)
      out.push_back("station " + std::to_string(k) + ": journal lines no commit of it made");
  }
  return out;
}

// How the stations' next starts settled what they were cut off in.
struct Settled {
  int finished = 0, dropped = 0, takenBack = 0;
};

// Each station starts again, in any order, and settles what it was cut off in.
void startAgainInAnyOrder(int stations, std::mt19937& rng, Settled& settled) {
  std::vector<int> order;
  for (int k = 1; k <= stations; ++k) order.push_back(k);
  std::shuffle(order.begin(), order.end(), rng);
  for (int k : order) {
    setenv("BOX_STATION", std::to_string(k).c_str(), 1);
    Result<TerminalLock> lock = TerminalLock::acquire();
    ASSERT_TRUE(lock.isOk()) << "station " << k << " cannot start again";
    Result<RecoveredSale> r = recoverSale();
    ASSERT_TRUE(r.isOk()) << "station " << k << ": " << describe(r.code());
    EXPECT_NE(r->what, SaleRecovery::Refused) << "station " << k << ": " << r->reason;
    if (r->what == SaleRecovery::Finished) ++settled.finished;
    if (r->what == SaleRecovery::NotBooked) ++settled.dropped;
    if (r->what == SaleRecovery::TakenBack) ++settled.takenBack;
    EXPECT_TRUE(lock->release().isOk());
  }
  unsetenv("BOX_STATION");
}

class Crash : public ::testing::Test {
 protected:
  void SetUp() override { old_ = fs::current_path(); }
  void TearDown() override {
    unsetenv("BOX_STATION");
    fs::current_path(old_);
  }
  fs::path old_;
};

// Stations killed with SIGKILL at random moments of their sales, take-backs of tickets a
// failing printer did not print and refunds: one of them first while the others go on
// booking over what it left, then the rest; then all started again, in any order, as a
// terminal starts: each settles what it was cut off in, or finds it finished already by a
// station that booked the feature after it.
TEST_F(Crash, KilledSalesNeverReuseANumberAndLeaveJournalAndCountersInAgreement) {
  constexpr int kStations = 2;
  constexpr int kKills = 30;
  Site site(kStations);
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  Settled settled;
  int cutOffUnderOthers = 0;
  const auto pause = [&rng](int fromUs, int toUs) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(fromUs, toUs)(rng)));
  };
  const auto killed = [](pid_t p) {
    kill(p, SIGKILL);
    int status = 0;
    return waitpid(p, &status, 0) == p && WIFSIGNALED(status);
  };

  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round + 1));
    std::vector<pid_t> pids;
    for (int k = 1; k <= kStations; ++k) pids.push_back(site.startStation(k, 0, rng(), true, true));
    pause(2000, 60000);
    const int first = std::uniform_int_distribution<int>(1, kStations)(rng);
    ASSERT_TRUE(killed(pids[static_cast<std::size_t>(first - 1)])) << "station " << first;
    const std::string phase =
        slurp(site.shared("SALE" + std::to_string(first) + ".DAT")).substr(0, 1);
    if (phase == "P" || phase == "W" || phase == "S") ++cutOffUnderOthers;
    pause(2000, 30000);
    for (int k = 1; k <= kStations; ++k) {
      if (k == first) continue;
      ASSERT_TRUE(killed(pids[static_cast<std::size_t>(k - 1)])) << "station " << k;
    }

    // No lock of a dead station is left on any shared file.
    fs::current_path(site.root());
    for (const char* name :
         {"data\\ticknum.dat", "data\\DAY0305.JNL", "data\\SEAT1.DAT", "data\\HOUR1.DAT",
          "data\\SEAT2.DAT", "data\\HOUR2.DAT", "data\\refund.dat"}) {
      Result<bool> held = lockConflict(name);
      ASSERT_TRUE(held.isOk()) << name;
      EXPECT_FALSE(*held) << name << " still locked";
    }
    ASSERT_NO_FATAL_FAILURE(startAgainInAnyOrder(kStations, rng, settled));

    Findings f;
    const std::vector<JournalLine> lines = parseJournal(slurp(site.shared("DAY0305.JNL")), f);
    EXPECT_TRUE(f.ok()) << f.report();
    for (const std::string& d : disagreements(site, lines)) ADD_FAILURE() << d;
    if (HasFailure()) break;
  }
  std::printf(
      "crash: %d kills of %d stations; cut off while the others went on %d; cut-off bookings "
      "finished at the next start %d, dropped %d; take-backs booked or finished %d\n",
      kKills, kStations, cutOffUnderOthers, settled.finished, settled.dropped, settled.takenBack);
}

// BOX_POWER_CUTS sets how many times the share loses power (tools/stress.sh); the default is
// a short run.
int powerCuts() {
  const char* s = std::getenv("BOX_POWER_CUTS");
  const int v = s ? std::atoi(s) : 0;
  return v > 0 ? v : 12;
}

// Stations selling, refunding and taking back tickets a failing printer did not print, on a
// share whose server holds every write until its file is flushed, as a file server's cache
// does; at a random moment all are killed with SIGKILL and the server loses power, keeping or
// losing each write not flushed yet. Then each station
// starts again through the share and settles what it was cut off in. What the flushes of a
// commit put on the disk must be enough: no ticket number twice, the journal and every counter
// in agreement, and every commit that came back to its station (its tickets printed) in the
// journal.
TEST_F(Crash, PowerCutsOnAShareLoseNoCommitThatCameBack) {
  constexpr int kStations = 2;
  const int cuts = powerCuts();
  Site site(kStations);
  test::SlowShare share(BOX_BIN_DIR "/slowshare", site.root(), std::chrono::microseconds(0));
  if (!share.mounted()) GTEST_SKIP() << "slow share not mounted: " << share.whyNot();
  share.holdWrites();
  site.workIn(share.mountPoint());
  const fs::path data = share.mountPoint() / "data";
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  Settled settled;

  for (int round = 0; round < cuts; ++round) {
    SCOPED_TRACE("power cut " + std::to_string(round + 1));
    std::vector<pid_t> pids;
    for (int k = 1; k <= kStations; ++k) pids.push_back(site.startStation(k, 0, rng(), true, true));
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(5000, 120000)(rng)));
    for (const pid_t p : pids) kill(p, SIGKILL);
    // A killed station's request already with the server is answered before it ends: once
    // all have ended, nothing of theirs comes after the cut.
    for (const pid_t p : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(p, &status, 0), p);
      ASSERT_TRUE(WIFSIGNALED(status)) << "a station ended by itself, status " << status;
    }
    // The releases of their files, which drop their locks, reach the share after them.
    EXPECT_TRUE(share.waitQuiet(20, 5000));
    ASSERT_TRUE(share.losePower(rng())) << "the share did not answer";

    fs::current_path(share.mountPoint());
    ASSERT_NO_FATAL_FAILURE(startAgainInAnyOrder(kStations, rng, settled));
    fs::current_path(site.root());

    // As the stations see it through the share; what of it is not flushed yet meets the
    // next cut.
    Findings f;
    const std::vector<JournalLine> lines = parseJournal(slurp(data / "DAY0305.JNL"), f);
    EXPECT_TRUE(f.ok()) << f.report();
    for (const std::string& d : disagreements(site, data, lines)) ADD_FAILURE() << d;
    for (const std::string& d : unjournalled(site, lines)) ADD_FAILURE() << d;
    if (HasFailure()) break;
  }
  Findings f;
  const long lines = static_cast<long>(parseJournal(slurp(data / "DAY0305.JNL"), f).size());
  std::printf(
      "power cuts: %d of %d stations on a share holding writes until flushed; %ld journal "
      "lines; cut-off bookings finished at the next start %d, dropped %d, taken back %d\n",
      cuts, kStations, lines, settled.finished, settled.dropped, settled.takenBack);
  EXPECT_GT(lines, 0);
}

// The check finds a commit that came back and is not in the journal, and lets one cut off be
// there or not.
TEST(PowerCutChecks, FindACommitThatCameBackMissingFromTheJournal) {
  Site site(1);
  std::ofstream(site.logPath(1)) << "B S 1 1 2 0 0 0 0 0\nD\nB S 2 3 0 1 0 0 0 0\n";
  JournalLine sold;
  sold.station = 1;
  sold.feature = 1;
  sold.showing = 1;
  sold.category = 1;
  JournalLine cut = sold;
  cut.feature = 2;
  cut.showing = 3;
  cut.category = 2;
  EXPECT_TRUE(unjournalled(site, {sold, sold}).empty());
  EXPECT_TRUE(unjournalled(site, {sold, sold, cut}).empty());
  EXPECT_EQ(unjournalled(site, {sold}).size(), 1u) << "one ticket of the two";
  EXPECT_EQ(unjournalled(site, {cut}).size(), 1u) << "the sale that came back";
  EXPECT_EQ(unjournalled(site, {sold, sold, cut, cut}).size(), 1u) << "a line no commit made";
}

}  // namespace
}  // namespace box::stress
