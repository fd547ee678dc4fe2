// Real terminals selling on the slow share, whose caches are off so that every terminal sees
// what the others wrote only through the file server: four desks selling the same feature at
// once, a day started while the desks sell, and a DOS station holding the feature's ticket
// numbers. Whatever a terminal keeps open between its sales, every counter must agree with the
// journal afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/keys.h"
#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/recordfile.h"
#include "platform/clock.h"
#include "siteprog/salesday.h"
#include "support/pty_harness.h"
#include "support/sale_keys.h"
#include "support/slowshare.h"
#include "support/temp_site.h"
#include "support/text_count.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::PtyProcess;
using test::Req;
using test::SlowShare;
using test::TempSite;

const std::string kTicketMark = "ADULT $ 6.50 - # ";
constexpr float kSale = 4 * 6.50f;       // four ADULT tickets of feature 1
constexpr float kFirstNumber = 1000.0f;  // the demo site's first ticket of each category

struct Desk {
  int station = 0;
  fs::path printer;
  std::unique_ptr<PtyProcess> terminal;
  int sold = 0;  // sales printed
};

// Record r of a record file beside the share, on the server's own disk.
std::int16_t int16At(const fs::path& file, int r) {
  const std::string b = TempSite::get(file);
  const std::size_t at = recordOffset(r);
  return b.size() < at + 2 ? std::int16_t{0}
                           : decodeInt16(std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(b.data()) + at, 2));
}
float singleAt(const fs::path& file, int r) {
  const std::string b = TempSite::get(file);
  const std::size_t at = recordOffset(r);
  return b.size() < at + 4 ? 0.0f
                           : decodeSingle(std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(b.data()) + at, 4));
}

// The journal's lines, CR LF taken off.
std::vector<std::string> linesOf(const fs::path& journal) {
  std::vector<std::string> lines;
  const std::string j = TempSite::get(journal);
  for (std::size_t at = 0; at < j.size();) {
    const std::size_t eol = j.find("\r\n", at);
    if (eol == std::string::npos) {
      lines.push_back(j.substr(at) + " (torn)");
      break;
    }
    lines.push_back(j.substr(at, eol - at));
    at = eol + 2;
  }
  return lines;
}

class DesksOnShare : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    server_ = site_.dir() / "server";
    fs::create_directory(server_);
    ASSERT_TRUE(writeDemoSite(server_.string(), systemClock().now()));
    for (int n = 2; n <= 4; ++n) ASSERT_TRUE(writeDemoTerminal(server_.string(), n));
    share_ = std::make_unique<SlowShare>(BOX_BIN_DIR "/slowshare", server_);
    if (!share_->mounted()) GTEST_SKIP() << "slow share not mounted: " << share_->whyNot();
  }
  void TearDown() override {
    desks_.clear();  // the terminals end before the share goes
    share_.reset();
  }

  fs::path data(const std::string& name) const { return server_ / "data" / name; }

  void startDesks(int k) {
    for (int n = 1; n <= k; ++n) {
      Desk& d = desks_.emplace_back();
      d.station = n;
      d.printer = site_.dir() / ("lpt" + std::to_string(n) + ".out");
      test::PtyOptions o;
      o.cwd = share_->mountPoint().string();
      o.env = {{"BOX_STATION", std::to_string(n)},
               {"LPT1", d.printer.string()},
               {"COM1", (site_.dir() / ("com" + std::to_string(n) + ".out")).string()}};
      d.terminal = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", o);
      ASSERT_TRUE(d.terminal->waitForText(25, 1, "  Terminal #" + std::to_string(n) + " ", 20000))
          << d.terminal->dump();
    }
  }

  // One sale of four ADULT tickets at the desk, from the space bar until its tickets are out
  // and the sale screen is back.
  static bool sell(Desk& d) {
    PtyProcess& t = *d.terminal;
    if (!test::enterSale(t, {kKeyF1, kKeyF1, kKeyF1, kKeyF1}, kSale, 60000)) return false;
    t.sendKey(' ');
    ++d.sold;
    const auto printed = [&] {
      return test::count(TempSite::get(d.printer), kTicketMark) == 4u * d.sold;
    };
    return t.waitUntil(printed, 60000) &&
           t.waitUntil([&] { return test::shownSaleTotal(t) == 0.0f; }, 60000);
  }

  // Every desk sells `sales` sales, all at once.
  void sellEverywhere(int sales) {
    std::vector<std::thread> sellers;
    std::vector<int> failed(desks_.size(), 0);
    for (std::size_t i = 0; i < desks_.size(); ++i)
      sellers.emplace_back([&, i] {
        for (int s = 0; s < sales && !failed[i]; ++s) failed[i] = !sell(desks_[i]);
      });
    for (std::thread& t : sellers) t.join();
    for (std::size_t i = 0; i < desks_.size(); ++i)
      EXPECT_FALSE(failed[i]) << "terminal " << desks_[i].station << ":\n"
                              << desks_[i].terminal->dump();
  }

  // The journal's ticket lines are `tickets` tickets of feature 1, `perDesk` of each desk,
  // numbered from `first` on, each number once.
  void expectTicketLines(const fs::path& journal, int first, int perDesk) {
    std::set<int> numbers;
    std::vector<int> ofDesk(desks_.size() + 1, 0);
    for (const std::string& l : linesOf(journal)) {
      ASSERT_EQ(l.size(), 79u) << l;
      EXPECT_EQ(l.substr(57, 5), "ADULT") << l;
      const int desk = l[78] - '0';
      ASSERT_GE(desk, 1);
      ASSERT_LE(desk, static_cast<int>(desks_.size()));
      ++ofDesk[static_cast<std::size_t>(desk)];
      const std::string n = l.substr(42, 9);
      EXPECT_TRUE(numbers.insert(std::stoi(n.substr(n.find_first_not_of('*')))).second) << l;
    }
    for (std::size_t k = 1; k < ofDesk.size(); ++k) EXPECT_EQ(ofDesk[k], perDesk) << "desk " << k;
    const int tickets = perDesk * static_cast<int>(desks_.size());
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(tickets));
    EXPECT_EQ(*numbers.begin(), first);
    EXPECT_EQ(*numbers.rbegin(), first + tickets - 1);
  }

  // The day's journal, as data\LOG.DAT names it.
  fs::path journal() const {
    std::string name = TempSite::get(data("LOG.DAT"));
    name = name.substr(0, name.find('\r'));
    std::erase(name, '"');
    std::replace(name.begin(), name.end(), '\\', '/');
    return server_ / name;
  }

  TempSite site_{"box-share-desks"};
  fs::path server_;
  std::unique_ptr<SlowShare> share_;
  std::deque<Desk> desks_;
};

// Four desks sell three sales each of the same feature and showing at once: every ticket is in
// the journal once with a number of its own, and seats, attendance, ticket numbers, each
// desk's money total and its note agree with it.
TEST_F(DesksOnShare, FourDesksSellingOneFeatureAtOnceAgreeWithTheJournal) {
  ASSERT_NO_FATAL_FAILURE(startDesks(4));
  sellEverywhere(3);
  ASSERT_FALSE(HasFailure());
  expectTicketLines(journal(), 1000, 12);
  EXPECT_EQ(int16At(data("SEAT1.DAT"), seatsRecord(1)), 48);
  EXPECT_EQ(int16At(data("HOUR1.DAT"), attendanceRecord(1, 1)), 48);
  EXPECT_EQ(singleAt(data("TICKNUM.DAT"), ticketNumberRecord(1, 1)), kFirstNumber + 48);
  EXPECT_EQ(int16At(data("TICKNUM.DAT"), bookingMarkRecord(1)), 0) << "a mark is left";
  for (int n = 1; n <= 4; ++n) {
    EXPECT_FLOAT_EQ(singleAt(data("STATION" + std::to_string(n) + ".DAT"), 1), 3 * kSale) << n;
    EXPECT_EQ(TempSite::get(data("SALE" + std::to_string(n) + ".DAT")).substr(0, 1), "-") << n;
  }
}

// Tomorrow, as the PC's clock tells the day.
DateTime tomorrow() {
  const std::time_t t = std::time(nullptr) + 24 * 3600;
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 9, 0, 0, 0};
}

// A day started while two desks sell is noticed by each desk at its next sale: it books into
// the new journal, and the totals the day start cleared start again from 0 rather than from
// what the desk last wrote.
class DayStartOnShare : public DesksOnShare {
 protected:
  // `startDay` starts the next day; the desks sold one sale each before and sell one after.
  template <class StartDay>
  void sellAcrossTheDayStart(StartDay startDay) {
    ASSERT_NO_FATAL_FAILURE(startDesks(2));
    sellEverywhere(1);
    ASSERT_FALSE(HasFailure());
    const fs::path yesterday = journal();
    ASSERT_NO_FATAL_FAILURE(startDay(tomorrow()));
    const fs::path today = journal();
    ASSERT_NE(today, yesterday);

    sellEverywhere(1);
    ASSERT_FALSE(HasFailure());
    expectTicketLines(yesterday, 1000, 4);
    expectTicketLines(today, 1008, 4);
    EXPECT_EQ(int16At(data("SEAT1.DAT"), seatsRecord(1)), 8);
    EXPECT_EQ(int16At(data("HOUR1.DAT"), attendanceRecord(1, 1)), 8);
    for (int n = 1; n <= 2; ++n)
      EXPECT_FLOAT_EQ(singleAt(data("STATION" + std::to_string(n) + ".DAT"), 1), kSale)
          << "terminal " << n << ": the total the day start cleared was written over";
  }
};

// The day start's own work, done from another PC of the site: every counter under its lock,
// the journal pointer replaced last.
TEST_F(DayStartOnShare, TheDayStartsOwnWorkIsNoticed) {
  sellAcrossTheDayStart([&](const DateTime& day) {
    const fs::path here = fs::current_path();
    fs::current_path(share_->mountPoint());
    DayFileRefusal fault;
    const Result<DayStarted> started = startSalesDay(day, fault);
    fs::current_path(here);
    ASSERT_TRUE(started.isOk()) << fault.file;
  });
}

// A day-start program of a DOS station writes the journal pointer and the counters in place,
// on the server's files, without the terminals' locks.
TEST_F(DayStartOnShare, ADayWrittenInPlaceIsNoticed) {
  sellAcrossTheDayStart([&](const DateTime& day) {
    const std::string date = salesDateText(day);
    const std::string name =
        "data\\JOURNAL\\" + date.substr(6) + date.substr(0, 2) + date.substr(3, 2) + ".JNL";
    std::ofstream(data("LOG.DAT"), std::ios::binary)
        << "\"" << name << "\"\r\n\"" << date << "\"\r\n";
    for (const char* counters : {"SEAT1.DAT", "HOUR1.DAT", "STATION1.DAT", "STATION2.DAT"}) {
      const std::string zeros(TempSite::get(data(counters)).size(), '\0');
      std::ofstream(data(counters), std::ios::binary) << zeros;
    }
  });
}

// A DOS station holding feature 1's ticket-number records, or the journal, seats or attendance
// file whole (its lock on the server's file, as the share passes a terminal's through), keeps
// a desk's sale waiting, with nothing printed or journalled; once it lets go, the sale is
// booked and printed once.
TEST_F(DesksOnShare, ADosStationHoldingWhatABookingLocksIsWaitedFor) {
  ASSERT_NO_FATAL_FAILURE(startDesks(1));
  Desk& d = desks_.front();
  ASSERT_TRUE(sell(d)) << d.terminal->dump();  // the day's journal is there

  // The feature's ticket numbers, then each file a booking locks whole: the locks after the
  // numbers are asked for side by side without waiting, so one held elsewhere makes the desk
  // give back what it got and wait for each in order.
  struct Held {
    const char* what;
    fs::path file;
    off_t start;
    off_t len;  // 0: the whole file
  };
  const Held cases[] = {
      {"the ticket numbers", data("TICKNUM.DAT"),
       static_cast<off_t>(recordOffset(ticketNumberBase(1))),
       static_cast<off_t>(kTicketNumberRecords * kRecordBytes)},
      {"the journal", journal(), 0, 0},
      {"the seats", data("SEAT1.DAT"), 0, 0},
      {"the attendance", data("HOUR1.DAT"), 0, 0},
  };
  for (const Held& held : cases) {
    SCOPED_TRACE(held.what);
    const int dos = ::open(held.file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(dos, 0);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = held.start;
    range.l_len = held.len;
    ASSERT_EQ(::fcntl(dos, F_OFD_SETLK, &range), 0);

    PtyProcess& t = *d.terminal;
    ASSERT_TRUE(test::enterSale(t, {kKeyF1, kKeyF1, kKeyF1, kKeyF1}, kSale, 20000)) << t.dump();
    const std::uint64_t waitsBefore = share_->counts()[Req::Setlkw];
    t.sendKey(' ');
    // The desk asks the server to wait for the lock; nothing reaches its screen meanwhile, so
    // the counts are looked at between short pumps.
    bool waiting = false;
    for (int i = 0; i < 4000 && !waiting; ++i) {
      t.pump(5);
      waiting = share_->counts()[Req::Setlkw] > waitsBefore;
    }
    ASSERT_TRUE(waiting) << t.dump();
    EXPECT_EQ(test::count(TempSite::get(d.printer), kTicketMark), 4u * d.sold);
    EXPECT_EQ(linesOf(journal()).size(), 4u * d.sold);

    range.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(dos, F_OFD_SETLK, &range), 0);
    ::close(dos);
    ++d.sold;
    ASSERT_TRUE(t.waitUntil(
        [&] { return test::count(TempSite::get(d.printer), kTicketMark) == 4u * d.sold; }, 20000))
        << t.dump();
    ASSERT_TRUE(t.waitUntil([&] { return test::shownSaleTotal(t) == 0.0f; }, 20000));
    expectTicketLines(journal(), 1000, 4 * d.sold);
    EXPECT_EQ(singleAt(data("TICKNUM.DAT"), ticketNumberRecord(1, 1)),
              kFirstNumber + static_cast<float>(4 * d.sold));
    EXPECT_EQ(int16At(data("SEAT1.DAT"), seatsRecord(1)), 4 * d.sold);
  }
}

}  // namespace
}  // namespace box
