// Two and four terminals selling at once on one data directory, each printing on a slow printer of
// its own, and a DOS station that holds a feature's ticket numbers while our terminal waits.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
#include "support/lock_watch.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"
#include "support/slow_printer.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::PtyOptions;
using test::PtyProcess;
using test::SlowPrinter;

constexpr int kWait = 30000;
// About a dozen of the demo's tickets a second: four sales fill a printer's FIFO, so a
// terminal waits on its printer in the middle of a sale.
constexpr std::size_t kPrinterPace = 4000;
constexpr int kSalesPerDesk = 4;
constexpr float kSaleAmount = 4 * 6.50f;  // four ADULT tickets

// The first 20 characters of each demo feature's title, as the journal lines carry them.
const std::map<int, std::string> kTitles = {
    {1, "THE LONG VOYAGE HOME"}, {2, "DUST, DAWN AND DAYBR"}, {3, "MIDNIGHT AT THE LIGH"}};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
T recordValue(const fs::path& p, int record) {
  const std::string b = slurp(p);
  T v{};
  const std::size_t at = static_cast<std::size_t>(record - 1) * 128;
  if (b.size() >= at + sizeof v) std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// The journal's ticket lines, 79 columns each. A line whose title and show time reach past
// column 42 goes on at column 43 of the next physical line; here the two are one line, of
// the first's 42 columns and the second's rest.
std::vector<std::string> journalLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end = text.find("\r\n", at); end != std::string::npos;
       end = text.find("\r\n", at)) {
    std::string line = text.substr(at, end - at);
    if (!out.empty() && line.find_first_not_of(' ') == 42) {
      out.back().resize(42, ' ');
      out.back() += line.substr(42);
    } else {
      out.push_back(std::move(line));
    }
    at = end + 2;
  }
  return out;
}

// The numbers of the ADULT tickets in a printer's bytes, in printing order.
std::vector<int> printedAdultNumbers(const std::string& bytes) {
  static const std::string kMark = "ADULT $ 6.50 - # ";
  std::vector<int> out;
  for (std::size_t at = bytes.find(kMark); at != std::string::npos; at = bytes.find(kMark, at + 1))
    out.push_back(std::atoi(bytes.c_str() + at + kMark.size()));
  return out;
}

// One cash desk: a terminal on its own pseudo-terminal with its own slow printer.
struct Desk {
  int station = 0;
  int feature = 0;
  std::unique_ptr<SlowPrinter> printer;
  std::unique_ptr<PtyProcess> terminal;

  fs::path totals(const fs::path& data) const {
    return data / ("STATION" + std::to_string(station) + ".DAT");
  }
};

// The demo site: features 1-3 on sale with ADULT 6.50 on F1, showing 1 in use, every ticket
// number seeded 1000, the sales day open.
class SlowPrinterSite : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/box-slowdesks-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    data_ = dir_ / "data";
    ASSERT_TRUE(writeDemoSite(dir_.string(), systemClock().now()));
  }
  void TearDown() override {
    desks_.clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Terminal `station` with its own settings, starting on `feature`, up on its sale screen.
  Desk& addDesk(int station, int feature) {
    if (station > 1) {
      EXPECT_TRUE(writeDemoTerminal(dir_.string(), station));
    }
    {
      const fs::path last = data_ / (station == 1 ? std::string("LASTMOVE.DAT")
                                                  : "LASTMOV" + std::to_string(station) + ".DAT");
      std::fstream f(last, std::ios::in | std::ios::out | std::ios::binary);
      const std::int16_t n = static_cast<std::int16_t>(feature);
      f.write(reinterpret_cast<const char*>(&n), sizeof n);
      EXPECT_TRUE(f.good()) << last;
    }
    Desk& d = desks_.emplace_back();
    d.station = station;
    d.feature = feature;
    const std::string n = std::to_string(station);
    d.printer = std::make_unique<SlowPrinter>(dir_ / ("lpt" + n), kPrinterPace);
    EXPECT_TRUE(d.printer->made());
    PtyOptions o;
    o.cwd = dir_.string();
    o.env = {{"BOX_STATION", n},
             {"LPT1", d.printer->path().string()},
             {"COM1", (dir_ / ("com" + n + ".out")).string()}};
    d.terminal = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", o);
    EXPECT_TRUE(d.terminal->waitForText(25, 1, "  Terminal #" + n + " ", kWait))
        << d.terminal->dump();
    return d;
  }

  // Sells four ADULT tickets, `sales` times, waiting each time for the sale to be booked on
  // the desk's totals (the next sale's keys are typed until the sale screen takes them); empty
  // when all went well.
  std::string sell(Desk& d, int sales) const {
    PtyProcess& t = *d.terminal;
    for (int i = 1; i <= sales; ++i) {
      if (!test::enterSale(t, {kKeyF1, kKeyF1, kKeyF1, kKeyF1}, kSaleAmount, kWait))
        return "no sale prompt at sale " + std::to_string(i) + "\n" + t.dump();
      t.sendKey(' ');
      const bool booked = t.waitUntil(
          [&] { return recordValue<float>(d.totals(data_), 1) == i * kSaleAmount; }, kWait);
      if (!booked) return "sale " + std::to_string(i) + " not booked\n" + t.dump();
    }
    return {};
  }

  // Every desk sells at the same time, each from a thread of its own.
  void sellAtOnce(int sales) {
    std::vector<std::string> failures(desks_.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < desks_.size(); ++i)
      threads.emplace_back([&, i] { failures[i] = sell(desks_[i], sales); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < desks_.size(); ++i)
      EXPECT_EQ(failures[i], "") << "terminal " << desks_[i].station;
  }

  std::string journal() const {
    for (const auto& e : fs::recursive_directory_iterator(data_))
      if (e.path().extension() == ".JNL") return slurp(e.path());
    return {};
  }

  fs::path dir_, data_;
  std::deque<Desk> desks_;  // stays put as desks are added
};

struct Spread {
  const char* name;
  std::vector<int> features;  // of terminals 1, 2, 3 ...
  friend void PrintTo(const Spread& s, std::ostream* os) { *os << s.name; }
};

class DesksAtOnce : public SlowPrinterSite, public ::testing::WithParamInterface<Spread> {};

// Every count reconciles: per feature, seats = attendance = journal lines = printed tickets,
// each number issued once and the run of numbers unbroken; per terminal, its total = its
// journal lines = its printed tickets; the four lines of a sale stand together.
TEST_P(DesksAtOnce, EveryCountReconciles) {
  const std::vector<int>& features = GetParam().features;
  for (std::size_t i = 0; i < features.size(); ++i) addDesk(static_cast<int>(i) + 1, features[i]);
  ASSERT_FALSE(HasFailure());
  sellAtOnce(kSalesPerDesk);
  ASSERT_FALSE(HasFailure()) << journal();

  // Each printer shows every ticket of its desk's sales once the last one has gone out.
  for (Desk& d : desks_)
    EXPECT_TRUE(d.printer->waitFor(
        [](const std::string& b) { return printedAdultNumbers(b).size() >= 4 * kSalesPerDesk; },
        kWait))
        << "terminal " << d.station;

  const std::vector<std::string> lines = journalLines(journal());
  ASSERT_EQ(lines.size(), features.size() * 4 * kSalesPerDesk) << journal();
  std::map<int, std::multiset<int>> journalled;  // feature -> ticket numbers
  std::map<int, int> linesOf;                    // terminal -> its journal lines
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    ASSERT_EQ(l.size(), 79u) << l;
    EXPECT_EQ(l.substr(57, 6), "ADULT ") << l;
    int feature = 0;
    for (const auto& [f, title] : kTitles)
      if (l.substr(11, 20) == title) feature = f;
    ASSERT_NE(feature, 0) << l;
    const int number = std::atoi(l.substr(47, 4).c_str());
    journalled[feature].insert(number);
    ++linesOf[l[78] - '0'];
    if (i % 4 != 0) {
      const std::string& first = lines[i - i % 4];
      EXPECT_EQ(l[78], first[78]) << "a sale's lines apart at line " << i;
      EXPECT_EQ(l.substr(11, 20), first.substr(11, 20)) << "at line " << i;
      EXPECT_EQ(number, std::atoi(first.substr(47, 4).c_str()) + static_cast<int>(i % 4)) << l;
    }
  }

  std::map<int, std::multiset<int>> printed;  // feature -> ticket numbers
  std::map<int, int> sold;                    // feature -> tickets
  for (const Desk& d : desks_) {
    SCOPED_TRACE("terminal " + std::to_string(d.station));
    const std::vector<int> numbers = printedAdultNumbers(d.printer->bytes());
    EXPECT_EQ(numbers.size(), 4u * kSalesPerDesk);
    printed[d.feature].insert(numbers.begin(), numbers.end());
    sold[d.feature] += 4 * kSalesPerDesk;
    EXPECT_EQ(linesOf[d.station], 4 * kSalesPerDesk);
    EXPECT_EQ(recordValue<float>(d.totals(data_), 1), linesOf[d.station] * 6.50f);
  }

  for (const auto& [feature, tickets] : sold) {
    SCOPED_TRACE("feature " + std::to_string(feature));
    const std::string n = std::to_string(feature);
    EXPECT_EQ(recordValue<std::int16_t>(data_ / ("SEAT" + n + ".DAT"), 10), tickets);
    EXPECT_EQ(recordValue<std::int16_t>(data_ / ("HOUR" + n + ".DAT"), 11), tickets);
    std::multiset<int> expected;
    for (int k = 0; k < tickets; ++k) expected.insert(1000 + k);
    EXPECT_EQ(journalled[feature], expected) << "each number once, none skipped";
    EXPECT_EQ(printed[feature], expected);
    EXPECT_EQ(recordValue<float>(data_ / "TICKNUM.DAT", 40 * feature - 30), 1000.0f + tickets);
  }
}

INSTANTIATE_TEST_SUITE_P(SlowPrinters, DesksAtOnce,
                         ::testing::Values(Spread{"TwoOnTwoFeatures", {1, 2}},
                                           Spread{"FourOnOneFeature", {1, 1, 1, 1}},
                                           Spread{"FourOnThreeFeatures", {1, 2, 3, 1}}),
                         [](const auto& spread) { return std::string(spread.param.name); });

// A DOS station holds feature 1's ticket numbers: records 10 to 45 of data\TICKNUM.DAT,
// bytes (10 - 1) * 128 on for 36 records. The terminal selling feature 1 sleeps in the lock
// and prints nothing meanwhile; the one selling feature 2 is not held up.
// Once the DOS station lets go, the waiting sale goes through with the numbers it would have had.
TEST_F(SlowPrinterSite, WaitsForADosStationHoldingTheFeaturesTicketNumbers) {
  Desk& one = addDesk(1, 1);
  Desk& two = addDesk(2, 2);
  ASSERT_FALSE(HasFailure());

  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const std::string ticketNumbers = (data_ / "TICKNUM.DAT").string();
  const pid_t dos = fork();
  ASSERT_GE(dos, 0);
  if (dos == 0) {
    close(locked[0]);
    close(release[1]);
    const int fd = open(ticketNumbers.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = (10 - 1) * 128;
    fl.l_len = 36 * 128;
    const char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 'Y' : 'N';
    (void)!write(locked[1], &ok, 1);
    char c;
    (void)!read(release[0], &c, 1);  // until the test lets go
    _exit(0);
  }
  close(locked[1]);
  close(release[0]);
  char ok = 0;
  ASSERT_EQ(read(locked[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'Y');

  PtyProcess& t1 = *one.terminal;
  for (int k = 0; k < 4; ++k) t1.sendKey(kKeyF1);
  ASSERT_TRUE(t1.waitForText(14, 54, "SPACEBAR", kWait)) << t1.dump();
  t1.sendKey(' ');
  EXPECT_EQ(sell(two, 1), "") << "feature 2 does not wait for feature 1's numbers";

  const bool waiting = t1.waitUntil([&] { return test::waitsForLock(t1.pid()); }, kWait);
  EXPECT_TRUE(waiting) << t1.dump();
  // Held for seconds: the terminal still sleeps in the lock and has printed no ticket.
  for (int i = 0; waiting && i < 4; ++i) {
    t1.pump(500);
    EXPECT_TRUE(test::waitsForLock(t1.pid())) << i;
  }
  EXPECT_EQ(printedAdultNumbers(one.printer->bytes()).size(), 0u);
  EXPECT_EQ(recordValue<float>(one.totals(data_), 1), 0.0f);
  EXPECT_EQ(recordValue<std::int16_t>(data_ / "SEAT1.DAT", 10), 0);

  close(release[1]);
  int status = 0;
  EXPECT_EQ(waitpid(dos, &status, 0), dos);
  close(locked[0]);

  EXPECT_TRUE(t1.waitUntil(
      [&] {
        return recordValue<float>(one.totals(data_), 1) == kSaleAmount &&
               t1.text(15, 61, 8) != "PRINTING";
      },
      kWait))
      << t1.dump();
  EXPECT_TRUE(one.printer->waitFor(
      [](const std::string& b) { return printedAdultNumbers(b).size() >= 4; }, kWait));
  EXPECT_EQ(printedAdultNumbers(one.printer->bytes()), (std::vector<int>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(recordValue<std::int16_t>(data_ / "SEAT1.DAT", 10), 4);
  EXPECT_EQ(recordValue<float>(data_ / "TICKNUM.DAT", 10), 1004.0f);
  EXPECT_EQ(printedAdultNumbers(two.printer->bytes()), (std::vector<int>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(journalLines(journal()).size(), 8u);
}

}  // namespace
}  // namespace box
