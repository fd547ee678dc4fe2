// A disk that fills up in the middle of a commit, on a small file system of its own.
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

TEST_F(SmallDisk, FullDiskDuringACommitShowsTheLineCarriesOnAndDamagesNothingWritten) {
  site_ = std::make_unique<Site>(1, mountPoint_);
  fs::current_path(site_->root());
  SaleStation terminal(1);

  // Fifty journal lines end 46 bytes short of a page, so the next line only half fits.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(terminal.sell(2, 3, {2, 0, 3, 0, 0, 0}));
  const std::string journalBefore = slurp(site_->shared("DAY0305.JNL"));
  ASSERT_EQ(journalBefore.size(), 50u * 81u);
  const std::string seatsBefore = slurp(site_->shared("SEAT2.DAT"));
  const std::string numbersBefore = slurp(site_->shared("ticknum.dat"));

  const fs::path filler = fillDisk();
  EXPECT_TRUE(terminal.sell(2, 3, {1, 1, 1, 0, 0, 0})) << "the terminal must carry on";
  EXPECT_EQ(terminal.console().text(12, 20, 33), "Quorvane Cinema Error:  DISK FULL");

  // What was written before stays as it was, and the journal holds no piece of a line.
  const std::string journalFull = slurp(site_->shared("DAY0305.JNL"));
  ASSERT_GE(journalFull.size(), journalBefore.size());
  EXPECT_EQ(journalFull.substr(0, journalBefore.size()), journalBefore);
  EXPECT_EQ(journalFull.size() % 81, 0u) << "a torn line was left in the journal";
  for (int c = 1; c <= kCategories; ++c)
    EXPECT_GE(recordSingle(slurp(site_->shared("ticknum.dat")), ticketNumberRecord(2, c)),
              recordSingle(numbersBefore, ticketNumberRecord(2, c)));
  EXPECT_GE(recordInt16(slurp(site_->shared("SEAT2.DAT")), seatsRecord(3)),
            recordInt16(seatsBefore, seatsRecord(3)));

  // Room again: the next sale is journalled whole, and every line of the day still reads.
  fs::remove(filler);
  ASSERT_TRUE(terminal.sell(2, 3, {0, 2, 0, 0, 0, 0}));
  Findings f;
  parseJournal(slurp(site_->shared("DAY0305.JNL")), f);
  EXPECT_TRUE(f.ok()) << f.report();
  const std::string seats = slurp(site_->shared("SEAT2.DAT"));
  const std::string hours = slurp(site_->shared("HOUR2.DAT"));
  int sum = 0;
  for (int c = 1; c <= kCategories; ++c) sum += recordInt16(hours, attendanceRecord(3, c));
  EXPECT_EQ(recordInt16(seats, seatsRecord(3)), sum);
}

}  // namespace
}  // namespace box::stress
