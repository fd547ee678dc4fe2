// The owner changes the adult price and the printer from the menu's configuration choice, and
// terminal 1 sells at the new price on its next start; the clock program shows the clock and
// leaves it alone when nothing is typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;

constexpr int kWait = 5000;

bool screenHas(const test::PtyProcess& p, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (p.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

test::PtyOptions options(const test::TempSite& site) {
  test::PtyOptions o;
  o.cwd = site.dir().string();
  o.env = {{"PATH", "/usr/bin:/bin"},
           {"BOX_TERMINAL", "vendr1"},
           {"LPT1", (site.dir() / "printer.cap").string()},
           {"COM1", (site.dir() / "pole-com1.cap").string()},
           {"COM2", (site.dir() / "pole-com2.cap").string()}};
  return o;
}

TEST(Settings, TheNewAdultPriceSellsAtTheTerminalsNextStart) {
  test::TempSite site{"box-settings-e2e"};
  ASSERT_TRUE(site.made());
  ASSERT_TRUE(writeDemoSite(site.dir().string(), systemClock().now()));
  const std::string theatreBefore = test::TempSite::get(site.dir() / "data" / "QVS.CFG");
  test::PtyProcess p(BOX_BIN_DIR "/korvelt", options(site));
  ASSERT_TRUE(p.waitForText(20, 30, " SYSTEM INITIALIZED ", kWait)) << p.dump();

  // Menu choice 4, the categories screen, category 1's base price 6.25 -> 7.75 (tax 0.25).
  p.sendText("4");
  p.sendKey(kKeyEnter);
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "2. Ticket Categories and Prices"); }, kWait))
      << p.dump();
  p.sendText("2");
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Selling price"); }, kWait)) << p.dump();
  p.sendKey(kKeyEnter);
  p.sendKey(kKeyCtrlY);
  p.sendText("7.75");
  p.sendKey(kKeyEnter);
  ASSERT_TRUE(p.waitForText(5, 58, "$ 8.00", kWait)) << p.dump();
  p.sendKey(kKeyF2);
  ASSERT_TRUE(p.waitUntil(
      [&] { return screenHas(p, "Each terminal takes the change at its next restart."); }, kWait))
      << p.dump();
  p.sendKey(kKeySpace);
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "6. Security"); }, kWait)) << p.dump();
  p.sendKey(kKeyEsc);

  // Back at the menu, terminal 1 starts and shows the adult price as base plus tax.
  ASSERT_TRUE(p.waitForText(20, 30, " SYSTEM INITIALIZED ", kWait)) << p.dump();
  p.sendKey(kKeyF1);
  ASSERT_TRUE(p.waitForText(11, 21, "$ 8.00", kWait)) << p.dump();

  // One line of the theatre file changed: the base price.
  const std::string after = test::TempSite::get(site.dir() / "data" / "QVS.CFG");
  std::string expected = theatreBefore;
  const std::size_t at = expected.find("\r\n6.25\r\n");
  ASSERT_NE(at, std::string::npos) << theatreBefore;
  expected.replace(at + 2, 4, "7.75");
  EXPECT_EQ(after, expected);
}

TEST(Settings, TheClockProgramShowsTheClockAndLeavesItWhenNothingIsTyped) {
  test::TempSite site{"box-settings-e2e"};
  ASSERT_TRUE(site.made());
  ASSERT_TRUE(writeDemoSite(site.dir().string(), systemClock().now()));
  test::PtyProcess p(BOX_BIN_DIR "/CLOKSET", options(site));
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Time zone"); }, kWait)) << p.dump();
  // The screen may reach the terminal in more than one piece.
  EXPECT_TRUE(
      p.waitUntil([&] { return screenHas(p, "The sales date is the one data\\log.dat"); }, kWait))
      << p.dump();
  p.sendKey(kKeyF10);
  EXPECT_EQ(p.waitExit(kWait), 0) << p.dump();
}

}  // namespace
}  // namespace box
