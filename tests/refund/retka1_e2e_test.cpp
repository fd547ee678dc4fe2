// The real refund program on a pseudo-terminal, alone and started from the terminal's F7.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/keys.h"
#include "refund_site.h"
#include "support/pty_harness.h"

namespace box {
namespace {

using testing::RefundSite;

struct Site : RefundSite {
  Site() {
    writeEveningShow("N");
    setRecord16("SEAT1.DAT", 20, 7);
  }
  test::PtyOptions options() const {
    test::PtyOptions o;
    o.cwd = dir().string();
    o.env = {{"LPT1", (dir() / "lpt1.out").string()}, {"COM1", (dir() / "com1.out").string()}};
    return o;
  }
};

constexpr int kWait = 10'000;

TEST(Retka1Program, RefundsOnARealTerminalAndEndsOnF10) {
  Site site;
  test::PtyProcess p(BOX_BIN_DIR "/retka1", site.options());
  ASSERT_TRUE(p.waitForText(1, 50, "Terminal #1 Refunds", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(4, 67, "   7", kWait)) << p.dump();
  p.sendText("1\r2\r");
  ASSERT_TRUE(p.waitForText(4, 67, "   5", kWait)) << p.dump();
  EXPECT_TRUE(p.waitForText(11, 27, "   3", kWait)) << p.dump();
  p.sendKey(kKeyF10);
  EXPECT_EQ(p.waitExit(kWait), 0);
  EXPECT_EQ(site.record16("HOUR1.DAT", 21), 3);
  EXPECT_EQ(site.record16("refund.dat", 1), 2);
  EXPECT_NE(site.journal().find("REFUND       2 ADULT"), std::string::npos) << site.journal();
}

TEST(Retka1Program, TerminalF7RunsRefundsAndRestartsWithTheNewCounts) {
  Site site;
  test::PtyProcess p(BOX_BIN_DIR "/vendr1", site.options());
  // The sale screen's seats sold.
  ASSERT_TRUE(p.waitForText(3, 17, "   7", kWait)) << p.dump();
  p.sendKey(kKeyF7);
  ASSERT_TRUE(p.waitForText(1, 50, "Terminal #1 Refunds", kWait)) << p.dump();
  p.sendText("1\r3\r");
  ASSERT_TRUE(p.waitForText(4, 67, "   4", kWait)) << p.dump();
  p.sendKey(kKeyF10);
  ASSERT_TRUE(p.waitForText(3, 17, "   4", kWait)) << p.dump();
  EXPECT_EQ(site.record16("lastmove.dat", 1), 1);
  EXPECT_EQ(site.record16("SEAT1.DAT", 20), 4);
}

// State letter and CPU clock ticks (user + system) of a running process.
struct ProcessSample {
  char state = '?';
  long ticks = -1;
};
ProcessSample sample(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = all.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(all.substr(close + 2));
  ProcessSample out;
  std::string skip;
  rest >> out.state;
  for (int field = 4; field <= 13; ++field) rest >> skip;
  long utime = 0, stime = 0;
  rest >> utime >> stime;
  out.ticks = utime + stime;
  return out;
}

TEST(Retka1Program, AReadOnlyJournalStopsTheRefundWithAMessageAndTheProgramIdles) {
  Site site;
  site.writePrinter("", "S");  // a serial drawer: an opening would show on COM1
  namespace fs = std::filesystem;
  const fs::path journal = site.dir() / "data" / "journal.txt";
  std::ofstream(journal).flush();
  fs::permissions(journal, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  test::PtyOptions o = site.options();
  std::string program = BOX_BIN_DIR "/retka1";
  if (::geteuid() == 0) {
    // The superuser writes any file: the refund runs as an ordinary user in a site it may
    // otherwise write.
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to leave the superuser";
    for (const auto& e : fs::recursive_directory_iterator(site.dir())) {
      if (e.path() != journal)
        fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms(0666));
    }
    fs::permissions(site.dir(), fs::perms::all);
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
    program = "/usr/bin/setpriv";
  }
  test::PtyProcess p(program, o);
  ASSERT_TRUE(p.waitForText(4, 67, "   7", kWait)) << p.dump();
  p.sendText("1\r2\r");
  ASSERT_TRUE(p.waitForText(
      23, 2, "REFUND NOT BOOKED: data\\journal.txt is read-only or may not be written", kWait))
      << p.dump();

  // Waiting for the key, the program sleeps: it neither spins on the journal nor opens the
  // drawer again and again.
  // A spinning program is seen running at nearly every look; a sleeping one only at the odd
  // look that meets its once-a-second refresh or the last of its drawing.
  const ProcessSample before = sample(p.pid());
  int sleeping = 0;
  constexpr int kLooks = 20;
  for (int look = 0; look < kLooks; ++look) {
    (void)p.waitUntil([] { return false; }, 50);
    if (sample(p.pid()).state == 'S') ++sleeping;
  }
  const ProcessSample after = sample(p.pid());
  ::testing::Test::RecordProperty("cpu_ticks_while_waiting",
                                  std::to_string(after.ticks - before.ticks));
  EXPECT_GE(sleeping, kLooks - 4) << "running at " << kLooks - sleeping << " of " << kLooks
                                  << " looks";
  EXPECT_EQ(site.drawerRuns(), 0);

  p.sendKey('x');
  ASSERT_TRUE(p.waitForText(23, 39, "Choice >", kWait)) << p.dump();
  p.sendKey(kKeyF10);
  EXPECT_EQ(p.waitExit(kWait), 0);
  EXPECT_EQ(site.record16("SEAT1.DAT", 20), 7);
  EXPECT_EQ(site.record16("HOUR1.DAT", 21), 5);
  EXPECT_EQ(site.record16("refund.dat", 1), 0);
  EXPECT_EQ(site.journal(), "");
}

}  // namespace
}  // namespace box
