// Stations killed with SIGKILL at random moments of their commits. After each kill the next
// start must work at once, every file must still read, no journal line may be torn, nothing a
// station reported done may be missing, and what the cut-short commit left must be a state a
// commit can stop in: each record either before or after that commit's change of it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "datafiles/counters.h"
#include "datafiles/journal.h"
#include "datafiles/refundtally.h"
#include "datafiles/termlock.h"
#include "platform/file.h"
#include "stress_site.h"

namespace box::stress {
namespace {

namespace fs = std::filesystem;

// Every counter of the site, keyed by file and record.
using Counters = std::map<std::tuple<std::string, int>, float>;

Counters readCounters(const Site& site) {
  Counters c;
  const std::string numbers = slurp(site.shared("ticknum.dat"));
  const std::string tally = slurp(site.shared("refund.dat"));
  for (int f = 1; f <= kFeatures; ++f) {
    const std::string seat = "SEAT" + std::to_string(f) + ".DAT";
    const std::string hour = "HOUR" + std::to_string(f) + ".DAT";
    const std::string seats = slurp(site.shared(seat));
    const std::string hours = slurp(site.shared(hour));
    for (int s = 1; s <= kShowings; ++s) {
      c[{seat, seatsRecord(s)}] = recordInt16(seats, seatsRecord(s));
      for (int k = 1; k <= kCategories; ++k)
        c[{hour, attendanceRecord(s, k)}] = recordInt16(hours, attendanceRecord(s, k));
    }
    for (int k = 1; k <= kCategories; ++k) {
      c[{"ticknum.dat", ticketNumberRecord(f, k)}] = recordSingle(numbers, ticketNumberRecord(f, k));
      c[{"refund.dat", refundTallyRecord(f, k)}] = recordInt16(tally, refundTallyRecord(f, k));
    }
  }
  for (int st = 1; st <= site.stations(); ++st)
    c[{"station" + std::to_string(st), 1}] =
        recordSingle(slurp(site.stationDir(st) / "data" / "station1.dat"), 1);
  return c;
}

// What one finished commit of `station` does to the counters.
void apply(Counters& c, int station, const Op& op) {
  const std::string seat = "SEAT" + std::to_string(op.feature) + ".DAT";
  const std::string hour = "HOUR" + std::to_string(op.feature) + ".DAT";
  const float sign = op.refund ? -1.0f : 1.0f;
  for (int k = 1; k <= kCategories; ++k) {
    const float q = static_cast<float>(op.qty[k - 1]);
    if (q == 0) continue;
    c[{seat, seatsRecord(op.showing)}] += sign * q;
    c[{hour, attendanceRecord(op.showing, k)}] += sign * q;
    if (op.refund) c[{"refund.dat", refundTallyRecord(op.feature, k)}] += q;
    else c[{"ticknum.dat", ticketNumberRecord(op.feature, k)}] += q;
  }
  float& total = c[{"station" + std::to_string(station), 1}];
  total = op.refund ? total - op.amount() : total + op.amount();
}

class Crash : public ::testing::Test {
 protected:
  void SetUp() override { old_ = fs::current_path(); }
  void TearDown() override { fs::current_path(old_); }
  fs::path old_;
};

TEST_F(Crash, KilledCommitsLeaveNoLockNoTornLineAndLoseNothingReported) {
  constexpr int kStations = 2;
  constexpr int kKills = 30;
  Site site(kStations);
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  long done = 0, cut = 0;

  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round + 1));
    const Counters before = readCounters(site);
    const std::size_t journalBefore = slurp(site.shared("DAY0305.JNL")).size();
    std::vector<std::size_t> logBefore;
    for (int k = 1; k <= kStations; ++k) logBefore.push_back(readLog(site.logPath(k)).size());

    std::vector<pid_t> pids;
    for (int k = 1; k <= kStations; ++k) pids.push_back(site.startStation(k, 0, rng()));
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<int>(2000, 60000)(rng)));
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) {
      int status = 0;
      ASSERT_EQ(waitpid(p, &status, 0), p);
      ASSERT_TRUE(WIFSIGNALED(status)) << "a station ended by itself: status " << status;
    }

    // The next start works at once: no lock of a dead station is left on any file.
    fs::current_path(site.root());
    for (const char* name : {"data\\ticknum.dat", "data\\DAY0305.JNL", "data\\SEAT1.DAT",
                             "data\\HOUR1.DAT", "data\\SEAT2.DAT", "data\\HOUR2.DAT",
                             "data\\SEAT3.DAT", "data\\HOUR3.DAT", "data\\refund.dat"}) {
      Result<bool> held = lockConflict(name);
      ASSERT_TRUE(held.isOk()) << name;
      EXPECT_FALSE(*held) << name << " still locked";
    }
    for (int k = 1; k <= kStations; ++k) {
      fs::current_path(site.stationDir(k));
      Result<TerminalLock> lock = TerminalLock::acquire();
      ASSERT_TRUE(lock.isOk()) << "station " << k << " cannot start again";
      EXPECT_TRUE(lock->release().isOk());
    }
    fs::current_path(site.root());

    // Every file still reads.
    for (int f = 1; f <= kFeatures; ++f) {
      SeatCounts seats{};
      EXPECT_TRUE(readSeats(f, seats).isOk());
      CategoryCounts tally{};
      EXPECT_TRUE(readRefundTally(f, tally).isOk());
    }
    TerminalTotals totals;
    EXPECT_TRUE(readTerminalTotals(totals).isOk());
    JournalPointer pointer;
    EXPECT_TRUE(readJournalPointer(pointer).isOk());

    // What each station reported done, and the commit it was in when it died.
    Counters expected = before;
    std::vector<std::vector<Op>> doneOps(kStations + 1);
    std::vector<Op> inFlight;
    std::vector<int> inFlightStation;
    for (int k = 1; k <= kStations; ++k) {
      std::vector<Op> ops = readLog(site.logPath(k));
      for (std::size_t i = logBefore[static_cast<std::size_t>(k - 1)]; i < ops.size(); ++i) {
        if (ops[i].done) {
          apply(expected, k, ops[i]);
          doneOps[static_cast<std::size_t>(k)].push_back(ops[i]);
          ++done;
        } else {
          inFlight.push_back(ops[i]);
          inFlightStation.push_back(k);
          ++cut;
        }
      }
    }
    // Each record is as the finished commits left it, or also changed by a cut-short one.
    const Counters after = readCounters(site);
    for (const auto& [key, value] : after) {
      bool allowed = false;
      for (unsigned mask = 0; mask < (1u << inFlight.size()) && !allowed; ++mask) {
        Counters c = expected;
        for (std::size_t i = 0; i < inFlight.size(); ++i)
          if (mask & (1u << i)) apply(c, inFlightStation[i], inFlight[i]);
        allowed = c[key] == value;
      }
      EXPECT_TRUE(allowed) << std::get<0>(key) << " record " << std::get<1>(key) << " is "
                           << value << ", finished commits make it " << expected[key];
    }

    // The journal: whole lines only; each finished commit's lines in one group; a cut-short
    // commit may have written the first of its lines.
    Findings f;
    const std::string journal = slurp(site.shared("DAY0305.JNL"));
    ASSERT_GE(journal.size(), journalBefore);
    const std::vector<JournalLine> lines = parseJournal(journal.substr(journalBefore), f);
    EXPECT_TRUE(f.ok()) << f.report();
    std::vector<std::vector<JournalLine>> due(kStations + 1);
    std::vector<std::size_t> next(kStations + 1, 0);
    int open = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const JournalLine& l = lines[i];
      ASSERT_TRUE(l.station >= 1 && l.station <= kStations);
      EXPECT_TRUE(open == 0 || open == l.station) << "lines of two commits interleaved";
      auto& d = due[static_cast<std::size_t>(l.station)];
      if (d.empty()) {
        auto& ops = doneOps[static_cast<std::size_t>(l.station)];
        std::size_t& n = next[static_cast<std::size_t>(l.station)];
        if (n < ops.size()) {
          d = linesOf(ops[n++]);
        } else {
          const auto it = std::find(inFlightStation.begin(), inFlightStation.end(), l.station);
          ASSERT_NE(it, inFlightStation.end()) << "a journal line no commit wrote";
          d = linesOf(inFlight[static_cast<std::size_t>(it - inFlightStation.begin())]);
          n = ops.size() + 1;
        }
        std::reverse(d.begin(), d.end());
      }
      ASSERT_FALSE(d.empty()) << "more lines than the commit writes";
      const JournalLine e = d.back();
      d.pop_back();
      EXPECT_TRUE(e.refund == l.refund && e.feature == l.feature && e.showing == l.showing &&
                  e.category == l.category && e.qty == l.qty)
          << "journal line " << i + 1 << " of this round is not its commit's";
      open = d.empty() ? 0 : l.station;
    }
    for (int k = 1; k <= kStations; ++k) {
      const std::size_t n = next[static_cast<std::size_t>(k)];
      const std::size_t finished = doneOps[static_cast<std::size_t>(k)].size();
      EXPECT_TRUE(n >= finished && (n == finished || n == finished + 1))
          << "station " << k << ": a finished commit is missing from the journal";
      if (n <= finished) {
        EXPECT_TRUE(due[static_cast<std::size_t>(k)].empty())
            << "station " << k << ": a finished commit lost journal lines";
      }
    }
    if (HasFailure()) break;
  }
  std::printf("crash: %d kills of %d stations, %ld commits finished, %ld cut short\n", kKills,
              kStations, done, cut);
  EXPECT_GT(done, 0);
}

}  // namespace
}  // namespace box::stress
