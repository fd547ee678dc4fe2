// The real refund program on a pseudo-terminal, alone and started from the terminal's F7.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace box
