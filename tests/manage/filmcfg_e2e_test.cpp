// The real filmcfg on a pseudo-terminal beside an import, and a feature it puts on sale sold
// at the real terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/feature.h"
#include "datafiles/recordfile.h"
#include "datafiles/schedule.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::TempSite;

constexpr int kWait = 5000;
const std::string kHeader =
    "feature,title,rating,locked,showing,time,capacity,auditorium,categories\r\n";

// The demo's feature 1 with its first showing at `first`.
std::string featureOne(const std::string& first) {
  std::string rows = kHeader + "1,THE LONG VOYAGE HOME,PG,N,1," + first + ",180,1,YYYYYN\r\n";
  for (const char* t : {"2,3:30,180,1,YYYYYN", "3,6:00,180,1,YYYNYN", "4,8:30,180,1,YYYNYN",
                        "5,10:45,180,1,YYYNYN"})
    rows += std::string("1,THE LONG VOYAGE HOME,PG,N,") + t + "\r\n";
  return rows;
}

int import(const std::string& csv) {
  TempSite::put("import.csv", csv);
  const int rc = std::system(BOX_BIN_DIR "/filmcfg --import import.csv > import.out 2>&1");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool screenHas(const test::PtyProcess& p, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (p.rowText(r).find(text) != std::string::npos) return true;
  return false;
}

class FilmcfgBesideAnImport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    ASSERT_TRUE(writeDemoSite(site_.dir().string(), DateTime{2026, 12, 24, 10, 0, 0}));
  }
  test::PtyOptions options() const {
    test::PtyOptions o;
    o.cwd = site_.dir().string();
    return o;
  }
  // Feature 1's screen open, its title typed anew, F2.
  static void retitle(test::PtyProcess& p, const std::string& title) {
    p.sendKey(kKeyCtrlY);
    p.sendText(title);
    p.sendKey(kKeyF2);
  }
  static std::string title() {
    FeatureInfo info;
    (void)readFeatureFile(1, info);
    return info.title;
  }
  static std::string firstTime() {
    Schedule s{};
    (void)loadSchedule(1, s);
    return s[0].showTime;
  }
  TempSite site_{"box-filmcfg-e2e"};
};

TEST_F(FilmcfgBesideAnImport, TheScreenAsksAndTheImportIsKeptUnlessOverwritten) {
  test::PtyProcess p(BOX_BIN_DIR "/filmcfg", options());
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Features: the week's program"); }, kWait))
      << p.dump();
  p.sendKey(kKeyEnter);
  ASSERT_TRUE(p.waitForText(11, 7, "1:00", kWait)) << p.dump();

  // Another PC imports a new first showtime while the screen is open.
  ASSERT_EQ(import(featureOne("1:20")), 0) << TempSite::get("import.out");
  retitle(p, "THE SHORT VOYAGE");
  // The box may arrive in pieces: wait for its last line.
  ASSERT_TRUE(
      p.waitUntil([&] { return screenHas(p, "R reload, O overwrite, Esc goes back"); }, kWait))
      << p.dump();
  EXPECT_TRUE(screenHas(p, "Saved at another PC since this screen")) << p.dump();
  EXPECT_TRUE(screenHas(p, "showtime 1 (1:20)")) << p.dump();

  // Esc goes back to the screen: nothing is written.
  p.sendKey(kKeyEsc);
  ASSERT_TRUE(p.waitUntil([&] { return !screenHas(p, "Saved at another PC"); }, kWait)) << p.dump();
  EXPECT_EQ(title(), "THE LONG VOYAGE HOME");
  EXPECT_EQ(firstTime(), "1:20");

  // R reads the feature again: the import's time shows, the typed title is gone.
  p.sendKey(kKeyF2);
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Saved at another PC"); }, kWait)) << p.dump();
  p.sendText("r");
  ASSERT_TRUE(p.waitForText(11, 7, "1:20", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(3, 10, "THE LONG VOYAGE HOME", kWait)) << p.dump();
  EXPECT_EQ(title(), "THE LONG VOYAGE HOME");
  EXPECT_EQ(firstTime(), "1:20");

  // Saved after the reload: the title changes and the import's time stays.
  retitle(p, "THE SHORT VOYAGE");
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Saved the title."); }, kWait)) << p.dump();
  EXPECT_EQ(title(), "THE SHORT VOYAGE");
  EXPECT_EQ(firstTime(), "1:20");

  // Another import; this time the owner overwrites it with what the screen shows.
  ASSERT_EQ(import("feature,title,rating,locked,showing,time,capacity,auditorium,categories\r\n"
                   "1,THE SHORT VOYAGE,PG,N,1,1:40,180,1,YYYYYN\r\n"
                   "1,THE SHORT VOYAGE,PG,N,2,3:30,180,1,YYYYYN\r\n"),
            0)
      << TempSite::get("import.out");
  retitle(p, "THE LAST VOYAGE");
  ASSERT_TRUE(
      p.waitUntil([&] { return screenHas(p, "R reload, O overwrite, Esc goes back"); }, kWait))
      << p.dump();
  EXPECT_TRUE(screenHas(p, "showtime 1 (1:40)")) << p.dump();
  EXPECT_TRUE(screenHas(p, "showtime 3 (6:00)")) << p.dump();
  p.sendText("o");
  ASSERT_TRUE(p.waitUntil(
      [&] { return screenHas(p, "Saved the title and showtimes 1, 3, 4 and 5."); }, kWait))
      << p.dump();
  // The moved first showtime is noted beside the open day's journal before the schedule.
  EXPECT_TRUE(screenHas(
      p, "Files written: data\\JOURNAL\\20261224.TIM, data\\TIMES1.DAT, data\\FEATURE1.FLM"))
      << p.dump();
  EXPECT_EQ(title(), "THE LAST VOYAGE");
  EXPECT_EQ(firstTime(), "1:20");
  Schedule s{};
  ASSERT_TRUE(loadSchedule(1, s));
  EXPECT_EQ(s[4].showTime, "10:45");
}

TEST_F(FilmcfgBesideAnImport, SoldCountsFollowTheTerminalsWhileAScreenIsOpen) {
  test::PtyProcess p(BOX_BIN_DIR "/filmcfg", options());
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Features: the week's program"); }, kWait))
      << p.dump();
  // A terminal sells three tickets of feature 2's second showtime.
  ASSERT_TRUE(bookSale(2, 2, {2, 1, 0, 0, 0, 0}));
  const auto soldOfRow = [&](int row) {
    std::string t = p.rowText(row);
    t.erase(t.find_last_not_of(' ') + 1);
    return t.substr(t.find_last_of(' ') + 1);
  };
  ASSERT_TRUE(p.waitUntil([&] { return soldOfRow(5) == "3"; }, kWait)) << p.dump();
  p.sendKey(kKeyDown);
  p.sendKey(kKeyEnter);
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Tickets sold today: 3"); }, kWait))
      << p.dump();
  ASSERT_TRUE(bookSale(2, 1, {1, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(p.waitUntil([&] { return screenHas(p, "Tickets sold today: 4"); }, kWait))
      << p.dump();
  EXPECT_EQ(p.text(11, 70, 6), "     1") << p.dump();
  EXPECT_EQ(p.text(12, 70, 6), "     3") << p.dump();
  // The cursor stays in the title field through the refresh.
  EXPECT_EQ(p.cursorRow(), 3);
}

TEST_F(FilmcfgBesideAnImport, ANewFeatureSellsFromItsSeededNumber) {
  ASSERT_EQ(import(kHeader + "5,COMET RUN,G,N,1,7:05,100,5,YYNNNN\r\n"), 0)
      << TempSite::get("import.out");
  ASSERT_TRUE(writeInt16Record("data\\LASTMOVE.DAT", 1, 5, true));
  test::PtyOptions o = options();
  o.env = {{"LPT1", (site_.dir() / "lpt1.out").string()},
           {"COM1", (site_.dir() / "com1.out").string()}};
  test::PtyProcess t(BOX_BIN_DIR "/vendr1", o);
  ASSERT_TRUE(t.waitUntil([&] { return screenHas(t, "COMET RUN"); }, kWait)) << t.dump();
  ASSERT_TRUE(t.waitForText(3, 17, "   0", kWait)) << t.dump();
  t.sendKey(kKeyF1);
  t.sendKey(kKeySpace);
  const fs::path journal = site_.dir() / "data" / "JOURNAL" / "20261224.JNL";
  ASSERT_TRUE(t.waitUntil([&] { return !TempSite::get(journal).empty(); }, kWait)) << t.dump();
  const std::string line = TempSite::get(journal);
  EXPECT_EQ(line.substr(11, 9), "COMET RUN") << line;
  EXPECT_EQ(line.substr(42, 9), "*****1000") << line;
  t.sendKey(kKeyF8);
  EXPECT_EQ(t.waitExit(kWait), 0) << t.dump();
}

}  // namespace
}  // namespace box
