// A whole box-office day on the real programs: the operator starts the day from the menu, the
// cashier sells and refunds at terminal 1, the operator reads the report and leaves the menu.
// The site is the demo site without a sales day; every expected figure is worked out from its
// files (prices, names, capacity, seeded ticket numbers) and from the sales day written by the
// day start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
#include "support/pty_harness.h"
#include "support/text_count.h"

namespace box {
namespace {

namespace fs = std::filesystem;

// Each step of the day is a screen or a file change well under a second away.
constexpr int kWait = 5000;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", at)) {
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::string unquoted(std::string s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

using test::count;

// A money amount under a "$" mask with `digits` positions before the point.
std::string dollars(float amount, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%*.2f", digits + 3, static_cast<double>(amount));
  return buf;
}

std::string fourDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", v);
  return buf;
}

// What the site says, read from its files as the demo site writer left them.
struct SiteFacts {
  std::string title;          // feature 1, the feature the terminal starts on
  std::string firstShowTime;  // its showing 1, where the day start puts every feature
  int capacity = 0;           // seats of that showing
  std::string category[4];    // QVS.CFG lines 20-23
  float price[4] = {};        // base + tax, QVS.CFG lines 11-18
};

SiteFacts readFacts(const fs::path& data) {
  SiteFacts f;
  const std::vector<std::string> cfg = crlfLines(slurp(data / "QVS.CFG"));
  for (int c = 0; c < 4 && cfg.size() >= 23; ++c) {
    f.price[c] = std::stof(cfg[static_cast<std::size_t>(10 + 2 * c)]) +
                 std::stof(cfg[static_cast<std::size_t>(11 + 2 * c)]);
    f.category[c] = cfg[static_cast<std::size_t>(19 + c)];
  }
  const std::vector<std::string> feature = crlfLines(slurp(data / "FEATURE1.FLM"));
  if (!feature.empty()) f.title = unquoted(feature[0]);
  const std::vector<std::string> times = crlfLines(slurp(data / "TIMES1.DAT"));
  if (!times.empty()) {
    std::stringstream row(times[0]);
    std::string time, seats;
    std::getline(row, time, ',');
    std::getline(row, seats, ',');
    f.firstShowTime = unquoted(time);
    f.capacity = std::stoi(seats);
  }
  return f;
}

// The two items of data\log.dat: the journal as a host path below the site, the sales date.
struct SalesDay {
  fs::path journal;
  std::string date;  // mm-dd-yyyy
};

SalesDay readSalesDay(const fs::path& site) {
  SalesDay day;
  const std::vector<std::string> items = crlfLines(slurp(site / "data" / "LOG.DAT"));
  if (items.size() < 2) return day;
  std::string name = unquoted(items[0]);
  for (char& ch : name) ch = ch == '\\' ? '/' : ch;
  day.journal = site / name;
  day.date = unquoted(items[1]);
  return day;
}

// The date line of a ticket and its stub: month abbreviation, day with " ## ", a blank, time.
std::string ticketDate(const std::string& salesDate, const std::string& showTime) {
  static const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const int month = std::stoi(salesDate.substr(0, 2));
  const int day = std::stoi(salesDate.substr(3, 2));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %2d  %s", kMonths[month - 1], day, showTime.c_str());
  return buf;
}

bool screenHas(const test::PtyProcess& p, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (p.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The last word of the first row that holds `label`: the figure of a report line.
std::string lastWordOfRow(const test::PtyProcess& p, const std::string& label) {
  for (int row = 1; row <= 25; ++row) {
    const std::string text = p.rowText(row);
    if (text.find(label) == std::string::npos) continue;
    std::istringstream in(text);
    std::string word, last;
    while (in >> word) last = word;
    return last;
  }
  return {};
}

// The row of the report that starts with the category name: its sold, refunded and net counts
// and its amount.
struct ReportRow {
  bool found = false;
  int sold = -1, refunded = -1, net = -1;
  std::string amount;
};

ReportRow reportRow(const test::PtyProcess& p, const std::string& name) {
  ReportRow r;
  for (int row = 3; row <= 23; ++row) {
    std::istringstream in(p.rowText(row));
    std::string first, dollar;
    if (!(in >> first) || first != name) continue;
    r.found = static_cast<bool>(in >> r.sold >> r.refunded >> r.net >> dollar >> r.amount);
    return r;
  }
  return r;
}

class Site {
 public:
  Site() {
    std::string templ = (fs::temp_directory_path() / "box-day-e2e-XXXXXX").string();
    if (mkdtemp(templ.data()) != nullptr) dir_ = templ;
  }
  ~Site() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

TEST(WholeDay, StartSellRefundReportAndLeave) {
  Site site;
  ASSERT_FALSE(site.dir().empty());
  ASSERT_TRUE(writeDemoSite(site.dir().string(), systemClock().now()));
  // A site whose sales day has not been started yet.
  fs::remove(site.dir() / "data" / "LOG.DAT");
  const SiteFacts facts = readFacts(site.dir() / "data");
  ASSERT_EQ(facts.title, "THE LONG VOYAGE HOME");
  ASSERT_GT(facts.capacity, 3);
  const fs::path printer = site.dir() / "printer.cap";

  test::PtyOptions o;
  o.cwd = site.dir().string();
  o.env = {{"PATH", "/usr/bin:/bin"},
           {"BOX_TERMINAL", "vendr1"},
           {"LPT1", printer.string()},
           {"COM1", (site.dir() / "pole-com1.cap").string()},
           {"COM2", (site.dir() / "pole-com2.cap").string()}};
  test::PtyProcess p(BOX_BIN_DIR "/korvelt", o);

  // 1. The board: no sales day. F5 runs the day start.
  ASSERT_TRUE(p.waitForText(21, 5, "    NOT READY    ", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(20, 30, " TO INITIALIZE ", kWait)) << p.dump();
  p.sendKey(kKeyF5);
  ASSERT_TRUE(p.waitUntil(
      [&] { return p.rowText(20).find("Initialize the sales day now?") != std::string::npos; },
      kWait))
      << p.dump();
  p.sendText("Y");
  ASSERT_TRUE(p.waitForText(20, 30, " SYSTEM INITIALIZED ", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(21, 5, "    AVAILABLE    ", kWait)) << p.dump();
  const SalesDay day = readSalesDay(site.dir());
  ASSERT_EQ(day.date.size(), 10u);
  EXPECT_EQ(p.text(21, 35, 10), day.date) << p.dump();

  // 2. Terminal 1 on feature 1, showing 1, the house empty. Two of category 1, one of 3.
  p.sendKey(kKeyF1);
  ASSERT_TRUE(p.waitForText(3, 31, facts.title, kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(3, 75, fourDigits(facts.capacity), kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(3, 17, fourDigits(0), kWait)) << p.dump();
  p.sendKey(kKeyF1);
  p.sendKey(kKeyF1);
  p.sendKey(kKeyF3);
  p.sendKey(kKeySpace);
  const float sale = 2 * facts.price[0] + facts.price[2];
  ASSERT_TRUE(p.waitForText(19, 67, dollars(sale, 6), kWait)) << p.dump();
  EXPECT_TRUE(p.waitForText(3, 75, fourDigits(facts.capacity - 3), kWait)) << p.dump();
  EXPECT_TRUE(p.waitForText(3, 17, fourDigits(3), kWait)) << p.dump();

  const std::string tickets = slurp(printer);
  const auto ticketLine = [&](int c, int number) {
    return facts.category[c] + " " + dollars(facts.price[c], 2) + " - # " + std::to_string(number) +
           " ";
  };
  // Ticket numbers of the demo site start at 1000 in every category.
  EXPECT_EQ(count(tickets, ticketLine(0, 1000)), 1u) << tickets;
  EXPECT_EQ(count(tickets, ticketLine(0, 1001)), 1u) << tickets;
  EXPECT_EQ(count(tickets, ticketLine(2, 1000)), 1u) << tickets;
  EXPECT_EQ(count(tickets, ticketLine(0, 1002)), 0u) << tickets;
  // Each ticket and its stub carry the sales date and the showing's time.
  EXPECT_EQ(count(tickets, ticketDate(day.date, facts.firstShowTime)), 6u) << tickets;
  // The receipt printer cuts partly after each ticket.
  EXPECT_EQ(count(tickets, "\x1bm"), 3u);

  std::vector<std::string> journal = crlfLines(slurp(day.journal));
  ASSERT_EQ(journal.size(), 3u) << slurp(day.journal);
  const std::string numbers[3] = {"*****1000", "*****1001", "*****1000"};
  const int category[3] = {0, 0, 2};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& line = journal[i];
    ASSERT_EQ(line.size(), 79u) << line;
    EXPECT_EQ(line.substr(11, facts.title.size()), facts.title) << line;
    EXPECT_EQ(line.substr(11 + facts.title.size(), 3 + facts.firstShowTime.size()),
              "   " + facts.firstShowTime)
        << line;
    EXPECT_EQ(line.substr(42, 9), numbers[i]) << line;
    EXPECT_EQ(line.substr(57, facts.category[category[i]].size()), facts.category[category[i]])
        << line;
    EXPECT_EQ(line.substr(68, 6), dollars(facts.price[category[i]], 2)) << line;
    EXPECT_EQ(line.substr(78), "1") << line;
  }

  // 3. One ticket of category 1 back through the refund program.
  p.sendKey(kKeyF7);
  ASSERT_TRUE(p.waitForText(1, 50, "Terminal #1 Refunds", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(11, 27, fourDigits(2), kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(23, 39, "Choice >", kWait)) << p.dump();
  p.sendText("1\r");
  p.sendText("1\r");
  ASSERT_TRUE(p.waitForText(11, 27, fourDigits(1), kWait)) << p.dump();
  EXPECT_TRUE(p.waitForText(6, 67, fourDigits(facts.capacity - 2), kWait)) << p.dump();
  p.sendKey(kKeyF10);
  ASSERT_TRUE(p.waitForText(3, 31, facts.title, kWait)) << p.dump();
  EXPECT_TRUE(p.waitForText(3, 75, fourDigits(facts.capacity - 2), kWait)) << p.dump();

  journal = crlfLines(slurp(day.journal));
  ASSERT_EQ(journal.size(), 4u) << slurp(day.journal);
  const std::string& refund = journal[3];
  ASSERT_EQ(refund.size(), 79u) << refund;
  EXPECT_EQ(refund.substr(11, facts.title.size() + 3 + facts.firstShowTime.size()),
            facts.title + "   " + facts.firstShowTime)
      << refund;
  EXPECT_EQ(refund.substr(42, 6), "REFUND") << refund;
  EXPECT_EQ(refund.substr(53, 3), "  1") << refund;
  EXPECT_EQ(refund.substr(57, facts.category[0].size()), facts.category[0]) << refund;
  EXPECT_EQ(refund.substr(68, 6), dollars(facts.price[0], 2)) << refund;
  EXPECT_EQ(refund.substr(78), "1") << refund;

  // 4. F8 leaves the terminal (no exit password on this site); the menu comes back.
  p.sendKey(kKeyF8);
  ASSERT_TRUE(p.waitForText(6, 36, "MAIN MENU", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(21, 5, "    AVAILABLE    ", kWait)) << p.dump();
  const float total = sale - facts.price[0];
  EXPECT_TRUE(p.waitForText(22, 12, dollars(total, 5) + " ", kWait)) << p.dump();

  // 5. The day's report, and back to the menu.
  p.sendText("2");
  p.sendKey(kKeyEnter);
  // The report program asks which day; Enter takes the first choice, today.
  ASSERT_TRUE(p.waitForText(4, 33, "SALES REPORTS", kWait)) << p.dump();
  p.sendKey(kKeyEnter);
  // The terminal's money total is the report's last line: once it shows, the report is whole.
  ASSERT_TRUE(p.waitUntil(
      [&] { return lastWordOfRow(p, "Terminal 1 money total") == dollars(total, 0).substr(1); },
      kWait))
      << p.dump();
  const ReportRow adult = reportRow(p, facts.category[0]);
  ASSERT_TRUE(adult.found) << p.dump();
  EXPECT_EQ(adult.sold, 2);
  EXPECT_EQ(adult.refunded, 1);
  EXPECT_EQ(adult.net, 1);
  EXPECT_EQ(adult.amount, dollars(facts.price[0], 0).substr(1)) << p.dump();
  const ReportRow senior = reportRow(p, facts.category[2]);
  ASSERT_TRUE(senior.found) << p.dump();
  EXPECT_EQ(senior.sold, 1);
  EXPECT_EQ(senior.refunded, 0);
  EXPECT_EQ(senior.net, 1);
  EXPECT_EQ(senior.amount, dollars(facts.price[2], 0).substr(1)) << p.dump();
  EXPECT_EQ(lastWordOfRow(p, "Refunds "), "-" + dollars(facts.price[0], 0).substr(1)) << p.dump();
  EXPECT_TRUE(screenHas(p, "DAY TOTAL 3 tickets sold, 1 refunded, 2 net")) << p.dump();
  // The same report lies beside the journal, for printing.
  EXPECT_TRUE(fs::exists(fs::path(day.journal).replace_extension(".RPT")));
  EXPECT_TRUE(fs::exists(fs::path(day.journal).replace_extension(".HTM")));
  EXPECT_TRUE(fs::exists(fs::path(day.journal).replace_extension(".CSV")));
  p.sendKey(kKeyEsc);
  ASSERT_TRUE(p.waitForText(4, 33, "SALES REPORTS", kWait)) << p.dump();
  p.sendKey(kKeyEsc);
  ASSERT_TRUE(p.waitForText(6, 36, "MAIN MENU", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(21, 5, "    AVAILABLE    ", kWait)) << p.dump();

  // 6. X asks first; Y ends the menu.
  p.sendText("X");
  p.sendKey(kKeyEnter);
  ASSERT_TRUE(p.waitForText(20, 48, "Y/N", kWait)) << p.dump();
  p.sendText("Y");
  EXPECT_EQ(p.waitExit(kWait), 0);
}

}  // namespace
}  // namespace box
