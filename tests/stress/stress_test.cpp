// Several stations selling and refunding on one data directory at once.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "stress_site.h"

namespace box::stress {
namespace {

// BOX_STRESS_SECONDS sets the length of the run (tools/stress.sh); the default run is short.
double stressSeconds() {
  const char* s = std::getenv("BOX_STRESS_SECONDS");
  const double v = s ? std::atof(s) : 0.0;
  return v > 0 ? v : 6.0;
}

// Some sales meet a printer that fails half way, and take back the tickets it did not print.
TEST(Stress, StationsSellingAndRefundingKeepEveryCounterInStep) {
  constexpr int kStations = 4;
  Site site(kStations);
  const double seconds = stressSeconds();
  const unsigned seed = std::random_device{}();
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (int k = 1; k <= kStations; ++k)
    pids.push_back(site.startStation(k, seconds, seed + k, true, true));
  for (std::size_t i = 0; i < pids.size(); ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "station " << i + 1 << " ended badly (status " << status << "), seed " << seed;
  }
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Findings f = checkSite(site);
  std::printf(
      "stress: %d stations, %ld sales (%ld tickets), %ld refunds, %ld take-backs of tickets "
      "not printed, %ld journal lines, %.1f s, seed %u\n",
      kStations, f.sales, f.tickets, f.refunds, f.takeBacks, f.journalLines, took, seed);
  EXPECT_GT(f.sales, 0);
  EXPECT_GT(f.refunds, 0);
  EXPECT_GT(f.takeBacks, 0);
  EXPECT_TRUE(f.ok()) << f.report();
}

// The checks find what they are there to find: each damage below, done to the files of a good
// run, is reported.
TEST(StressChecks, FindDamageDoneToAGoodRun) {
  struct Damage {
    const char* what;
    void (*apply)(const Site&);
  };
  static const Damage kDamage[] = {
      {"torn last line",
       [](const Site& s) {
         std::string j = slurp(s.shared("DAY0305.JNL"));
         j.resize(j.size() - 30);
         std::ofstream(s.shared("DAY0305.JNL"), std::ios::binary | std::ios::trunc) << j;
       }},
      {"two lines swapped",
       [](const Site& s) {
         std::string j = slurp(s.shared("DAY0305.JNL"));
         std::rotate(j.begin(), j.begin() + 81, j.begin() + 162);
         std::ofstream(s.shared("DAY0305.JNL"), std::ios::binary | std::ios::trunc) << j;
       }},
      {"a seat count off by one",
       [](const Site& s) {
         std::fstream f(s.shared("SEAT1.DAT"), std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(9 * 128);
         const std::int16_t v =
             static_cast<std::int16_t>(recordInt16(slurp(s.shared("SEAT1.DAT")), 10) + 1);
         f.write(reinterpret_cast<const char*>(&v), 2);
       }},
      {"a money total off",
       [](const Site& s) {
         std::fstream f(s.totalsFile(1), std::ios::binary | std::ios::in | std::ios::out);
         const float v = 0.25f;
         f.write(reinterpret_cast<const char*>(&v), 4);
       }},
  };
  for (const Damage& d : kDamage) {
    Site site(1);
    const pid_t pid = site.startStation(1, 0.3, 7);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(checkSite(site).ok()) << checkSite(site).report();
    d.apply(site);
    EXPECT_FALSE(checkSite(site).ok()) << d.what;
  }
}

}  // namespace
}  // namespace box::stress
