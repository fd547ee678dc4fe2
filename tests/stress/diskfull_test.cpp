// A disk that fills up before a sale, on a small file system of its own.
#include <filesystem>

#include <gtest/gtest.h>

#include "console/memconsole.h"
#include "datafiles/counters.h"
#include "datafiles/refundtally.h"
#include "stress_site.h"
#include "support/small_disk.h"

namespace box::stress {
namespace {

namespace fs = std::filesystem;

// The sale's site on a 64 KiB disk of its own.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    if (!disk_.mounted()) GTEST_SKIP() << disk_.refusal();
    setenv("LPT1", "/dev/null", 1);
    setenv("COM1", "/dev/box-no-pole", 1);
    setenv("COM2", "/dev/box-no-pole", 1);
  }
  void TearDown() override {
    fs::current_path(old_);
    site_.reset();
  }

  fs::path old_;
  test::SmallDisk disk_;
  std::unique_ptr<Site> site_;
};

// Journal and counters agree: every journalled ticket less every refunded one counted in
// seats, attendance and the terminal total, the refunds in the refund tally, and the ticket
// numbers just past the journalled ones.
void expectJournalAndCountersAgree(const Site& site, int feature, int showing, float total) {
  Findings f;
  const std::vector<JournalLine> lines = parseJournal(slurp(site.shared("DAY0305.JNL")), f);
  EXPECT_TRUE(f.ok()) << f.report();
  std::array<int, kCategories> sold{}, refunded{}, issued{};
  float money = 0.0f;
  std::array<long, kCategories> last{};
  last.fill(-1);
  for (const JournalLine& l : lines) {
    ASSERT_EQ(l.feature, feature);
    ASSERT_EQ(l.showing, showing);
    const auto c = static_cast<std::size_t>(l.category - 1);
    if (l.refund) {
      sold[c] -= l.qty;
      refunded[c] += l.qty;
      money -= static_cast<float>(l.qty) * categoryPrice(l.category);
      continue;
    }
    ++sold[c];
    ++issued[c];
    money += categoryPrice(l.category);
    EXPECT_GT(l.number, last[c]) << "a number reused";
    last[c] = l.number;
  }
  const std::string seats = slurp(site.shared("SEAT" + std::to_string(feature) + ".DAT"));
  const std::string hours = slurp(site.shared("HOUR" + std::to_string(feature) + ".DAT"));
  const std::string numbers = slurp(site.shared("ticknum.dat"));
  const std::string tally = slurp(site.shared("refund.dat"));
  int all = 0;
  for (int c = 1; c <= kCategories; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    all += sold[i];
    EXPECT_EQ(recordInt16(hours, attendanceRecord(showing, c)), sold[i]) << "category " << c;
    EXPECT_EQ(recordInt16(tally, refundTallyRecord(feature, c)), refunded[i]) << "category " << c;
    EXPECT_EQ(recordSingle(numbers, ticketNumberRecord(feature, c)),
              seedTicketNumber(feature, c) + static_cast<float>(issued[i]))
        << "category " << c;
  }
  EXPECT_EQ(recordInt16(seats, seatsRecord(showing)), all);
  EXPECT_NEAR(total, money, 0.01);
}

TEST_F(SmallDisk, AFullDiskRefusesTheSaleReadablyAndKeepsJournalAndCountersInAgreement) {
  site_ = std::make_unique<Site>(1, disk_.root());
  fs::current_path(site_->root());
  SaleStation terminal(1);
  const auto total = [&] { return recordSingle(slurp(site_->shared("station1.dat")), 1); };

  for (int i = 0; i < 10; ++i) ASSERT_TRUE(terminal.sell(2, 3, {2, 0, 3, 0, 0, 0}));
  expectJournalAndCountersAgree(*site_, 2, 3, total());
  const std::string journalBefore = slurp(site_->shared("DAY0305.JNL"));

  // Full: the sale stops on the disk-full line until a key, then the terminal restarts.
  disk_.fill();
  bool shown = false;
  terminal.console().pushKeys({' '});
  EXPECT_FALSE(terminal.sell(2, 3, {1, 1, 1, 0, 0, 0}));
  shown = terminal.console().text(12, 20, 33) == "Quorvane Cinema Error:  DISK FULL" &&
          terminal.console().text(14, 20, 15) == " PRESS ANY KEY ";
  EXPECT_TRUE(shown) << terminal.console().rowText(12);
  EXPECT_EQ(slurp(site_->shared("DAY0305.JNL")), journalBefore);
  expectJournalAndCountersAgree(*site_, 2, 3, total());

  // Room again: the next sale is booked whole.
  disk_.free();
  ASSERT_TRUE(terminal.sell(2, 3, {0, 2, 0, 0, 0, 0}));
  expectJournalAndCountersAgree(*site_, 2, 3, total());
}

// A disk with a little room left, a page more at each try, under a sale and a refund: each
// is booked whole or refused with the disk-full message and nothing of it written, and once
// there is room it is booked.
TEST_F(SmallDisk, ASaleAndARefundOnADiskThatFillsAreBookedWholeOrNotAtAll) {
  site_ = std::make_unique<Site>(1, disk_.root());
  fs::current_path(site_->root());
  SaleStation terminal(1);
  const auto total = [&] { return recordSingle(slurp(site_->shared("station1.dat")), 1); };
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(terminal.sell(2, 3, {2, 0, 3, 0, 0, 0}));
  std::array<std::string, kCategories> names;
  std::array<float, kCategories> prices{};
  for (int c = 1; c <= kCategories; ++c) {
    names[static_cast<std::size_t>(c - 1)] = categoryName(1, c);
    prices[static_cast<std::size_t>(c - 1)] = categoryPrice(c);
  }

  for (const bool refund : {true, false}) {
    SCOPED_TRACE(refund ? "a refund" : "a sale");
    bool refused = false, booked = false;
    for (std::size_t pages = 0; pages < 12 && !booked; ++pages) {
      SCOPED_TRACE(std::to_string(pages) + " pages free");
      disk_.free();
      disk_.fill();
      if (pages > 0) disk_.free(pages * 4096);
      const std::string before = slurp(site_->shared("DAY0305.JNL"));
      if (refund) {
        MemConsole console(DateTime{2024, 3, 5, 19, 0, 0, 0});
        console.pushKey(' ');  // for the message, if one shows
        commitOneRefund(console, 2, 3, featureTitle(2), showTimeText(3), names, prices, 3, 2);
        booked = slurp(site_->shared("DAY0305.JNL")) != before;
        const std::string shown = console.rowText(23) + console.rowText(24);
        if (!booked) {
          refused = true;
          EXPECT_NE(shown.find("REFUND NOT BOOKED"), std::string::npos) << shown;
          EXPECT_NE(shown.find("the disk is full"), std::string::npos) << shown;
        }
      } else {
        // Its 60 journal lines take more than the page the journal has begun.
        terminal.console().pushKeys({' '});
        booked = terminal.sell(2, 3, {20, 20, 20, 0, 0, 0});
        if (!booked) {
          refused = true;
          EXPECT_EQ(terminal.console().text(12, 20, 33), "Quorvane Cinema Error:  DISK FULL");
          EXPECT_EQ(slurp(site_->shared("DAY0305.JNL")), before);
        }
      }
      expectJournalAndCountersAgree(*site_, 2, 3, total());
    }
    EXPECT_TRUE(refused) << "the disk never refused it";
    EXPECT_TRUE(booked) << "it was never booked";
  }
  disk_.free();
}

}  // namespace
}  // namespace box::stress
