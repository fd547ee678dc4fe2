// Sales on the real vendr1 with a printer as slow as a real one: LPT1 is a FIFO with a small
// pipe that the test reads at its own pace, or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "datafiles/journal.h"
#include "datafiles/salerecord.h"
#include "platform/clock.h"
#include "sale_site.h"
#include "siteprog/daybook.h"
#include "siteprog/sitefiles.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::PtyProcess;
using test::slurp;

constexpr int kWait = 10000;
constexpr int kPage = 8192;  // what the printer's pipe holds

// Waits for something on disk, which the screen does not announce.
bool eventually(const std::function<bool()>& pred) {
  for (int i = 0; i < kWait / 10; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// The printer: a FIFO of two pages that a thread of the test empties a little at a time while
// it runs, and stops emptying while it is stalled.
class SlowPrinter {
 public:
  explicit SlowPrinter(const fs::path& fifo) {
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(fcntl(fd_, F_SETPIPE_SZ, kPage), kPage);
    reader_ = std::thread([this] {
      char buf[256];
      while (!stop_) {
        if (!stalled_) {
          const ssize_t n = ::read(fd_, buf, sizeof buf);
          if (n > 0) {
            std::lock_guard<std::mutex> g(mu_);
            taken_.append(buf, static_cast<std::size_t>(n));
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~SlowPrinter() {
    stop_ = true;
    reader_.join();
    ::close(fd_);
  }
  void stall() { stalled_ = true; }
  void resume() { stalled_ = false; }
  std::string taken() {
    std::lock_guard<std::mutex> g(mu_);
    return taken_;
  }

 private:
  int fd_ = -1;
  std::atomic<bool> stop_{false}, stalled_{false};
  std::mutex mu_;
  std::string taken_;
  std::thread reader_;
};

// The demo cinema (feature 1, ADULT 6.50 on F1, CHILD 4.25 on F2, SENIOR 4.75 on F3, every
// ticket number from 1000) with its printer on the slow FIFO.
class SlowPrinterSale : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    ASSERT_TRUE(writeDemoSite(dir_.string(), systemClock().now()));
    printer_ = std::make_unique<SlowPrinter>(dir_ / "lpt1.fifo");
    options_.cwd = dir_.string();
    options_.env = {{"LPT1", (dir_ / "lpt1.fifo").string()},
                    {"COM1", (dir_ / "com1.out").string()}};
  }
  void TearDown() override { printer_.reset(); }

  std::unique_ptr<PtyProcess> start() {
    auto p = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", options_);
    EXPECT_TRUE(p->waitForText(25, 1, "  Terminal #1 ", kWait)) << p->dump();
    return p;
  }
  // The sale screen's register panel and last-sale box.
  static bool totalShows(PtyProcess& p, const std::string& amount) {
    return p.text(11, 67, 10) == amount;
  }
  static bool lastSaleShows(PtyProcess& p, const std::string& amount) {
    return p.text(19, 67, 10) == amount;
  }
  std::string journal() const {
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
      if (e.path().extension() == ".JNL") return slurp(e.path());
    return {};
  }
  std::vector<std::string> journalLines() const {
    std::vector<std::string> out;
    const std::string j = journal();
    for (std::size_t at = 0, end; (end = j.find("\r\n", at)) != std::string::npos; at = end + 2)
      out.push_back(j.substr(at, end - at));
    return out;
  }
  // The journal check of the utilities: the differences between journal and counters.
  std::vector<std::string> journalCheck() {
    DayJournal day;
    std::string reason;
    if (!readDayJournal(day, reason)) return {"no journal: " + reason};
    return compareJournal(day, readSiteNames(), readDayCounters());
  }
  // Each category's ticket numbers in the journal, once each.
  void expectNoNumberTwice() {
    std::set<std::string> seen;
    for (const std::string& l : journalLines())
      EXPECT_TRUE(seen.insert(l.substr(57, 6) + l.substr(42, 9)).second) << "twice: " << l;
  }

  test::TempSite site_{"box-slowprinter"};
  fs::path dir_ = site_.dir();
  std::unique_ptr<SlowPrinter> printer_;
  test::PtyOptions options_;
};

TEST_F(SlowPrinterSale, TheBannerShowsWhilePrintingAndKeysTypedMeanwhileDoNothing) {
  auto p = start();
  // Thirty tickets with stubs are more than the stalled printer's pipe holds.
  printer_->stall();
  for (int i = 0; i < 30; ++i) p->sendKey(kKeyF1);
  ASSERT_TRUE(p->waitUntil([&] { return totalShows(*p, "$   195.00"); }, kWait)) << p->dump();
  p->sendKey(' ');
  ASSERT_TRUE(p->waitForText(15, 61, "PRINTING", kWait)) << p->dump();
  // The sale is booked before its tickets print.
  EXPECT_TRUE(eventually([&] { return journalLines().size() == 30; }));
  for (int key : {kKeyF1, static_cast<int>(' '), kKeyF1, kKeyF1, kKeyF2, kKeyF7}) p->sendKey(key);
  p->pump(200);
  printer_->resume();
  ASSERT_TRUE(p->waitUntil([&] { return lastSaleShows(*p, "$   195.00"); }, kWait)) << p->dump();
  p->pump(300);
  EXPECT_EQ(p->text(11, 67, 10), "$     0.00") << "a key typed while printing counted";
  EXPECT_EQ(journalLines().size(), 30u) << "a key typed while printing sold";
  // A key typed once the screen is back counts as usual.
  p->sendKey(kKeyF2);
  EXPECT_TRUE(p->waitUntil([&] { return totalShows(*p, "$     4.25"); }, kWait)) << p->dump();
}

TEST_F(SlowPrinterSale, KeysTypedWhileTheTerminalRestartsAreDropped) {
  auto p = start();
  p->sendKey(kKeyF9);
  ASSERT_TRUE(p->waitForText(5, 20, "SELECT FEATURE", kWait)) << p->dump();
  // F1 chooses feature 1; the rest arrives while the terminal starts again.
  p->sendBytes(test::keySequence(kKeyF1, test::KeyStyle::Xterm) +
               test::keySequence(kKeyF1, test::KeyStyle::Xterm) +
               test::keySequence(kKeyF1, test::KeyStyle::Xterm) +
               test::keySequence(kKeyF2, test::KeyStyle::Xterm));
  ASSERT_TRUE(p->waitForText(3, 3, "TICKETS SOLD:", kWait)) << p->dump();
  ASSERT_TRUE(p->waitForText(11, 54, "TOTAL SALE:  $     0.00", kWait)) << p->dump();
  p->pump(300);
  EXPECT_TRUE(totalShows(*p, "$     0.00")) << p->dump();
  p->sendKey(kKeyF3);
  EXPECT_TRUE(p->waitUntil([&] { return totalShows(*p, "$     4.75"); }, kWait)) << p->dump();
}

// A printer that takes nothing: the prompt comes after the sale's one deadline, and while it
// waits another station sells the same feature, for no lock of this one is held.
TEST_F(SlowPrinterSale, AStalledPrinterAsksOnceWhileAnotherStationSells) {
  auto p = start();
  printer_->stall();
  {
    // The pipe is full before the sale: not one byte of it is taken.
    const int w = ::open((dir_ / "lpt1.fifo").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(w, 0);
    const std::string page(kPage, 'x');
    (void)!::write(w, page.data(), page.size());
    ::close(w);
  }
  p->sendKey(kKeyF1);
  p->sendKey(kKeyF1);
  ASSERT_TRUE(p->waitUntil([&] { return totalShows(*p, "$    13.00"); }, kWait)) << p->dump();
  p->sendKey(' ');
  ASSERT_TRUE(p->waitForText(14, 53, "   PRINTER IS OFFLINE!   ", kWait)) << p->dump();
  // The prompt's rows may reach the terminal in more than one piece.
  EXPECT_TRUE(p->waitForText(16, 53, "       Retry? Y/N        ", kWait)) << p->dump();

  // Terminal 2 sells two children of the same feature meanwhile.
  ASSERT_EQ(journalLines().size(), 2u);
  const pid_t other = fork();
  if (other == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(2);
    JournalPointer jp;
    if (!readJournalPointer(jp)) _exit(3);
    SaleOrder order;
    order.terminal = 2;
    order.feature = 1;
    order.showing = 1;
    order.counts = {0, 2, 0, 0, 0, 0};
    order.prices = {6.5f, 4.25f, 4.75f, 0, 0, 0};
    order.categoryNames = {"ADULT", "CHILD", "SENIOR", "", "", ""};
    order.featureTitle = "THE LONG VOYAGE HOME";
    order.showTimeText = "1:00";
    order.journalName = jp.journalName;
    order.time = "12:00:00";
    SaleFault fault;
    _exit(bookSaleRecords(order, fault) ? 0 : 1);
  }
  int status = -1;
  ASSERT_TRUE(eventually([&] { return waitpid(other, &status, WNOHANG) == other; }))
      << "the other station waits for a lock of the prompting one";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  p->sendText("N");
  ASSERT_TRUE(p->waitForText(25, 1, "  Terminal #1 ", kWait)) << p->dump();
  const std::vector<std::string> lines = journalLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(42, 9), "*****1000");
  EXPECT_EQ(lines[1].substr(42, 9), "*****1001");
  EXPECT_EQ(lines[2].substr(42, 9), "*****1000");
  EXPECT_EQ(lines[2].substr(57, 5), "CHILD");
  EXPECT_EQ(lines[3].substr(78, 1), "2");
  fs::current_path(dir_);
  EXPECT_EQ(journalCheck(), std::vector<std::string>{});
}

// Killed while its tickets print, or before the printer took a byte; started again, the
// terminal says what became of the sale, and the next sale issues new numbers.
TEST_F(SlowPrinterSale, KilledWhilePrintingThenStartedAgainReusesNoNumber) {
  struct Case {
    const char* what;
    bool fullBeforeSale;  // the printer takes nothing at all
    int adults;
  } cases[] = {{"before the first byte", true, 2}, {"in the middle of the tickets", false, 30}};
  int sold = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer_->stall();
    auto p = start();
    if (c.fullBeforeSale) {
      const int w = ::open((dir_ / "lpt1.fifo").c_str(), O_WRONLY | O_NONBLOCK);
      ASSERT_GE(w, 0);
      const std::string page(kPage, 'x');
      (void)!::write(w, page.data(), page.size());
      ::close(w);
    }
    for (int i = 0; i < c.adults; ++i) p->sendKey(kKeyF1);
    p->sendKey(kKeyF3);
    ASSERT_TRUE(p->waitUntil([&] { return p->text(11, 67, 10) != "$     0.00"; }, kWait));
    p->pump(100);
    p->sendKey(' ');
    ASSERT_TRUE(p->waitForText(15, 61, "PRINTING", kWait)) << p->dump();
    sold += c.adults + 1;
    // Booked, and then held by the printer.
    ASSERT_TRUE(
        eventually([&] { return journalLines().size() == static_cast<std::size_t>(sold); }));
    p->pump(200);
    kill(p->pid(), SIGKILL);
    EXPECT_EQ(p->waitExit(kWait), 128 + SIGKILL);
    p.reset();
    printer_->resume();

    auto again = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", options_);
    ASSERT_TRUE(again->waitForText(
        10, 15, "THE LAST SALE (" + std::to_string(c.adults + 1) + " TICKETS) WAS CUT SHORT",
        kWait))
        << again->dump();
    EXPECT_TRUE(
        again->waitForText(11, 15, "ITS TICKETS ARE BOOKED; NOT ALL MAY HAVE PRINTED", kWait))
        << again->dump();
    EXPECT_TRUE(again->waitForText(12, 15, " PRESS ANY KEY ", kWait)) << again->dump();
    again->sendKey(' ');
    // Keys that come while the terminal starts afresh are dropped: F1 is typed until it counts.
    ASSERT_TRUE(test::enterSale(*again, {kKeyF1}, 6.50f, kWait)) << again->dump();
    again->sendKey(' ');
    ASSERT_TRUE(again->waitUntil([&] { return lastSaleShows(*again, "$     6.50"); }, kWait))
        << again->dump();
    ++sold;
    EXPECT_EQ(journalLines().size(), static_cast<std::size_t>(sold));
    expectNoNumberTwice();
    fs::current_path(dir_);
    EXPECT_EQ(journalCheck(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace box
