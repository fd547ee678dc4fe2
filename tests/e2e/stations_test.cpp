// Several terminals on one data directory, each a real program on its own pseudo-terminal
// with its own BOX_STATION, printer and pole capture files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"
#include "support/text_count.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::PtyOptions;
using test::PtyProcess;

constexpr int kWait = 10000;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using test::count;

float single(const fs::path& p, int record) {
  const std::string b = slurp(p);
  float v = 0;
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  if (b.size() >= at + 4) std::memcpy(&v, b.data() + at, 4);
  return v;
}

int int16(const fs::path& p, int record) {
  const std::string b = slurp(p);
  std::int16_t v = 0;
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  if (b.size() >= at + 2) std::memcpy(&v, b.data() + at, 2);
  return v;
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end = text.find("\r\n", at); end != std::string::npos;
       end = text.find("\r\n", at)) {
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Every file under the site with its bytes, by path relative to the site.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out[fs::relative(e.path(), dir).string()] =
        e.is_regular_file() ? slurp(e.path()) : std::string("<dir>");
  }
  return out;
}

// The demo's categories F1-F6 and their prices, base and tax.
const char* const kCategory[6] = {"ADULT", "CHILD", "SENIOR", "MATINEE", "STUDENT", "GROUP"};
constexpr float kPrice[6] = {6.50f, 4.25f, 4.75f, 5.00f, 5.25f, 4.00f};

// One line of a schedule file: the show time and the six on-sale flags.
struct ScheduleLine {
  std::string time;
  std::array<bool, 6> onSale{};
};

std::vector<ScheduleLine> scheduleOf(const fs::path& file) {
  std::vector<ScheduleLine> out;
  for (const std::string& line : crlfLines(slurp(file))) {
    std::vector<std::string> items;
    std::string item;
    for (char ch : line + ",") {
      if (ch == ',') {
        items.push_back(item);
        item.clear();
      } else if (ch != '"') {
        item += ch;
      }
    }
    ScheduleLine s;
    s.time = items.empty() ? "" : items[0];
    for (std::size_t c = 0; c < 6 && c + 2 < items.size(); ++c)
      s.onSale[c] = !items[c + 2].empty() && (items[c + 2][0] == 'Y' || items[c + 2][0] == 'y');
    out.push_back(s);
  }
  return out;
}

// A journal line of `title`: its show time and category, as the fixed columns carry them.
std::string timeOf(const std::string& line, const std::string& title) {
  const std::string head(trimBlanks(line.substr(11, 31)));
  return head.rfind(title, 0) == 0 ? std::string(trimBlanks(head.substr(title.size()))) : "";
}
std::string categoryOf(const std::string& line) {
  return std::string(trimBlanks(line.substr(57, 11)));
}

// The journal lines that name a category the schedule does not have on sale at their show
// time, or a time the schedule does not have.
std::vector<std::string> offSaleLines(const std::string& journal,
                                      const std::vector<ScheduleLine>& schedule,
                                      const std::string& title) {
  std::vector<std::string> off;
  for (const std::string& l : crlfLines(journal)) {
    bool onSale = false;
    for (const ScheduleLine& s : schedule)
      for (std::size_t c = 0; c < 6; ++c)
        if (!s.time.empty() && s.time == timeOf(l, title) && kCategory[c] == categoryOf(l))
          onSale = s.onSale[c];
    if (!onSale) off.push_back(l);
  }
  return off;
}

// What a desk's sale screen shows: the showing the showtime row marks (black on grey), whether
// category c's key is lit (its name bright white, not dark grey), and whether it waits for the
// next customer with nothing counted.
int shownShowing(const PtyProcess& t) {
  for (int s = 1; s <= 7; ++s)
    if (t.cell(6, 9 + 10 * (s - 1)).bg == 7) return s;
  return 0;
}
bool lit(const PtyProcess& t, int c) { return t.cell(10 + c, 9).fg == 15; }
bool idle(const PtyProcess& t) {
  return t.text(22, 3, 14) == "[F7] = REFUNDS" && test::shownSaleTotal(t) == 0.0f;
}

// Types `keys` on a desk and commits what they count: the price of each key whose category the
// desk has lit; a key of a category not lit counts nothing. A sale counted only in part (keys
// typed while the last sale printed are dropped) is cancelled and typed again. Gives the total
// committed, or -1 after the time.
float sellWhatIsLit(PtyProcess& t, const std::vector<int>& keys, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    if (!t.waitUntil([&] { return idle(t); }, timeoutMs)) break;
    float total = 0.0f;
    for (int k : keys)
      if (lit(t, functionKeyNumber(k))) total += kPrice[functionKeyNumber(k) - 1];
    for (int k : keys) t.sendKey(k);
    if (t.waitUntil(
            [&] { return test::shownSaleTotal(t) == total && t.text(14, 54, 8) == "SPACEBAR"; },
            2000)) {
      t.sendKey(' ');
      return total;
    }
    if (t.text(14, 54, 8) == "SPACEBAR") t.sendKey(kKeyF7);
  }
  return -1.0f;
}

// The demo site: feature 1 "THE LONG VOYAGE HOME", showing 1 at 1:00; ADULT 6.50 on F1,
// SENIOR 4.75 on F3; every ticket number seeded 1000; an EPSON TM-T85 with the printer's
// drawer pulse and a pole on COM1; the sales day open with its journal not yet written.
// Feature 1 plays at 1:00, 3:30, 6:00, 8:30 and 10:45; MATINEE is on sale at 1:00 and 3:30
// only, GROUP at none.
class Site : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/box-stations-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_TRUE(writeDemoSite(dir_.string(), systemClock().now()));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Terminal n's own settings, as terminal 1's, and feature 1 in use.
  void addTerminal(int n) { ASSERT_TRUE(writeDemoTerminal(dir_.string(), n)); }

  PtyOptions options(const std::string& station) const {
    PtyOptions o;
    o.cwd = dir_.string();
    o.env = {{"BOX_STATION", station},
             {"LPT1", (dir_ / ("lpt" + station + ".out")).string()},
             {"COM1", (dir_ / ("com" + station + ".out")).string()}};
    return o;
  }

  std::unique_ptr<PtyProcess> terminal(const std::string& station) {
    auto p = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", options(station));
    EXPECT_TRUE(p->waitForText(25, 1, "  Terminal #" + station + " ", kWait)) << p->dump();
    return p;
  }

  std::string journal() const {
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
      if (e.path().extension() == ".JNL") return slurp(e.path());
    return {};
  }

  fs::path dir_;
};

// Terminals 1 and 2 sell feature 1 at the same time: each sale is booked once, on its own
// terminal's totals and journal column, with no ticket number issued twice.
TEST_F(Site, TwoTerminalsSellTheSameFeatureAtOnce) {
  addTerminal(2);
  auto one = terminal("1");
  auto two = terminal("2");
  ASSERT_FALSE(HasFailure());
  const fs::path data = dir_ / "data";
  constexpr int kRounds = 3;
  for (int round = 1; round <= kRounds; ++round) {
    // Keys typed while the last sale still prints are dropped: each sale is typed until the
    // screen shows it. ADULT 6.50 + SENIOR 4.75 = 11.25 at terminal 1, two ADULT at terminal 2.
    ASSERT_TRUE(test::enterSale(*one, {kKeyF1, kKeyF3}, 11.25f, kWait)) << one->dump();
    ASSERT_TRUE(test::enterSale(*two, {kKeyF1, kKeyF1}, 13.0f, kWait)) << two->dump();
    one->sendKey(' ');
    two->sendKey(' ');
    // Each sale ends with its terminal's total; the ticket numbers are written back last.
    ASSERT_TRUE(one->waitUntil(
        [&] {
          two->pump(0);
          return single(data / "STATION1.DAT", 1) == round * 11.25f &&
                 single(data / "STATION2.DAT", 1) == round * 13.0f &&
                 single(data / "TICKNUM.DAT", 10) == 1000.0f + 3 * round;
        },
        kWait))
        << one->dump() << two->dump() << journal();
  }
  ASSERT_TRUE(one->waitForText(19, 67, "$    11.25", kWait)) << one->dump();
  ASSERT_TRUE(two->waitForText(19, 67, "$    13.00", kWait)) << two->dump();

  EXPECT_EQ(single(data / "STATION1.DAT", 1), 3 * 11.25f);
  EXPECT_EQ(single(data / "STATION2.DAT", 1), 3 * 13.0f);
  EXPECT_EQ(single(data / "STATION1.DAT", 10), 11.25f);
  EXPECT_EQ(single(data / "STATION2.DAT", 10), 13.0f);

  const std::vector<std::string> lines = crlfLines(journal());
  ASSERT_EQ(lines.size(), 12u);
  std::map<char, int> byTerminal;
  std::set<std::string> numbers;  // category and ticket number
  for (const std::string& l : lines) {
    ASSERT_EQ(l.size(), 79u) << l;
    ++byTerminal[l[78]];
    EXPECT_TRUE(numbers.insert(l.substr(57, 6) + l.substr(42, 9)).second) << "issued twice: " << l;
  }
  EXPECT_EQ(byTerminal['1'], 6);
  EXPECT_EQ(byTerminal['2'], 6);
  // A sale's two lines stand together.
  for (std::size_t i = 0; i < lines.size(); i += 2) EXPECT_EQ(lines[i][78], lines[i + 1][78]) << i;
  for (int n = 1000; n <= 1008; ++n)
    EXPECT_EQ(numbers.count("ADULT *****" + std::to_string(n)), 1u) << n;
  for (int n = 1000; n <= 1002; ++n)
    EXPECT_EQ(numbers.count("SENIOR*****" + std::to_string(n)), 1u) << n;

  // Seats, attendance, journal and printed tickets reconcile.
  EXPECT_EQ(int16(data / "SEAT1.DAT", 10), 12);
  EXPECT_EQ(int16(data / "HOUR1.DAT", 11), 9);
  EXPECT_EQ(int16(data / "HOUR1.DAT", 13), 3);
  EXPECT_EQ(single(data / "TICKNUM.DAT", 10), 1009.0f);
  EXPECT_EQ(single(data / "TICKNUM.DAT", 30), 1003.0f);
  // A sale is booked before it prints: the last tickets may still be on their way.
  for (int tries = 0; tries < 300; ++tries) {
    const std::string soFar1 = slurp(dir_ / "lpt1.out"), soFar2 = slurp(dir_ / "lpt2.out");
    if (count(soFar1, "ADULT $ 6.50 - # ") == 3 && count(soFar1, "SENIOR $ 4.75 - # ") == 3 &&
        count(soFar2, "ADULT $ 6.50 - # ") == 6)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string lpt1 = slurp(dir_ / "lpt1.out"), lpt2 = slurp(dir_ / "lpt2.out");
  EXPECT_EQ(count(lpt1, "ADULT $ 6.50 - # "), 3u);
  EXPECT_EQ(count(lpt1, "SENIOR $ 4.75 - # "), 3u);
  EXPECT_EQ(count(lpt2, "ADULT $ 6.50 - # "), 6u);
  EXPECT_EQ(count(lpt2, "SENIOR"), 0u);
  EXPECT_NE(slurp(dir_ / "com2.out").find("TOTAL >  $    13.00\r\n"), std::string::npos);
  EXPECT_EQ(slurp(dir_ / "com2.out").find("11.25"), std::string::npos);
}

// Desk 2 moves feature 1 on from 3:30 to 6:00, where MATINEE is not on sale, while desk 1
// still shows 3:30 with MATINEE lit. Desk 1 begins a sale and cancels it: it then stands at
// 6:00 with 6:00's keys, so MATINEE counts nothing and the sale is booked at 6:00.
TEST_F(Site, ACancelSetsUpTheKeysOfTheShowingItReadsAgain) {
  addTerminal(2);
  const fs::path data = dir_ / "data";
  auto two = terminal("2");
  ASSERT_FALSE(HasFailure());
  two->sendKey(kKeyF10);
  ASSERT_TRUE(two->waitUntil([&] { return shownShowing(*two) == 2 && idle(*two); }, kWait))
      << two->dump();
  auto one = terminal("1");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(one->waitUntil([&] { return shownShowing(*one) == 2 && lit(*one, 4); }, kWait))
      << one->dump();

  // The screen may reach the terminal in pieces: each wait is for the whole of it.
  two->sendKey(kKeyF10);
  ASSERT_TRUE(
      two->waitUntil([&] { return shownShowing(*two) == 3 && idle(*two) && !lit(*two, 4); }, kWait))
      << two->dump();
  EXPECT_EQ(shownShowing(*one), 2) << "another desk's F10 is seen at the next reading";

  ASSERT_TRUE(test::enterSale(*one, {kKeyF1}, 6.50f, kWait)) << one->dump();
  one->sendKey(kKeyF7);
  ASSERT_TRUE(
      one->waitUntil([&] { return shownShowing(*one) == 3 && idle(*one) && !lit(*one, 4); }, kWait))
      << "MATINEE still lit at 6:00\n"
      << one->dump();
  EXPECT_EQ(one->text(14, 21, 6), "$ 5.00") << "its price is shown, dark grey";
  // MATINEE twice and ADULT: the adult alone is counted and sold.
  ASSERT_EQ(sellWhatIsLit(*one, {kKeyF4, kKeyF4, kKeyF1}, kWait), 6.50f) << one->dump();
  ASSERT_TRUE(one->waitUntil(
      [&] { return single(data / "STATION1.DAT", 1) == 6.50f && count(journal(), "\r\n") == 1; },
      kWait))
      << one->dump() << journal();

  const std::vector<std::string> lines = crlfLines(journal());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(timeOf(lines[0], "THE LONG VOYAGE HOME"), "6:00") << lines[0];
  EXPECT_EQ(categoryOf(lines[0]), "ADULT") << lines[0];
  EXPECT_TRUE(
      offSaleLines(journal(), scheduleOf(data / "TIMES1.DAT"), "THE LONG VOYAGE HOME").empty());
  EXPECT_EQ(int16(data / "SEAT1.DAT", 30), 1);
  EXPECT_EQ(int16(data / "SEAT1.DAT", 20), 0);
  EXPECT_EQ(int16(data / "HOUR1.DAT", 31), 1);
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(int16(data / "HOUR1.DAT", 10 * s + 4), 0) << s;
}

// Three desks on feature 1 through a busy spell: at random each moves the showing on, begins a
// sale and cancels it, or types all six keys and sells what they count, while the others sell.
// Each showing s has category s off sale, so keys left lit from another showing would sell it.
// Every sale is booked at the showing whose keys were lit: no journal line names a category
// that is not on sale at its time, and each desk's total, the seats and the attendance agree
// with the journal.
TEST_F(Site, BusyDesksMovingShowingsAndCancellingSellOnlyWhatIsOnSale) {
  constexpr int kDesks = 3, kRounds = 8;
  const fs::path data = dir_ / "data";
  std::ofstream(data / "TIMES1.DAT", std::ios::binary | std::ios::trunc)
      << "\"1:00\",180,\"N\",\"Y\",\"Y\",\"Y\",\"Y\",\"Y\",1\r\n"
      << "\"3:30\",180,\"Y\",\"N\",\"Y\",\"Y\",\"Y\",\"Y\",1\r\n"
      << "\"6:00\",180,\"Y\",\"Y\",\"N\",\"Y\",\"Y\",\"Y\",1\r\n"
      << "\"8:30\",180,\"Y\",\"Y\",\"Y\",\"N\",\"Y\",\"Y\",1\r\n"
      << "\"10:45\",180,\"Y\",\"Y\",\"Y\",\"Y\",\"N\",\"Y\",1\r\n"
      << "\"\",0,\"N\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n"
      << "\"\",0,\"N\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n";
  std::vector<std::unique_ptr<PtyProcess>> desks;
  for (int k = 1; k <= kDesks; ++k) {
    if (k > 1) addTerminal(k);
    desks.push_back(terminal(std::to_string(k)));
  }
  ASSERT_FALSE(HasFailure());
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };

  std::vector<float> sold(kDesks, 0.0f);
  int moves = 0, cancels = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int d = 0; d < kDesks; ++d) {
      PtyProcess& t = *desks[static_cast<std::size_t>(d)];
      ASSERT_TRUE(t.waitUntil([&] { return idle(t); }, kWait)) << t.dump();
      const int action = pick(0, 2);
      if (action == 0) {
        // F10 moves on from the showing stored, whatever this desk shows.
        const int stored = std::max(1, int16(data / "SHOWTIME.DAT", 1));
        const int next = stored == 5 ? 1 : stored + 1;
        // A key typed while the screen is built again after a sale may be dropped: F10 is
        // typed again until the stored showing moves.
        for (int tries = 0; tries < 5 && int16(data / "SHOWTIME.DAT", 1) != next; ++tries) {
          t.sendKey(kKeyF10);
          (void)t.waitUntil([&] { return int16(data / "SHOWTIME.DAT", 1) == next; }, 1000);
        }
        ASSERT_TRUE(t.waitUntil([&] { return shownShowing(t) == next && idle(t); }, kWait))
            << t.dump();
        ++moves;
        continue;
      }
      if (action == 1) {
        int c = 1;
        while (c < 6 && !lit(t, c)) ++c;
        ASSERT_TRUE(test::enterSale(t, {kKeyF1 - (c - 1)}, kPrice[c - 1], kWait)) << t.dump();
        t.sendKey(kKeyF7);
        ++cancels;
      }
      std::vector<int> keys = {kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyF5, kKeyF6};
      std::shuffle(keys.begin(), keys.end(), rng);
      const float total = sellWhatIsLit(t, keys, kWait);
      ASSERT_GT(total, 0.0f) << t.dump();
      sold[static_cast<std::size_t>(d)] += total;
    }
  }
  // The last sales are booked.
  for (int k = 1; k <= kDesks; ++k) {
    PtyProcess& t = *desks[static_cast<std::size_t>(k - 1)];
    const fs::path totals = data / ("STATION" + std::to_string(k) + ".DAT");
    EXPECT_TRUE(t.waitUntil(
        [&] { return idle(t) && single(totals, 1) == sold[static_cast<std::size_t>(k - 1)]; },
        kWait))
        << "desk " << k << " total " << single(totals, 1) << ", sold "
        << sold[static_cast<std::size_t>(k - 1)] << "\n"
        << t.dump();
  }
  std::printf("busy desks: %d moves of the showing, %d cancels, seed %u\n", moves, cancels, seed);

  const std::string title = "THE LONG VOYAGE HOME";
  const std::vector<ScheduleLine> schedule = scheduleOf(data / "TIMES1.DAT");
  for (const std::string& l : offSaleLines(journal(), schedule, title))
    ADD_FAILURE() << "sold off sale: " << l;
  std::map<std::pair<std::string, std::string>, int> byShowingAndCategory;
  std::map<std::string, int> byShowing;
  for (const std::string& l : crlfLines(journal())) {
    ++byShowingAndCategory[{timeOf(l, title), categoryOf(l)}];
    ++byShowing[timeOf(l, title)];
  }
  for (int s = 1; s <= 5; ++s) {
    const std::string& time = schedule[static_cast<std::size_t>(s - 1)].time;
    EXPECT_EQ(int16(data / "SEAT1.DAT", 10 * s), byShowing[time]) << time;
    for (int c = 1; c <= 6; ++c)
      EXPECT_EQ(int16(data / "HOUR1.DAT", 10 * s + c),
                (byShowingAndCategory[{time, kCategory[c - 1]}]))
          << time << " " << kCategory[c - 1];
  }
}

// A second copy of terminal 2 is refused while terminals 1 and 2 run; both go on selling.
TEST_F(Site, SecondCopyOfTerminalTwoIsRefused) {
  addTerminal(2);
  auto one = terminal("1");
  auto two = terminal("2");
  ASSERT_FALSE(HasFailure());
  PtyProcess again(BOX_BIN_DIR "/vendr1", options("2"));
  ASSERT_TRUE(again.waitForText(3, 17, "*** TERMINAL ALREADY RUNNING OR SHARE ERROR ***", kWait))
      << again.dump();
  again.sendKey(' ');
  EXPECT_GE(again.waitExit(kWait), 0);
  two->sendKey(kKeyF1);
  two->sendKey(' ');
  EXPECT_TRUE(two->waitForText(19, 67, "$     6.50", kWait)) << two->dump();
  EXPECT_EQ(single(dir_ / "data" / "STATION2.DAT", 1), 6.5f);
  EXPECT_EQ(slurp(dir_ / "lpt2.out").find("ADULT $ 6.50 - # 1000 ") != std::string::npos, true);
}

// The menu on PC 2 follows terminal 2 while terminal 1 sells: F1 starts terminal 2, and after
// it the board shows terminal 2's own total.
TEST_F(Site, MenuOnPcTwoStartsAndWatchesTerminalTwo) {
  addTerminal(2);
  auto one = terminal("1");
  ASSERT_FALSE(HasFailure());
  one->sendKey(kKeyF1);
  one->sendKey(kKeyF1);
  one->sendKey(' ');
  ASSERT_TRUE(one->waitForText(19, 67, "$    13.00", kWait)) << one->dump();

  PtyOptions o = options("2");
  o.env.emplace_back("PATH", "/usr/bin:/bin");
  PtyProcess menu(BOX_BIN_DIR "/korvelt", o);
  ASSERT_TRUE(menu.waitForText(20, 9, " TERMINAL #2 ", kWait)) << menu.dump();
  ASSERT_TRUE(menu.waitForText(21, 5, "    AVAILABLE    ", kWait)) << menu.dump();
  EXPECT_TRUE(menu.waitForText(22, 5, " TOTAL $    0.00 ", kWait))
      << "terminal 2 has sold nothing yet, whatever terminal 1 sold\n"
      << menu.dump();
  menu.sendKey(kKeyF1);
  ASSERT_TRUE(menu.waitForText(25, 1, "  Terminal #2 ", kWait)) << menu.dump();
  menu.sendKey(kKeyF3);
  menu.sendKey(' ');
  ASSERT_TRUE(menu.waitForText(19, 67, "$     4.75", kWait)) << menu.dump();
  menu.sendKey(kKeyF8);
  ASSERT_TRUE(menu.waitForText(20, 9, " TERMINAL #2 ", kWait)) << menu.dump();
  EXPECT_TRUE(menu.waitForText(22, 5, " TOTAL $    4.75 ", kWait)) << menu.dump();
  EXPECT_TRUE(menu.waitForText(21, 5, "    AVAILABLE    ", kWait)) << menu.dump();
  EXPECT_EQ(single(dir_ / "data" / "STATION1.DAT", 1), 13.0f);
  EXPECT_EQ(slurp(dir_ / "lpt2.out").find("SENIOR $ 4.75 - # 1000 ") != std::string::npos, true);
}

// A value that names no terminal ends each program before it touches a file.
TEST_F(Site, StationValueOutsideOneToNineIsRefused) {
  const std::map<std::string, std::string> before = tree(dir_);
  for (const char* program :
       {"vendr1", "vendrb1", "vendrp1", "retka1", "korvelt", "golive1", "prepnet", "utilcfg"}) {
    for (const char* value : {"0", "10", "x"}) {
      SCOPED_TRACE(std::string(program) + " BOX_STATION=" + value);
      PtyOptions o = options(value);
      PtyProcess p(std::string(BOX_BIN_DIR "/") + program, o);
      const int status = p.waitExit(kWait);
      p.pump(0);
      EXPECT_EQ(status, 2) << p.dump();
      std::string shown;  // the message may wrap at the screen's edge
      for (int r = 1; r <= 4; ++r) shown += p.rowText(r);
      EXPECT_NE(shown.find(std::string("BOX_STATION=") + value), std::string::npos) << shown;
      EXPECT_NE(shown.find("1 to 9"), std::string::npos) << shown;
    }
  }
  EXPECT_EQ(tree(dir_), before) << "no file made or changed";
}

// The day start refuses while terminal 2 sells, naming it; once terminal 2 has left, it
// clears terminal 2's totals with terminal 1's.
TEST_F(Site, DayStartWaitsForTerminalTwoAndClearsEveryTotal) {
  addTerminal(2);
  const fs::path data = dir_ / "data";
  {
    auto two = terminal("2");
    ASSERT_FALSE(HasFailure());
    two->sendKey(kKeyF1);
    two->sendKey(' ');
    ASSERT_TRUE(two->waitForText(19, 67, "$     6.50", kWait)) << two->dump();

    PtyProcess refused(BOX_BIN_DIR "/prepnet", options("1"));
    ASSERT_TRUE(refused.waitForText(4, 6, "Terminal 2 is logged in.", kWait)) << refused.dump();
    refused.sendKey(' ');
    EXPECT_EQ(refused.waitExit(kWait), 1);
    EXPECT_EQ(single(data / "STATION2.DAT", 1), 6.5f) << "nothing cleared";
    EXPECT_EQ(int16(data / "SEAT1.DAT", 10), 1);

    two->sendKey(kKeyF8);
    EXPECT_EQ(two->waitExit(kWait), 0) << two->dump();
  }
  PtyProcess start(BOX_BIN_DIR "/prepnet", options("1"));
  ASSERT_TRUE(start.waitUntil(
      [&] { return start.dump().find("Initialize the sales day now?") != std::string::npos; },
      kWait))
      << start.dump();
  start.sendText("Y");
  EXPECT_EQ(start.waitExit(kWait), 0) << start.dump();
  EXPECT_EQ(single(data / "STATION2.DAT", 1), 0.0f);
  EXPECT_EQ(single(data / "STATION2.DAT", 10), 0.0f);
  EXPECT_EQ(single(data / "STATION1.DAT", 1), 0.0f);
  EXPECT_EQ(int16(data / "SEAT1.DAT", 10), 0);
}

// Terminal 1 (BOX_STATION unset in effect, empty or 1) writes the files it always wrote, with
// the bytes of the layouts: its total file, its journal lines with "1" in column 79, and no
// file of any other terminal.
TEST_F(Site, TerminalOneWritesTheFilesItAlwaysWrote) {
  for (const char* station : {"", "1"}) {
    SCOPED_TRACE(std::string("BOX_STATION=") + station);
    TearDown();
    SetUp();
    const std::map<std::string, std::string> before = tree(dir_);
    {
      PtyOptions o = options(station);
      PtyProcess p(BOX_BIN_DIR "/vendr1", o);
      ASSERT_TRUE(p.waitForText(25, 1, "  Terminal #1 ", kWait)) << p.dump();
      p.sendKey(kKeyF1);
      p.sendKey(kKeyF3);
      p.sendKey(' ');
      ASSERT_TRUE(p.waitForText(19, 67, "$    11.25", kWait)) << p.dump();
      ASSERT_TRUE(p.waitUntil([&] { return count(journal(), "\r\n") == 2; }, kWait));
    }
    std::map<std::string, std::string> after = tree(dir_);

    // Records 1 (money total), 10 (last sale) and 30 (multi-sale subtotal, 0) written whole.
    std::string station1(30 * 128, '\0');
    const float sale = 11.25f;
    std::memcpy(station1.data(), &sale, 4);
    std::memcpy(station1.data() + 9 * 128, &sale, 4);
    EXPECT_EQ(after["data/STATION1.DAT"], station1);

    const std::vector<std::string> lines = crlfLines(journal());
    ASSERT_EQ(lines.size(), 2u);
    const std::string body1 =
        "   THE LONG VOYAGE HOME   1:00    *****1000      ADULT      $ 6.50    1";
    const std::string body2 =
        "   THE LONG VOYAGE HOME   1:00    *****1000      SENIOR     $ 4.75    1";
    EXPECT_EQ(lines[0].substr(8), body1);
    EXPECT_EQ(lines[1].substr(8), body2);
    EXPECT_EQ(lines[0][2], ':');

    // Only the lock file, the sale note, the journal and the captures are new; nothing names
    // another terminal.
    std::set<std::string> added;
    for (const auto& [name, bytes] : after)
      if (!before.count(name)) added.insert(name);
    for (const std::string& name : added) {
      const bool expected = name == "data/VENDR1.DAT" || name == "data/SALE1.DAT" ||
                            name.rfind("data/JOURNAL/", 0) == 0 || name == "lpt1.out" ||
                            name == "com1.out" || name == "lpt.out" || name == "com.out";
      EXPECT_TRUE(expected) << name;
    }
    for (const char* unchanged :
         {"data/LASTMOVE.DAT", "data/PRINTER1.DAT", "data/POLE1.DAT", "data/PSEC1.DAT"})
      EXPECT_EQ(after[unchanged], before.at(unchanged)) << unchanged;
  }
}

}  // namespace
}  // namespace box
