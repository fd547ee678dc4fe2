// A refund committed while another station holds the seats file or the description.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "console/keys.h"
#include "console/memconsole.h"
#include "platform/file.h"
#include "refund/refund.h"
#include "refund_site.h"

namespace box {
namespace {

using testing::RefundSite;

struct Site : RefundSite {
  explicit Site(std::string_view drawer) { writeEveningShow(drawer); }
};

// Hands out the keys of a MemConsole and tells the test when one of them is read.
class WatchedConsole final : public Console {
 public:
  WatchedConsole(MemConsole& keys, std::function<void(int)> onKey)
      : keys_(keys), onKey_(std::move(onKey)) {}
  void refresh() override {}
  int readKey() override { return seen(keys_.readKey()); }
  int waitKey(std::int64_t deadlineMs) override { return seen(keys_.waitKey(deadlineMs)); }
  const Clock& clock() const override { return keys_.clock(); }
  void tone(int hz, double ticks) override { keys_.tone(hz, ticks); }
  void beep() override {}
  void suspend() override {}
  void resume() override {}

 private:
  int seen(int key) {
    if (key != kNoKey) onKey_(key);
    return key;
  }
  MemConsole& keys_;
  std::function<void(int)> onKey_;
};

// Another station, started when the refund's quantity is entered: it takes its file and
// lock, calls `holding()`, and lets go a moment later. Its result is the station's exit code.
using Station = std::function<int(const std::function<bool()>& holding)>;

// Refunds two tickets of category 1 while `station` holds its file; the station must end well.
void refundTwoWhileHeld(const Station& station) {
  int go[2], ready[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char c;
    if (::read(go[0], &c, 1) != 1) ::_exit(1);
    ::_exit(station([&] { return ::write(ready[1], "x", 1) == 1; }));
  }
  ::close(go[0]);
  ::close(ready[1]);

  MemConsole keys(DateTime{2026, 12, 22, 19, 5, 9, 0});
  keys.pushKeys({'1', kKeyEnter, '2', kKeyEnter, kKeyF10});
  int enters = 0;
  WatchedConsole con(keys, [&](int key) {
    // The quantity's Enter: the commit starts next, while the other station holds its file.
    if (key == kKeyEnter && ++enters == 2) {
      ASSERT_EQ(::write(go[1], "g", 1), 1);
      char c;
      ASSERT_EQ(::read(ready[0], &c, 1), 1);
    }
  });
  EXPECT_EQ(runRefunds(con), 0);

  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(go[1]);
  ::close(ready[0]);
}

TEST(RefundLocks, WaitsForAStationHoldingTheSeatsAndKeepsItsSale) {
  Site site("N");
  site.setRecord16("SEAT1.DAT", 20, 7);

  refundTwoWhileHeld([](const std::function<bool()>& holding) {
    // The other station takes the seats file, and books 4 more seats of the show just
    // before it lets go.
    Result<File> f = File::open("data\\SEAT1.DAT", OpenMode::Record);
    if (!f.isOk() || !f->lockWhole(LockWait::Try).isOk()) return 2;
    if (!holding()) return 3;
    ::usleep(300'000);
    const std::uint8_t eleven[2] = {11, 0};
    if (!f->writeAt(19 * 128, std::span<const std::uint8_t>(eleven, 2)).isOk()) return 4;
    (void)f->unlockWhole();
    return 0;
  });
  // 7 + 4 sold elsewhere - 2 refunded here, and the refund landed once.
  EXPECT_EQ(site.record16("SEAT1.DAT", 20), 9);
  EXPECT_EQ(site.record16("HOUR1.DAT", 21), 3);
  EXPECT_EQ(site.record16("refund.dat", 1), 2);
}

TEST(RefundLocks, AHeldDescriptionIsWaitedForAndTheDrawerOpensOnce) {
  Site site("S");
  site.writeText("DESC_1.TXT", "A voyage among the stars.\r\n");

  refundTwoWhileHeld([](const std::function<bool()>& holding) {
    // The other station's sale probes the description and holds it a moment.
    Result<File> f = File::open("DATA\\DESC_1.TXT", OpenMode::Input);
    if (!f.isOk() || !f->lockWhole(LockWait::Try).isOk()) return 2;
    if (!holding()) return 3;
    ::usleep(300'000);
    (void)f->unlockWhole();
    return 0;
  });
  // The retry ran the journal step again, not the drawer; the journal line was written once.
  EXPECT_EQ(site.drawerRuns(), 1);
  const std::string journal = site.journal();
  EXPECT_EQ(journal.find("REFUND"), journal.rfind("REFUND")) << journal;
  EXPECT_NE(journal.find("REFUND       2 ADULT"), std::string::npos) << journal;
  EXPECT_EQ(site.record16("HOUR1.DAT", 21), 3);
}

}  // namespace
}  // namespace box
