// Requests the real terminal makes of a file server: vendr1 on the slow share, selling a sale
// of four tickets and waiting at the sale screen. The bounds are the figures of today's
// terminal: a change that adds requests fails here, and one that removes them lowers them.
//
// A sale after the first: the journal pointer asked about (1), the ticket-number range locked,
// read, written with the mark and the numbers, flushed, its mark cleared and unlocked (6), the
// journal locked, its end asked, the lines written, flushed and unlocked (5), seats and
// attendance each locked, read, written, flushed and unlocked (10), the terminal totals
// written and flushed (2), the note written "counting" and flushed, "booked" and flushed, and
// cleared once the tickets are out (5), and the description probe (1).
//
// Requests that do not wait on each other go out side by side: the numbers read beside the
// journal, seats and attendance locks, the seats, attendance and totals written and flushed
// beside the journal's unlock, the mark cleared beside the counters' unlocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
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
using test::RequestCounts;
using test::SlowShare;

// A sale of four tickets, from the space bar until the terminal is back at the sale screen
// with the tickets printed, counted as the share counts: every part of a name looked up is a
// request. The first sale of a run also opens the files it keeps open, and the first of a
// day makes the day's journal, given the site's group and rights.
constexpr std::uint64_t kFirstSaleRequestsAtMost = 100;
constexpr std::uint64_t kSaleRequestsAtMost = 30;
// A booking after the first writes its seats, attendance and totals (flushing each) while it
// gives the journal's lock back: four requests at once.
constexpr std::uint64_t kRequestsAtOnceAtLeast = 4;
// One tick of the sale screen's one-second timer: its folder asked about, the seats read.
constexpr std::uint64_t kIdleRequestsPerSecondAtMost = 2;

const std::string kTicketMark = "ADULT $ 6.50 - # ";

class TerminalOnShare : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    // The demo site on the server; printer and pole on this PC.
    fs::create_directory(site_.dir() / "server");
    ASSERT_TRUE(writeDemoSite((site_.dir() / "server").string(), systemClock().now()));
    share_ = std::make_unique<SlowShare>(BOX_BIN_DIR "/slowshare", site_.dir() / "server");
    if (!share_->mounted()) GTEST_SKIP() << "slow share not mounted: " << share_->whyNot();
    test::PtyOptions o;
    o.cwd = share_->mountPoint().string();
    o.env = {{"LPT1", (site_.dir() / "lpt1.out").string()},
             {"COM1", (site_.dir() / "com1.out").string()}};
    terminal_ = std::make_unique<PtyProcess>(BOX_BIN_DIR "/vendr1", o);
    ASSERT_TRUE(terminal_->waitForText(25, 1, "  Terminal #1 ", 10000)) << terminal_->dump();
  }
  void TearDown() override { terminal_.reset(); }  // before the share goes

  std::string printed() const { return test::TempSite::get(site_.dir() / "lpt1.out"); }

  // Waits for the next tick of the sale screen's timer to have come and gone, so that the
  // next one is about a second away.
  bool nextTick() {
    const RequestCounts before = share_->counts();
    bool came = false;
    // The screen may not change at a tick: the counts are looked at between short pumps.
    for (int i = 0; i < 600 && !came; ++i) {
      terminal_->pump(5);
      came = share_->counts().n != before.n;
    }
    return came && share_->waitQuiet(50, 3000);
  }

  test::TempSite site_{"box-share-sale"};
  std::unique_ptr<SlowShare> share_;
  std::unique_ptr<PtyProcess> terminal_;
};

// The sale screen ticks before the first sale, as it does at a desk (its first tick finds
// the lock file and the note the terminal's first start made), and again before the third.
TEST_F(TerminalOnShare, AFourTicketSaleStaysWithinItsRequests) {
  PtyProcess& t = *terminal_;
  for (int sale = 1; sale <= 3; ++sale) {
    if (sale != 2) {
      ASSERT_TRUE(nextTick());
    }
    ASSERT_TRUE(test::enterSale(t, {kKeyF1, kKeyF1, kKeyF1, kKeyF1}, 26.0f, 20000)) << t.dump();
    // While a sale is typed the seat refresh rests, and the commit stops the timer and starts
    // it again when the sale is done: the count below holds the sale alone.
    ASSERT_TRUE(share_->waitQuiet(1500, 5000));
    // From the second sale on each request waits a little, so that those sent side by side
    // are seen waiting together.
    if (sale >= 2) share_->setDelay(std::chrono::milliseconds(5));
    share_->resetMostAtOnce();
    const RequestCounts before = share_->counts();
    t.sendKey(' ');
    ASSERT_TRUE(
        t.waitUntil([&] { return test::count(printed(), kTicketMark) == 4u * sale; }, 10000))
        << t.dump();
    ASSERT_TRUE(t.waitUntil([&] { return test::shownSaleTotal(t) == 0.0f; }, 10000)) << t.dump();
    ASSERT_TRUE(share_->waitQuiet(200, 5000));
    const RequestCounts used = share_->counts() - before;
    std::printf("sale %d: %llu requests: %s\n", sale, static_cast<unsigned long long>(used.total()),
                used.byKind().c_str());
    EXPECT_LE(used.total(), sale == 1 ? kFirstSaleRequestsAtMost : kSaleRequestsAtMost)
        << used.byKind();
    EXPECT_GE(used[Req::Fsync], 1u) << "the sale is made durable on the server";
    if (sale >= 2) {
      EXPECT_GE(share_->mostAtOnce(), kRequestsAtOnceAtLeast) << "independent requests in turn";
    }
    share_->setDelay(std::chrono::microseconds(0));
  }
}

TEST_F(TerminalOnShare, TheSaleScreenWaitingAsksLittle) {
  ASSERT_TRUE(nextTick());
  constexpr int kTicks = 3;
  for (int i = 0; i < kTicks; ++i) {
    const RequestCounts before = share_->counts();
    ASSERT_TRUE(nextTick()) << terminal_->dump();
    const RequestCounts used = share_->counts() - before;
    std::printf("tick %d: %llu requests: %s\n", i + 1,
                static_cast<unsigned long long>(used.total()), used.byKind().c_str());
    EXPECT_LE(used.total(), kIdleRequestsPerSecondAtMost) << used.byKind();
  }
}

}  // namespace
}  // namespace box
