// The information, product and memory screens, and the system log.
#include <gtest/gtest.h>

#include "datafiles/mask.h"
#include "menu/infoscreens.h"
#include "menu_fixture.h"

namespace box {
namespace {

using Screens = MenuSite;

TEST_F(Screens, InformationScreenReactsToEscOnly) {
  writeConfig("Roxy Twin", 5);
  writeJournalPointer("03-13-2003");
  // The first two keys open the screen; the other three must leave it standing.
  con.pushKeys({'6', kKeyEnter, kKeyEnter, kKeyF10, 'x'});
  runOnce();
  ASSERT_TRUE(exhausted);  // still waiting on the information screen
  // Item 6 stores 7, which is outside the 1 to 6 accepted at the start, so the next menu opens on
  // item 1.
  EXPECT_EQ(readInt16Record("options.dat", 23), 7);
  EXPECT_EQ(con.text(4, 1, 31), "Quorvane Cinema Varnoquil Lite:");
  EXPECT_EQ(colours(4, 1), "2/0");
  EXPECT_EQ(con.text(5, 1, 33), "Version 1.02 \xFA Nov. 20, 2001  Y2K");
  EXPECT_EQ(colours(5, 31), "6/0");
  EXPECT_EQ(con.text(5, 37, 20), "Theatre :  Roxy Twin");
  // This date comes from log.dat and the one on row 9 from the clock; they differ here so that a
  // mix-up would show.
  EXPECT_EQ(con.text(6, 37, 21), "POS Date:  03-13-2003");
  EXPECT_EQ(con.text(8, 37, 25), "Memory  :  412k Available");
  EXPECT_EQ(con.text(9, 37, 21), "Date    :  03-14-2003");
  EXPECT_EQ(colours(9, 48), "7/0");
  EXPECT_EQ(con.text(8, 1, 22), "Disk Operating System:");
  EXPECT_NE(con.rowText(8).find("Linux 6.1.0"), std::string::npos);
  EXPECT_EQ(con.text(2, 19, 1), "\xFE");
  EXPECT_EQ(con.text(2, 63, 1), "\xFE");
  EXPECT_EQ(colours(2, 1), "7/1");
  EXPECT_EQ(colours(11, 80), "7/1");
  EXPECT_EQ(con.text(24, 31, 21), "Press [ESC] to Return");
  // 30 is a blinking 14.
  EXPECT_EQ(colours(24, 38), "30/0");

  con.pushKeys({'6', kKeyEnter, kKeyEsc});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  EXPECT_EQ(con.rowText(5), std::string(80, ' '));
  runOnce();
  EXPECT_EQ(con.cell(8, 30).bg, kLightGrey);  // back on item 1
}

TEST_F(Screens, InformationScreenKeepsALargeMemoryFigureOffItsLabelAndCapsIt) {
  struct Case {
    std::int64_t bytes;
    const char* shown;
  } cases[] = {
      {1'234'567, "Memory  :  1234k Available"},
      {999'999'999,
       "Memory  :  999999k Available"},  // the float rounds this to a million thousands
      {3'812'456'789, "Memory  :  999999k Available"},
  };
  // The figure starts at column 48 whatever its length and grows to the right, away from the
  // label. Above six digits it stays at 999999.
  for (const Case& c : cases) {
    freeBytes = c.bytes;
    con.pushKeys({'6', kKeyEnter});
    runOnce();
    EXPECT_EQ(con.text(8, 37, static_cast<int>(std::string(c.shown).size())), c.shown) << c.bytes;
  }
}

TEST_F(Screens, InformationScreenWithoutJournalPointerLeavesDateEmpty) {
  con.pushKeys({'6', kKeyEnter});
  runOnce();
  // Without log.dat the label is still drawn, followed by blanks up to column 66.
  EXPECT_EQ(con.text(6, 37, 30), "POS Date:" + std::string(21, ' '));
}

TEST_F(Screens, FreeMemoryFieldShowsThousands) {
  struct Case {
    float bytes;
    int positions;
    const char* text;
  };
  // Thousands are cut, not rounded, and set to the right: 98765 gives 98. Less than one thousand
  // leaves the field blank instead of showing 0, and a figure too wide for the field becomes all
  // nines.
  for (const Case& c :
       {Case{412345, 6, "   412"}, Case{98765, 6, "    98"}, Case{999, 6, "      "},
        Case{2.5e9f, 6, "999999"}, Case{2.5e9f, 5, "99999"}, Case{16'000'000, 5, "16000"}}) {
    EXPECT_EQ(thousandsField(static_cast<std::int64_t>(c.bytes), c.positions), c.text) << c.bytes;
  }
}

TEST_F(Screens, ProductScreensWaitForEsc) {
  struct Case {
    int key;
    const char* heading;
  };
  for (const Case& c :
       {Case{kKeyF2, "VARNOQUIL FULL EDITION"}, Case{kKeyF3, "COMPATIBLE ACCESSORIES"}}) {
    // Neither Enter nor 'q' closes the screen, so the script runs out while it is still up.
    con.pushKeys({c.key, kKeyEnter, 'q'});
    runOnce();
    ASSERT_TRUE(exhausted) << c.heading;
    EXPECT_NE(con.rowText(4).find(c.heading), std::string::npos);
    EXPECT_EQ(colours(3, 11), "15/6");
    EXPECT_EQ(con.text(3, 11, 1), "\xDA");
    EXPECT_EQ(con.text(22, 70, 1), "\xD9");
    EXPECT_EQ(colours(23, 13), "0/0");  // shadow
    EXPECT_NE(con.rowText(21).find("Press ESC to Continue"), std::string::npos);
    EXPECT_EQ(colours(21, 30), "30/6");

    con.pushKeys({c.key, kKeyEsc});
    EXPECT_EQ(runOnce(), MenuEnd::Restart) << c.heading;
  }
}

TEST_F(Screens, MemoryMessageInsteadOfTerminal) {
  writeJournalPointer("03-14-2003");
  // One byte below the 300000 the terminal needs; the second half of the test tries exactly that
  // amount.
  freeBytes = 299999;
  con.pushKeys({kKeyF1, kKeyEnter, kKeyEsc});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  EXPECT_TRUE(launcher.replaced.empty());
  EXPECT_EQ(con.text(23, 24, 29), "Not Enough Memory - Press ESC");
  // 31 is a blinking 15.
  EXPECT_EQ(colours(23, 24), "31/1");
  const std::vector<Tone> once = {{1000, 3}, {2000, 3}, {3000, 3}};
  std::vector<Tone> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  // The first three tones came with the message. Esc then closes it without a sound.
  EXPECT_EQ(con.tones(), twice);  // Enter repeated them

  freeBytes = 300000;
  con.pushKeys({kKeyF1});
  EXPECT_EQ(runOnce(), MenuEnd::Replaced);
  EXPECT_EQ(launcher.replaced, std::vector<std::string>{"golive1"});
}

TEST_F(Screens, SystemLogThenShellThenMenu) {
  test::TempSite::put("SYSTEM.LOG", "12-24-2026 09:00 started\r\n");  // C:\ is the site
  // The log and the shell share one suspend and resume of the console, and the menu is drawn after
  // both.
  runOnce(true);
  EXPECT_EQ(launcher.dosCommands, std::vector<std::string>{"TYPE C:\\SYSTEM.LOG|more"});
  EXPECT_EQ(launcher.shells, 1);
  EXPECT_EQ(con.suspends(), 1);
  EXPECT_EQ(con.resumes(), 1);
  EXPECT_EQ(con.text(6, 36, 9), "MAIN MENU");

  // The launcher keeps its records from run to run, so the first run's command must go before an
  // empty list can prove anything.
  launcher.dosCommands.clear();
  runOnce(false);
  EXPECT_TRUE(launcher.dosCommands.empty());
}

TEST_F(Screens, WithoutASystemLogTheMissingFileIsReportedNotPaged) {
  runOnce(true);
  EXPECT_TRUE(launcher.dosCommands.empty());
  // The report goes out through the launcher's say, and the shell opens even though there was no
  // log to show.
  EXPECT_NE(launcher.said.find("File not found - C:\\SYSTEM.LOG"), std::string::npos)
      << launcher.said;
  EXPECT_EQ(launcher.shells, 1);
  EXPECT_EQ(con.text(6, 36, 9), "MAIN MENU");
}

TEST(MenuTail, ComparedWholeInUpperCase) {
  EXPECT_EQ(parseMenuTail("/?"), MenuTail::ProductText);
  EXPECT_EQ(parseMenuTail("audit"), MenuTail::SystemLog);
  EXPECT_EQ(parseMenuTail("AUDIT"), MenuTail::SystemLog);
  // A known word with anything after it does not count, and neither does a doubled "/?".
  EXPECT_EQ(parseMenuTail("AUDIT NOW"), MenuTail::None);
  EXPECT_EQ(parseMenuTail("/?/?"), MenuTail::None);
  EXPECT_EQ(parseMenuTail(""), MenuTail::None);
}

}  // namespace
}  // namespace box
