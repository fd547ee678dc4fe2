// A disk that fills up before a sale, on a small file system of its own.
#include <filesystem>

#include <gtest/gtest.h>

#include "console/memconsole.h"
#include "datafiles/counters.h"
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

// Journal and counters agree: every journalled ticket counted in seats, attendance and the
// terminal total, and the ticket numbers just past the journalled ones.
void expectJournalAndCountersAgree(const Site& site, int feature, int showing, float total) {
  Findings f;
  const std::vector<JournalLine> lines = parseJournal(slurp(site.shared("DAY0305.JNL")), f);
  EXPECT_TRUE(f.ok()) << f.report();
  std::array<int, kCategories> sold{};
  float money = 0.0f;
  std::array<long, kCategories> last{};
  last.fill(-1);
  for (const JournalLine& l : lines) {
    ASSERT_EQ(l.feature, feature);
    ASSERT_EQ(l.showing, showing);
    ++sold[static_cast<std::size_t>(l.category - 1)];
    money += categoryPrice(l.category);
    EXPECT_GT(l.number, last[static_cast<std::size_t>(l.category - 1)]) << "a number reused";
    last[static_cast<std::size_t>(l.category - 1)] = l.number;
  }
  const std::string seats = slurp(site.shared("SEAT" + std::to_string(feature) + ".DAT"));
  const std::string hours = slurp(site.shared("HOUR" + std::to_string(feature) + ".DAT"));
  const std::string numbers = slurp(site.shared("ticknum.dat"));
  int all = 0;
  for (int c = 1; c <= kCategories; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    all += sold[i];
    EXPECT_EQ(recordInt16(hours, attendanceRecord(showing, c)), sold[i]) << "category " << c;
    EXPECT_EQ(recordSingle(numbers, ticketNumberRecord(feature, c)),
              seedTicketNumber(feature, c) + static_cast<float>(sold[i]))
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

}  // namespace
}  // namespace box::stress
