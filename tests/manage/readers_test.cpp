// Other stations while the editor saves: a reader of the schedule file in another process,
// and terminal 1 itself selling the feature the editor put on sale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/memconsole.h"
#include "datafiles/demosite.h"
#include "datafiles/feature.h"
#include "datafiles/schedule.h"
#include "manage/features.h"
#include "manage/program.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::TempSite;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Schedule showings(int count, const char* firstTime) {
  Schedule s{};
  for (int i = 0; i < count; ++i) {
    s[static_cast<std::size_t>(i)] = {
        i == 0 ? firstTime : "9:45", 250, {'Y', 'Y', 'Y', 'Y', 'Y', 'Y'}, 7};
  }
  return s;
}

TEST(ScheduleReader, NeverSeesAPartialFileWhileTheEditorSaves) {
  TempSite site("box-readers");
  ASSERT_TRUE(site.made());
  fs::create_directories("data");
  const Schedule a = showings(2, "1:00"), b = showings(7, "11:30");
  const std::string bytesA = scheduleFileBytes(a), bytesB = scheduleFileBytes(b);
  ASSERT_TRUE(writeSchedule(1, a));

  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The reader: whole-file reads, and the terminal's own reader, until the editor is done.
    close(stop[1]);
    fcntl(stop[0], F_SETFL, O_NONBLOCK);
    int code = 0;
    long reads = 0;
    for (;;) {
      char c;
      if (read(stop[0], &c, 1) == 0 && reads > 0) break;
      const std::string bytes = slurp("data/TIMES1.DAT");
      if (bytes != bytesA && bytes != bytesB) code = 1;
      Schedule s{};
      if (!loadSchedule(1, s) || (s[0].showTime != "1:00" && s[0].showTime != "11:30")) code = 1;
      if (showingsInUse(s) != (s[0].showTime == "1:00" ? 2 : 7)) code = 1;
      ++reads;
    }
    _exit(code);
  }
  close(stop[0]);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(writeSchedule(1, i % 2 == 0 ? b : a));
  close(stop[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "the reader saw a schedule that was neither the old nor the new one";
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator("data")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

TEST(TerminalOne, SellsTheFeatureTheEditorPutOnSale) {
  TempSite site("box-filmcfg-e2e");
  ASSERT_TRUE(site.made());
  ASSERT_TRUE(writeDemoSite(site.dir().string(), systemClock().now()));

  // The owner puts COMET RUN on sale in slot 4 with three showings of 150 seats.
  MemConsole con;
  con.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyEnter});
  con.pushText("COMET RUN");
  con.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown});
  for (const char* time : {"1:15", "4:30", "9:00"}) {
    con.pushText(time);
    con.pushKeys({kKeyTab, kKeyCtrlY, '1',     '5',     '0',       kKeyTab, 'y',
                  kKeyTab, 'y',       kKeyTab, 'n',     kKeyTab,   'n',     kKeyTab,
                  'n',     kKeyTab,   'n',     kKeyTab, kKeyCtrlY, '4',     kKeyTab});
  }
  con.pushKeys({kKeyF2, kKeyF10, kKeyF10});
  ASSERT_EQ(runFeaturesEditor(con), 0);

  // At terminal 1 the cashier chooses feature 4 and sells one ticket of category 1.
  test::PtyOptions o;
  o.cwd = site.dir().string();
  o.env = {{"PATH", "/usr/bin:/bin"},
           {"LPT1", (site.dir() / "printer.cap").string()},
           {"COM1", (site.dir() / "pole-com1.cap").string()},
           {"COM2", (site.dir() / "pole-com2.cap").string()}};
  test::PtyProcess p(BOX_BIN_DIR "/vendr1", o);
  constexpr int kWait = 10000;
  // The price rows are drawn last, once the sale screen takes keys.
  const auto saleScreenReady = [&] { return p.rowText(11).find("[F1]") != std::string::npos; };
  ASSERT_TRUE(p.waitForText(3, 31, "THE LONG VOYAGE HOME", kWait)) << p.dump();
  ASSERT_TRUE(p.waitUntil(saleScreenReady, kWait)) << p.dump();
  p.sendKey(kKeyF9);
  ASSERT_TRUE(p.waitUntil([&] { return p.dump().find("COMET RUN") != std::string::npos; }, kWait))
      << p.dump();
  p.sendKey(kKeyF4);
  // The title centred in 20 columns from column 31, the three times on the showtime row.
  ASSERT_TRUE(p.waitForText(3, 31, "     COMET RUN      ", kWait)) << p.dump();
  ASSERT_TRUE(p.waitForText(3, 75, " 150", kWait)) << p.dump();
  ASSERT_TRUE(p.waitUntil(saleScreenReady, kWait)) << p.dump();
  for (const char* time : {"1:15", "4:30", "9:00"})
    EXPECT_NE(p.rowText(6).find(time), std::string::npos) << time << "\n" << p.dump();
  p.sendKey(kKeyF1);
  p.sendKey(kKeySpace);
  EXPECT_TRUE(p.waitForText(3, 75, " 149", kWait)) << p.dump();
  EXPECT_NE(slurp(site.dir() / "printer.cap").find("COMET RUN"), std::string::npos);
  // The editor seeded the new feature's numbers: its first ticket is 1000, not 0.
  std::string journal;
  for (const auto& e : fs::directory_iterator(site.dir() / "data" / "JOURNAL"))
    journal += slurp(e.path());
  const std::size_t line = journal.rfind('\n', journal.find("COMET RUN   1:15"));
  EXPECT_EQ(journal.substr(line == std::string::npos ? 0 : line + 1).substr(42, 9), "*****1000")
      << journal;
}

}  // namespace
}  // namespace box
