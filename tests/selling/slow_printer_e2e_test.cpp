// Sales on the real vendr1 with a printer as slow as a real one: LPT1 is a FIFO with a small
// pipe that the test reads at its own pace, or not at all; and printers that run out of paper
// or are not there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "console/keys.h"
#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/journal.h"
#include "datafiles/mask.h"
#include "datafiles/salerecord.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "sale_site.h"
#include "siteprog/daybook.h"
#include "siteprog/sitefiles.h"
#include "siteprog/reportrun.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"
#include "support/slow_printer.h"
#include "support/text_count.h"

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

// The demo cinema (feature 1, ADULT 6.50 on F1, CHILD 4.25 on F2, SENIOR 4.75 on F3, every
// ticket number from 1000) with its printer on the slow FIFO.
class SlowPrinterSale : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    ASSERT_TRUE(writeDemoSite(dir_.string(), systemClock().now()));
    printer_ = std::make_unique<test::SlowPrinter>(dir_ / "lpt1.fifo", 0);
    ASSERT_TRUE(printer_->made());
    options_.cwd = dir_.string();
    options_.env = {{"LPT1", (dir_ / "lpt1.fifo").string()},
                    {"COM1", (dir_ / "com1.out").string()}};
  }
  void TearDown() override {
    printer_.reset();
    fs::current_path(old_);
  }
  // The printer's pipe filled with `bytes` of something else while it is stalled: the next
  // sale's printer takes only the rest of the pipe.
  void fillPrinter(std::size_t bytes) const {
    const int w = ::open((dir_ / "lpt1.fifo").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(w, 0);
    const std::string junk(bytes, 'x');
    ASSERT_EQ(::write(w, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
    ::close(w);
  }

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
  // The journal check of the utilities and the day's report both agree with the counters:
  // seats, attendance and every terminal's money total.
  std::vector<std::string> dayDisagreements() {
    fs::current_path(dir_);
    std::vector<std::string> out = journalCheck();
    DayJournal day;
    std::string reason;
    if (readDayJournal(day, reason))
      for (const std::string& l : terminalDayLines(terminalDays(day)))
        if (l.find("differs") != std::string::npos) out.push_back(l);
    ReportSource source;
    SalesFigures figures;
    ReportRange open;
    open.openDay = true;
    if (!findReportSource(open, source, reason) ||
        !readReport(source, readSiteNames(), nullptr, figures, reason))
      return {"no report: " + reason};
    const DayCounters counters = readDayCounters();
    int seats = 0;
    for (const auto& feature : counters.seats)
      for (int s : feature) seats += s;
    if (figures.total.net() != seats)
      out.push_back("report " + std::to_string(figures.total.net()) + " tickets, seats " +
                    std::to_string(seats));
    std::int64_t cents = 0;
    for (const auto& [station, money] : readStationMoney()) cents += std::llround(money * 100.0f);
    if (figures.total.netCents() != cents)
      out.push_back("report " + std::to_string(figures.total.netCents()) + " cents, totals " +
                    std::to_string(cents));
    return out;
  }
  std::vector<std::string> refundLines() const {
    std::vector<std::string> out;
    for (const std::string& l : journalLines())
      if (l.compare(42, 6, "REFUND") == 0) out.push_back(l);
    return out;
  }
  // Each category's ticket numbers in the journal, once each.
  void expectNoNumberTwice() {
    std::set<std::string> seen;
    for (const std::string& l : journalLines())
      EXPECT_TRUE(seen.insert(l.substr(57, 6) + l.substr(42, 9)).second) << "twice: " << l;
  }

  fs::path old_ = fs::current_path();
  test::TempSite site_{"box-slowprinter"};
  fs::path dir_ = site_.dir();
  std::unique_ptr<test::SlowPrinter> printer_;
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
  fillPrinter(kPage);  // the pipe is full before the sale: not one byte of it is taken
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
    SaleFault fault;
    _exit(bookSaleRecords(order, fault) ? 0 : 1);
  }
  int status = -1;
  ASSERT_TRUE(eventually([&] { return waitpid(other, &status, WNOHANG) == other; }))
      << "the other station waits for a lock of the prompting one";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // N: neither ticket printed, both are taken back.
  p->sendText("N");
  ASSERT_TRUE(p->waitForText(10, 15, "2 TICKETS NOT PRINTED WERE TAKEN BACK", kWait)) << p->dump();
  const std::vector<std::string> lines = journalLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].substr(42, 9), "*****1000");
  EXPECT_EQ(lines[1].substr(42, 9), "*****1001");
  EXPECT_EQ(lines[2].substr(42, 9), "*****1000");
  EXPECT_EQ(lines[2].substr(57, 5), "CHILD");
  EXPECT_EQ(lines[3].substr(78, 1), "2");
  EXPECT_EQ(lines[4].substr(42, 14), "REFUND       2");
  EXPECT_EQ(lines[4].substr(78, 1), "1");
  EXPECT_EQ(dayDisagreements(), std::vector<std::string>{});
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
    if (c.fullBeforeSale) fillPrinter(kPage);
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
    EXPECT_TRUE(again->waitForText(12, 15, "TAKE BACK WITH F7 EVERY TICKET NOT HANDED OUT", kWait))
        << again->dump();
    EXPECT_TRUE(again->waitForText(14, 15, " PRESS ANY KEY ", kWait)) << again->dump();
    again->sendKey(' ');
    // Keys that come while the terminal starts afresh are dropped: F1 is typed until it counts.
    ASSERT_TRUE(test::enterSale(*again, {kKeyF1}, 6.50f, kWait)) << again->dump();
    again->sendKey(' ');
    ASSERT_TRUE(again->waitUntil([&] { return lastSaleShows(*again, "$     6.50"); }, kWait))
        << again->dump();
    ++sold;
    EXPECT_EQ(journalLines().size(), static_cast<std::size_t>(sold));
    expectNoNumberTwice();
    EXPECT_EQ(dayDisagreements(), std::vector<std::string>{});
  }
}

// Out of paper before the first ticket, answered N: the whole sale is taken back, the
// cashier is told the money to hand back, and the sale screen shows nothing sold.
TEST_F(SlowPrinterSale, NoAtThePaperPromptTakesTheWholeSaleBack) {
  options_.env[0].second = "/dev/full";
  auto p = start();
  ASSERT_TRUE(test::enterSale(*p, {kKeyF1, kKeyF1, kKeyF3}, 17.75f, kWait)) << p->dump();
  p->sendKey(' ');
  ASSERT_TRUE(p->waitForText(14, 53, "   LOAD PRINTER PAPER!   ", kWait)) << p->dump();
  p->sendText("N");
  ASSERT_TRUE(p->waitForText(10, 15, "3 TICKETS NOT PRINTED WERE TAKEN BACK", kWait)) << p->dump();
  EXPECT_TRUE(p->waitUntil(
      [&] {
        const std::string screen = p->text(11, 15, 60) + p->text(12, 15, 60);
        return screen.find("ADULT") != std::string::npos &&
               screen.find("#1000 - #1001") != std::string::npos &&
               screen.find("SENIOR") != std::string::npos;
      },
      kWait))
      << p->dump();
  EXPECT_TRUE(p->waitForText(14, 15, "GIVE BACK $ 17.75", kWait)) << p->dump();
  EXPECT_TRUE(p->waitForText(16, 15, " PRESS ANY KEY ", kWait)) << p->dump();
  p->sendKey(' ');
  ASSERT_TRUE(p->waitForText(3, 3, "TICKETS SOLD:", kWait)) << p->dump();
  EXPECT_TRUE(p->waitUntil([&] { return p->text(3, 17, 4) == "   0"; }, kWait)) << p->dump();
  EXPECT_TRUE(p->waitUntil([&] { return lastSaleShows(*p, "$     0.00"); }, kWait)) << p->dump();

  ASSERT_EQ(journalLines().size(), 5u);
  const std::vector<std::string> back = refundLines();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].substr(42, 32), "REFUND       2 ADULT      $13.00");
  EXPECT_EQ(back[1].substr(42, 32), "REFUND       1 SENIOR     $ 4.75");
  EXPECT_EQ(readTerminalMoney(1), 0.0f);
  EXPECT_EQ(dayDisagreements(), std::vector<std::string>{});
}

// A printer that stops after some tickets of a 24-ticket sale, answered N: the journal, the
// seats and the money keep exactly the tickets the printer took whole, stub and all.
TEST_F(SlowPrinterSale, NoAfterSomeTicketsKeepsExactlyThoseThePrinterTook) {
  auto p = start();
  printer_->stall();
  constexpr std::size_t kJunk = kPage - 3000;  // room for about ten tickets
  fillPrinter(kJunk);
  std::vector<int> keys(16, kKeyF1);
  keys.insert(keys.end(), 8, kKeyF3);
  ASSERT_TRUE(test::enterSale(*p, keys, 16 * 6.5f + 8 * 4.75f, kWait)) << p->dump();
  p->sendKey(' ');
  ASSERT_TRUE(p->waitForText(14, 53, "   PRINTER IS OFFLINE!   ", kWait)) << p->dump();
  p->sendText("n");
  ASSERT_TRUE(p->waitUntil(
      [&] {
        return p->text(10, 15, 40).find("TICKETS NOT PRINTED WERE TAKEN BACK") != std::string::npos;
      },
      kWait))
      << p->dump();
  // Everything the pipe took is what the printer took.
  printer_->resume();
  ASSERT_TRUE(eventually([&] { return printer_->queued() == 0; }));
  const std::string out = printer_->bytes().substr(kJunk);
  const int printed = static_cast<int>(test::count(out, "\x1b\x69"));  // each stub ends in a cut
  ASSERT_GT(printed, 0);
  ASSERT_LT(printed, 24);
  EXPECT_TRUE(p->waitForText(10, 15, std::to_string(24 - printed) + " TICKETS", kWait))
      << p->dump();

  const int adults = std::min(printed, 16), seniors = printed - adults;
  EXPECT_EQ(journalLines().size(), 24u + (adults < 16 ? 1 : 0) + 1);
  int refunded = 0;
  for (const std::string& l : refundLines()) refunded += std::atoi(l.substr(53, 3).c_str());
  EXPECT_EQ(refunded, 24 - printed);
  fs::current_path(dir_);
  SeatCounts seats{};
  ASSERT_TRUE(readSeats(1, seats).isOk());
  EXPECT_EQ(seats[0], printed);
  EXPECT_EQ(readTerminalMoney(1), static_cast<float>(adults) * 6.5f + seniors * 4.75f);
  EXPECT_EQ(dayDisagreements(), std::vector<std::string>{});
  p->sendKey(' ');
  EXPECT_TRUE(p->waitUntil([&] { return p->text(3, 17, 4) == formatMask("####", printed); }, kWait))
      << p->dump();
}

// A printer that cannot be opened: the question comes before anything is booked, N keeps
// the sale on the screen as typed, and once the printer is there the same sale prints.
TEST_F(SlowPrinterSale, APrinterThatCannotBeOpenedSellsNothingUntilItIsThere) {
  const fs::path port = dir_ / "unplugged" / "lp";
  options_.env[0].second = port.string();
  auto p = start();
  ASSERT_TRUE(test::enterSale(*p, {kKeyF1, kKeyF1, kKeyF3}, 17.75f, kWait)) << p->dump();
  p->sendKey(' ');
  ASSERT_TRUE(p->waitForText(14, 53, "   PRINTER IS OFFLINE!   ", kWait)) << p->dump();
  EXPECT_TRUE(p->waitForText(16, 53, "       Retry? Y/N        ", kWait)) << p->dump();
  EXPECT_EQ(journal(), "");
  p->sendText("N");
  ASSERT_TRUE(p->waitForText(14, 54, "SPACEBAR", kWait)) << p->dump();
  EXPECT_TRUE(totalShows(*p, "$    17.75")) << p->dump();
  EXPECT_EQ(p->text(11, 31, 4), "   2");
  EXPECT_EQ(journal(), "");
  EXPECT_FALSE(fs::exists(port));

  fs::create_directories(port.parent_path());  // plugged in
  p->sendKey(' ');
  ASSERT_TRUE(p->waitUntil([&] { return lastSaleShows(*p, "$    17.75"); }, kWait)) << p->dump();
  EXPECT_EQ(journalLines().size(), 3u);
  EXPECT_EQ(test::count(slurp(port), "\x1b\x69"), 3u);
  EXPECT_EQ(dayDisagreements(), std::vector<std::string>{});
}

// Killed while it takes back the tickets that did not print (it waits for a station holding
// the feature's ticket numbers), then started again: the take-back is booked once and the
// cashier told.
TEST_F(SlowPrinterSale, KilledWhileTakingBackThenStartedAgainTakesBackOnce) {
  auto p = start();
  printer_->stall();
  fillPrinter(kPage);
  ASSERT_TRUE(test::enterSale(*p, {kKeyF1, kKeyF1, kKeyF3}, 17.75f, kWait)) << p->dump();
  p->sendKey(' ');
  ASSERT_TRUE(p->waitForText(14, 53, "   PRINTER IS OFFLINE!   ", kWait)) << p->dump();
  fs::current_path(dir_);
  Result<File> numbers = File::open("data\\TICKNUM.DAT", OpenMode::Record);
  ASSERT_TRUE(numbers.isOk());
  ASSERT_TRUE(
      numbers->lockRecords(ticketNumberBase(1), ticketNumberBase(1) + 35, LockWait::Wait).isOk());
  p->sendText("N");
  ASSERT_TRUE(eventually([&] { return slurp(dir_ / "data" / "SALE1.DAT").substr(0, 1) == "D"; }));
  p->pump(200);
  kill(p->pid(), SIGKILL);
  EXPECT_EQ(p->waitExit(kWait), 128 + SIGKILL);
  p.reset();
  ASSERT_TRUE(numbers->close().isOk());
  EXPECT_EQ(refundLines().size(), 0u);

  auto again = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", options_);
  ASSERT_TRUE(again->waitForText(8, 15, "THE LAST SALE WAS CUT SHORT", kWait)) << again->dump();
  EXPECT_TRUE(again->waitForText(10, 15, "3 TICKETS NOT PRINTED WERE TAKEN BACK", kWait))
      << again->dump();
  EXPECT_TRUE(again->waitForText(14, 15, "GIVE BACK $ 17.75", kWait)) << again->dump();
  again->sendKey(' ');
  ASSERT_TRUE(again->waitForText(3, 3, "TICKETS SOLD:", kWait)) << again->dump();
  EXPECT_EQ(refundLines().size(), 2u);
  EXPECT_EQ(journalLines().size(), 5u);
  EXPECT_EQ(dayDisagreements(), std::vector<std::string>{});
}

}  // namespace
}  // namespace box
