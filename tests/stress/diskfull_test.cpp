// A disk that fills up before a sale, on a small file system of its own.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "console/memconsole.h"
#include "datafiles/counters.h"
#include "stress_site.h"

namespace box::stress {
namespace {

namespace fs = std::filesystem;

// A 64 KiB tmpfs mounted for the test; needs the right to mount (root, or a user namespace).
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/box-smalldisk-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    mountPoint_ = tmpl;
    if (mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      const int err = errno;
      fs::remove(mountPoint_);
      mountPoint_.clear();
      GTEST_SKIP() << "cannot mount a small tmpfs for the disk-full test (" << std::strerror(err)
                   << "); run the tests as root to include it";
    }
    setenv("LPT1", "/dev/null", 1);
    setenv("COM1", "/dev/box-no-pole", 1);
    setenv("COM2", "/dev/box-no-pole", 1);
  }
  void TearDown() override {
    fs::current_path(old_);
    if (mountPoint_.empty()) return;
    site_.reset();
    umount2(mountPoint_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove(mountPoint_, ec);
  }

  // Fills every free byte of the disk; the file is the room given back later.
  fs::path fillDisk() {
    const fs::path filler = mountPoint_ / "filler";
    std::FILE* f = std::fopen(filler.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const char page[4096] = {};
    while (std::fwrite(page, 1, sizeof page, f) == sizeof page) {
    }
    while (std::fwrite(page, 1, 1, f) == 1) {
    }
    std::fclose(f);
    return filler;
  }

  fs::path old_, mountPoint_;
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
  site_ = std::make_unique<Site>(1, mountPoint_);
  fs::current_path(site_->root());
  SaleStation terminal(1);
  const auto total = [&] { return recordSingle(slurp(site_->shared("station1.dat")), 1); };

  for (int i = 0; i < 10; ++i) ASSERT_TRUE(terminal.sell(2, 3, {2, 0, 3, 0, 0, 0}));
  expectJournalAndCountersAgree(*site_, 2, 3, total());
  const std::string journalBefore = slurp(site_->shared("DAY0305.JNL"));

  // Full: the sale stops on the disk-full line until a key, then the terminal restarts.
  const fs::path filler = fillDisk();
  bool shown = false;
  terminal.console().pushKeys({' '});
  EXPECT_FALSE(terminal.sell(2, 3, {1, 1, 1, 0, 0, 0}));
  shown = terminal.console().text(12, 20, 33) == "Quorvane Cinema Error:  DISK FULL" &&
          terminal.console().text(14, 20, 15) == " PRESS ANY KEY ";
  EXPECT_TRUE(shown) << terminal.console().rowText(12);
  EXPECT_EQ(slurp(site_->shared("DAY0305.JNL")), journalBefore);
  expectJournalAndCountersAgree(*site_, 2, 3, total());

  // Room again: the next sale is booked whole.
  fs::remove(filler);
  ASSERT_TRUE(terminal.sell(2, 3, {0, 2, 0, 0, 0, 0}));
  expectJournalAndCountersAgree(*site_, 2, 3, total());
}

}  // namespace
}  // namespace box::stress
