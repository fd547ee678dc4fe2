// A booking cut off at any one of its writes while another terminal books the same showing
// before it starts again: whatever the order of the starts, every counter ends as the journal
// says, each sale, take-back or refund counted once.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datafiles/counters.h"
#include "datafiles/recordfile.h"
#include "datafiles/refundtally.h"
#include "datafiles/salerecord.h"
#include "platform/syscalls.h"
#include "sale_site.h"

namespace box {
namespace {

using test::getInt;
using test::getSingle;
using test::slurp;
using test::spit;

constexpr int kShowing = 3;
const std::array<std::string, 6> kNames = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
const std::array<float, 6> kPrices = {6.5f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};

class CutOff : public test::SaleSite {
 protected:
  SaleOrder order(int terminal, Movement movement, CategoryCounts counts) {
    SaleOrder o;
    o.movement = movement;
    o.terminal = terminal;
    o.feature = 1;
    o.showing = kShowing;
    o.counts = counts;
    o.prices = kPrices;
    o.categoryNames = kNames;
    o.featureTitle = "STAR HOLLOW";
    o.showTimeText = "7:30";
    o.journalName = "data\\DAY0305.JNL";
    o.salesDate = "03-05-2024";
    o.clock = &clock_;
    return o;
  }

  // The shared and private files as the fixture made them, and after a few sales so that a
  // refund has tickets to take back.
  void reset() {
    for (const auto& [name, bytes] : pristine_) spit(dir_ / "data" / name, bytes);
    for (const char* name :
         {"DAY0305.JNL", "SALE1.DAT", "SALE2.DAT", "SALE1.BAD", "REFUND.DAT", "STATION2.DAT"})
      std::filesystem::remove(dir_ / "data" / name);
  }

  // Everything the journal holds, held against every counter: no ticket number twice, the
  // numbers just past the journalled ones, seats, attendance, the refund tally and each
  // terminal's money total.
  void expectCountersAsTheJournalSays() {
    std::map<int, int> sold;      // category
    std::map<int, int> refunded;  // category
    std::map<int, float> money;   // terminal
    std::map<int, std::set<long>> numbers;
    std::size_t at = 0;
    const std::string j = slurp(dir_ / "data" / "DAY0305.JNL");
    while (at < j.size()) {
      const std::size_t eol = j.find("\r\n", at);
      ASSERT_NE(eol, std::string::npos) << "a torn line in\n" << j;
      const std::string l = j.substr(at, eol - at);
      at = eol + 2;
      ASSERT_EQ(l.size(), 79u) << l;
      const int terminal = l[78] - '0';
      std::string name = l.substr(57, 11);
      name.erase(name.find_last_not_of(' ') + 1);
      int c = 0;
      while (c < 6 && kNames[static_cast<std::size_t>(c)] != name) ++c;
      ASSERT_LT(c, 6) << l;
      if (l.compare(42, 6, "REFUND") == 0) {
        const int q = std::stoi(l.substr(53, 3));
        sold[c] -= q;
        refunded[c] += q;
        money[terminal] -= static_cast<float>(q) * kPrices[static_cast<std::size_t>(c)];
      } else {
        ++sold[c];
        money[terminal] += kPrices[static_cast<std::size_t>(c)];
        const long n = std::stol(l.substr(42 + l.substr(42, 9).find_first_not_of('*'), 9));
        EXPECT_TRUE(numbers[c].insert(n).second) << "ticket " << n << " journalled twice";
      }
    }
    int all = 0;
    for (int c = 0; c < 6; ++c) {
      all += sold[c];
      EXPECT_EQ(getInt(dir_ / "data/HOUR1.DAT", attendanceRecord(kShowing, c + 1)),
                kShowing + c + 1 + sold[c])
          << kNames[static_cast<std::size_t>(c)] << "\n"
          << j;
      EXPECT_EQ(getInt(dir_ / "data/REFUND.DAT", refundTallyRecord(1, c + 1)), refunded[c])
          << kNames[static_cast<std::size_t>(c)];
      EXPECT_EQ(getSingle(dir_ / "data/ticknum.dat", ticketNumberRecord(1, c + 1)),
                firstNumbers_[static_cast<std::size_t>(c)] + static_cast<float>(numbers[c].size()))
          << kNames[static_cast<std::size_t>(c)];
    }
    EXPECT_EQ(getInt(dir_ / "data/SEAT1.DAT", seatsRecord(kShowing)), 10 * kShowing + all) << j;
    EXPECT_FLOAT_EQ(getSingle(dir_ / "data/station1.dat", 1), 100.0f + money[1]);
    EXPECT_FLOAT_EQ(getSingle(dir_ / "data/STATION2.DAT", 1), money[2]);
    EXPECT_EQ(getInt(dir_ / "data/ticknum.dat", bookingMarkRecord(1)), 0) << "a mark is left";
  }

  // Books `o` with every write from the `cut`-th on lost, as when the station is killed there;
  // false when the booking got past its last write.
  static bool bookCutOff(const SaleOrder& o, int cut) {
    FaultInjector faults;
    faults.failFrom(Sys::Pwrite, cut, EIO);
    SaleFault fault;
    return !bookSaleRecords(o, fault).isOk();
  }

  void SetUp() override {
    SaleSite::SetUp();
    // A kill keeps every write; flushing them to the disk only costs the test its time.
    setDurableCommits(false);
    for (const char* name : {"ticknum.dat", "SEAT1.DAT", "HOUR1.DAT", "station1.dat"})
      pristine_[name] = slurp(dir_ / "data" / name);
    for (int c = 1; c <= 6; ++c)
      firstNumbers_[static_cast<std::size_t>(c - 1)] =
          getSingle(dir_ / "data/ticknum.dat", ticketNumberRecord(1, c));
  }

  void TearDown() override {
    setDurableCommits(true);
    SaleSite::TearDown();
  }

  FakeClock clock_{DateTime{2024, 3, 5, 19, 5, 0, 0}};
  std::map<std::string, std::string> pristine_;
  std::array<float, 6> firstNumbers_{};
};

// Terminal 1 is cut off at each write of its booking in turn; terminal 2 then books the same
// showing, whole or itself cut off at one of its writes, and the two start again in either
// order. A sale, a take-back of tickets that did not print, and a refund, each against the
// others.
TEST_F(CutOff, ABookingCutOffIsFinishedExactlyWhoeverBooksTheShowingBeforeItStartsAgain) {
  struct Case {
    const char* what;
    Movement first;
    CategoryCounts firstCounts;
    Movement second;
    CategoryCounts secondCounts;
  } cases[] = {
      {"sale, then a sale", Movement::Sale, {2, 0, 1, 0, 0, 0}, Movement::Sale, {1, 1, 0, 0, 0, 0}},
      {"take-back, then a sale",
       Movement::TakeBack,
       {1, 0, 1, 0, 0, 0},
       Movement::Sale,
       {0, 0, 2, 0, 0, 0}},
      {"refund, then a refund",
       Movement::Refund,
       {0, 0, 2, 0, 0, 0},
       Movement::Refund,
       {0, 0, 1, 0, 0, 0}},
      {"sale, then a refund",
       Movement::Sale,
       {1, 0, 1, 0, 0, 0},
       Movement::Refund,
       {0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SaleOrder first = order(1, c.first, c.firstCounts);
    const SaleOrder second = order(2, c.second, c.secondCounts);
    // The writes of terminal 1's booking whole: every one of them up to its note saying it is
    // booked (the last but a take-back's clearing of its note) is cut at below.
    long writes = 0;
    {
      reset();
      SaleFault fault;
      ASSERT_TRUE(bookSaleRecords(order(1, Movement::Sale, {2, 0, 3, 0, 0, 0}), fault));
      ASSERT_TRUE(markSalePrinted(1));
      FaultInjector count;
      ASSERT_TRUE(bookSaleRecords(first, fault));
      writes = count.calls(Sys::Pwrite);
    }
    const long needed = writes - (c.first == Movement::TakeBack ? 1 : 0);
    int cuts = 0;
    for (int cut = 1; cut < 60 && !HasFailure(); ++cut) {
      bool past = false;  // terminal 1's booking got past its last write
      // Terminal 2's booking whole (0), or cut off at one of its writes.
      for (int secondCut = 0; secondCut < 24 && !past && !HasFailure(); secondCut += 3) {
        for (const bool firstStartsFirst : {true, false}) {
          SCOPED_TRACE("terminal 1 cut at write " + std::to_string(cut) + ", terminal 2 " +
                       (secondCut == 0 ? "whole" : "cut at write " + std::to_string(secondCut)) +
                       (firstStartsFirst ? ", terminal 1 starts first" : ", terminal 2 first"));
          reset();
          SaleFault fault;
          // The tickets a take-back or refund gives back were sold first, at terminal 1.
          ASSERT_TRUE(bookSaleRecords(order(1, Movement::Sale, {2, 0, 3, 0, 0, 0}), fault));
          ASSERT_TRUE(markSalePrinted(1));
          if (!bookCutOff(first, cut)) {
            past = true;
            break;
          }
          cuts = cut;
          if (secondCut == 0) {
            ASSERT_TRUE(bookSaleRecords(second, fault)) << describe(fault.code) << fault.file;
          } else {
            (void)bookCutOff(second, secondCut);
          }
          for (const int terminal : firstStartsFirst ? std::array{1, 2} : std::array{2, 1}) {
            Result<RecoveredSale> r = recoverSale(terminal, &clock_);
            ASSERT_TRUE(r.isOk()) << "terminal " << terminal << ": " << describe(r.code());
            EXPECT_NE(r->what, SaleRecovery::Refused) << r->reason;
          }
          expectCountersAsTheJournalSays();
        }
      }
      if (past) break;
    }
    EXPECT_EQ(cuts, needed) << "of " << writes << " writes";
  }
}

}  // namespace
}  // namespace box
