// The menu on the memory console against a site directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "menu/menufiles.h"
#include "platform/syscalls.h"
#include "menu_fixture.h"

namespace box {
namespace {

using Menu = MenuSite;

// Items 1 to 7 stand on rows 8 to 14, and the colour at column 30 tells which is lit. Returns 0
// when none is; a second lit item fails the test.
int highlightedItem(const MemConsole& con) {
  int lit = 0;
  for (int i = 1; i <= 7; ++i) {
    const Cell& c = con.cell(7 + i, 30);
    if (c.fg == kBlue && c.bg == kLightGrey) {
      EXPECT_EQ(lit, 0) << "two items lit";
      lit = i;
    }
  }
  return lit;
}

TEST_F(Menu, DrawsItemsTitleAndVersionLine) {
  writeJournalPointer("03-14-2003");
  runOnce();
  EXPECT_EQ(con.text(4, 30, 22), "VARNOQUIL LITE VERSION");
  EXPECT_EQ(colours(4, 30), "14/1");
  EXPECT_EQ(con.text(6, 36, 9), "MAIN MENU");
  for (int i = 1; i <= 7; ++i)
    EXPECT_EQ(con.text(7 + i, 30, kMenuItems[i - 1].size()), kMenuItems[i - 1]);
  EXPECT_EQ(con.text(8, 30, 16), "1. Features Menu");
  EXPECT_EQ(con.text(14, 30, 7), "X. Exit");
  EXPECT_EQ(con.text(25, 1, 16), "   Version 1.02 ");
  // The figure counts thousands of 1000 bytes and drops the rest: 412345 gives 412, where units of
  // 1024 would give 402.
  EXPECT_EQ(con.text(25, 69, 9), "412k Free");
  EXPECT_EQ(colours(25, 69), "15/6");
  EXPECT_FALSE(con.cursorVisible());
}

TEST_F(Menu, ASiteWithoutFeaturesSaysWhatToDoFirst) {
  writeJournalPointer("03-14-2003");
  runOnce();
  // The two rows are joined so that a step may stand on either of them.
  const std::string hint = con.rowText(16) + con.rowText(17);
  for (const char* step : {"No feature is on sale yet", "4 sets the theatre, prices and printer",
                           "1 the features", "F5 starts the day", "F1 the terminal"})
    EXPECT_NE(hint.find(step), std::string::npos) << step << "\n" << hint;

  // Once a feature has a title, the rows are the menu's blue again.
  writeText("FEATURE1.FLM", {"\"THE LONG VOYAGE HOME\"", "\"\"", "\"PG\""});
  runOnce();
  EXPECT_EQ(con.rowText(16), std::string(80, ' '));
  EXPECT_EQ(con.rowText(17), std::string(80, ' '));
}

TEST_F(Menu, StartsOnStoredLastChoice) {
  struct Case {
    std::int16_t stored;
    int lit;
  };
  // Only 1 to 6 are taken as a starting item. 7 falls back to item 1 although the menu has a
  // seventh item, as do 0, 9 and -1.
  for (const Case& c : {Case{0, 1}, Case{7, 1}, Case{9, 1}, Case{6, 6}, Case{3, 3}, Case{-1, 1}}) {
    writeInt16Record("options.dat", 23, c.stored);
    // With no keys pushed the run ends in its first wait, which leaves the freshly drawn menu on
    // the console to be examined.
    runOnce();
    EXPECT_EQ(highlightedItem(con), c.lit) << "record 23 = " << c.stored;
  }
}

TEST_F(Menu, MissingOptionsFileStartsOnFirstItemAndClearsRecord47) {
  runOnce();
  EXPECT_EQ(highlightedItem(con), 1);
  EXPECT_TRUE(std::filesystem::exists(path("options.dat")));

  // A nonzero value is planted first, because a record that was never written would read as 0 too.
  writeInt16Record("options.dat", 47, 5);
  runOnce();
  EXPECT_EQ(readInt16Record("options.dat", 47), 0);
}

TEST_F(Menu, WritesWholeRecordsAndLeavesTheOthers) {
  writeInt16Record("options.dat", 22, 4);
  writeInt16Record("options.dat", 24, 12);
  writeInt16Record("options.dat", 46, 9);
  con.pushKeys({'2', kKeyEnter});
  EXPECT_EQ(runOnce(), MenuEnd::Replaced);
  EXPECT_EQ(readInt16Record("options.dat", 23), 2);
  EXPECT_EQ(readInt16Record("options.dat", 47), 0);
  EXPECT_EQ(readInt16Record("options.dat", 22), 4);
  EXPECT_EQ(readInt16Record("options.dat", 24), 12);
  EXPECT_EQ(readInt16Record("options.dat", 46), 9);
  // Seeding record 46 left the file at 45 * 128 + 2 = 5762 bytes. A length of 6016 shows that
  // record 47 was written to its full 128 bytes, not just its two-byte value.
  EXPECT_EQ(std::filesystem::file_size(path("options.dat")), 47u * 128u);
}

TEST_F(Menu, ArrowsWrapAround) {
  writeInt16Record("options.dat", 23, 1);
  con.pushKeys({kKeyUp});
  runOnce();
  EXPECT_EQ(highlightedItem(con), 7);
  con.pushKeys({kKeyDown});
  runOnce();  // a fresh run starts on item 1 again
  EXPECT_EQ(highlightedItem(con), 2);
  // 'x' lights item 7, so the Down after it tests the wrap from the last item to the first.
  con.pushKeys({'x', kKeyDown});
  runOnce();
  EXPECT_EQ(highlightedItem(con), 1);
}

TEST_F(Menu, DigitOnlyMovesTheHighlightAndEnterCarriesItOut) {
  con.pushKeys({'3'});
  runOnce();
  EXPECT_EQ(highlightedItem(con), 3);
  EXPECT_TRUE(launcher.replaced.empty());
  EXPECT_TRUE(launcher.children.empty());

  // 'Q' and F9 belong to no item and must leave the highlight on 3, or Enter would start another
  // program.
  con.pushKeys({'3', 'Q', kKeyF9, kKeyEnter});
  EXPECT_EQ(runOnce(), MenuEnd::Replaced);
  EXPECT_EQ(launcher.replaced, std::vector<std::string>{"utilcfg"});
  EXPECT_EQ(readInt16Record("options.dat", 23), 3);
}

TEST_F(Menu, ChoicesStartTheirProgramsAndStoreTheLastChoice) {
  struct Case {
    int key;
    const char* program;
    bool child;
    std::int16_t stored;
  };
  // The stored value is the item's own number except for 5, which stores 6. The digit picks its
  // item wherever the highlight starts, so the choice stored by the previous case does not matter.
  for (const Case& c : {Case{'1', "filmcfg", false, 1}, Case{'2', "rptcfg", false, 2},
                        Case{'3', "utilcfg", false, 3}, Case{'4', "setpanel", true, 4},
                        Case{'5', "CLOKSET", true, 6}}) {
    // A fresh launcher keeps the programs of earlier cases out of this one's lists. The console is
    // kept, so its suspend and resume counts are compared with their values before the run.
    launcher = FakeLauncher{};
    const int suspends = con.suspends();
    const int resumes = con.resumes();
    con.pushKeys({c.key, kKeyEnter});
    const MenuEnd end = runOnce();
    EXPECT_EQ(end, c.child ? MenuEnd::Restart : MenuEnd::Replaced) << c.program;
    EXPECT_EQ(c.child ? launcher.children : launcher.replaced, std::vector<std::string>{c.program});
    EXPECT_EQ(readInt16Record("options.dat", 23), c.stored) << c.program;
    EXPECT_EQ(con.suspends(), suspends + 1) << c.program;
    // A child returns to the menu, which takes the console back; a program run in the menu's place
    // does not, so no resume follows.
    EXPECT_EQ(con.resumes(), resumes + (c.child ? 1 : 0)) << c.program;
  }
  // Setting the clock runs on a screen cleared to blue.
  EXPECT_EQ(con.rowText(8), std::string(80, ' '));
  EXPECT_EQ(con.cell(8, 30).bg, kBlue);
}

TEST_F(Menu, ComesBackOnTheInformationItemAfterSettingTheClock) {
  con.pushKeys({'5', kKeyEnter});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  // The second run reads the 6 that choosing item 5 stored.
  runOnce();
  EXPECT_EQ(highlightedItem(con), 6);
}

TEST_F(Menu, MissingProgramIsNamedAndTheMenuComesBack) {
  launcher.installed.erase("filmcfg");
  // The 'z' answers the message. That no step is left pending afterwards shows the message waited
  // for it.
  con.pushKeys({'1', kKeyEnter, 'z'});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  EXPECT_NE(con.rowText(24).find("Cannot start filmcfg: program not found"), std::string::npos);
  EXPECT_TRUE(launcher.replaced.empty());
  // The missing program is noticed before the console is handed over, so there is nothing to
  // resume.
  EXPECT_EQ(con.suspends(), 0);
  EXPECT_EQ(con.pendingSteps(), 0u);

  // Unattended, the message gives up waiting by itself.
  con.pushKeys({'1', kKeyEnter, MemConsole::Advance{10000}});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  // runOnce returns Restart for a script that ran out as well; this check proves that the message
  // ended by itself within the 10 seconds.
  EXPECT_FALSE(exhausted);
}

TEST_F(Menu, AnOptionsFileItMayNotWriteIsNamedAndTheMenuGoesOn) {
  FaultInjector faults;
  faults.refuseWrites("options.dat", EACCES);
  // The start clears the menu-shown record, the choice stores itself: both are refused.
  con.pushKeys({'z', '4', kKeyEnter, 'z'});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  // The refused write does not hold back the choice: setpanel runs all the same. Each 'z' in the
  // script answers one of the two messages.
  EXPECT_EQ(launcher.children, std::vector<std::string>{"setpanel"});
  EXPECT_NE(con.rowText(24).find("data\\OPTIONS.DAT is read-only or may not be written"),
            std::string::npos)
      << con.rowText(24);
  EXPECT_EQ(con.pendingSteps(), 0u);
}

TEST_F(Menu, ExitConfirmation) {
  // This file must outlast an answer of N and be gone after Y.
  std::ofstream(path("&")) << "x";
  con.pushKeys({'x', kKeyEnter});
  runOnce();
  EXPECT_EQ(con.text(19, 26, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(con.text(20, 26, 27), "\xB3 Exit Varnoquil Lite Y/N \xB3");
  // 31 is a blinking 15, while the text at column 33 is a steady 14.
  EXPECT_EQ(colours(20, 48), "31/6");
  EXPECT_EQ(colours(20, 33), "14/6");
  EXPECT_EQ(con.text(22, 28, 26), std::string(26, '\xDF'));
  EXPECT_EQ(colours(22, 28), "0/1");
  EXPECT_EQ(colours(20, 53), "8/0");
  EXPECT_EQ(con.tones(), (std::vector<Tone>{{300, 2}, {400, 2}}));

  // Any other key sounds again; F1 does nothing here; N brings the menu back.
  con.clearTones();
  con.pushKeys({'x', kKeyEnter, 'q', kKeyF1, 'n'});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  // Six tones are three soundings of the pair checked above.
  EXPECT_EQ(con.tones().size(), 6u);
  EXPECT_TRUE(launcher.replaced.empty());
  EXPECT_TRUE(std::filesystem::exists(path("&")));

  con.pushKeys({'x', kKeyEnter, 'Y'});
  EXPECT_EQ(runOnce(), MenuEnd::Exit);
  EXPECT_FALSE(std::filesystem::exists(path("&")));
  // Leaving clears the screen to light grey on black, no longer the menu's blue.
  EXPECT_EQ(con.rowText(10), std::string(80, ' '));
  EXPECT_EQ(colours(10, 1), "7/0");
}

TEST_F(Menu, F12EndsAtOnce) {
  // F12 removes this file just as a confirmed exit does, but without the question and its tones.
  std::ofstream(path("&")) << "x";
  con.pushKeys({kKeyF12});
  EXPECT_EQ(runOnce(), MenuEnd::Exit);
  EXPECT_FALSE(std::filesystem::exists(path("&")));
  EXPECT_TRUE(con.tones().empty());
}

TEST_F(Menu, ClockLine) {
  runOnce();  // 13:09 on Friday, March 14, 2003
  // The pieces add up to the full row: 17 + 11 + 24 + 10 + 18 = 80 columns.
  EXPECT_EQ(con.rowText(1), "   March 14, 2003" + std::string(11, ' ') +
                                "Quorvane Cinema Software" + std::string(10, ' ') +
                                "Friday  1:09 pm   ");
  EXPECT_EQ(colours(1, 1), "15/6");
  EXPECT_EQ(colours(1, 80), "15/6");

  // Hour 0 must read as 12 am. The longer day name grows to the left, so Wednesday ends in column
  // 68 just as Friday does.
  con.fakeClock().set(DateTime{2026, 12, 23, 0, 5, 0, 0});
  runOnce();
  EXPECT_EQ(con.text(1, 55, 15), "     Wednesday ");
  EXPECT_EQ(con.text(1, 70, 11), "12:05 am   ");
}

TEST_F(Menu, ClockAndBoardRefreshEveryTwoSeconds) {
  writeJournalPointer("03-14-2003");
  // Two seconds before the minute: 1999 ms later it is still 13:09, at 2000 ms it is 13:10, and
  // only a refresh at that moment can show it.
  con.fakeClock().set(DateTime{2003, 3, 14, 13, 9, 58, 0});
  con.pushKeys({MemConsole::Advance{1999}});
  runOnce();
  EXPECT_EQ(con.text(1, 70, 5), " 1:09");
  // The first run moved the clock on by 1999 ms, so it is set back before the second.
  con.fakeClock().set(DateTime{2003, 3, 14, 13, 9, 58, 0});
  con.pushKeys({MemConsole::Advance{2000}});
  runOnce();
  EXPECT_EQ(con.text(1, 70, 5), " 1:10");
}

TEST_F(Menu, BlankerStartsAfterItsRefreshCount) {
  struct Case {
    int minutes;
    int refreshes;  // counted refreshes before scrnoff, the first one at start
  };
  // The refresh at the start counts as the first, so 16 refreshes take 15 intervals, or 30000 ms.
  // The first script stops at 28000 + 1999 = 29999 ms and the second reaches 30000. For two
  // minutes, 45 refreshes take 88 seconds.
  for (const Case& c : {Case{1, 16}, Case{2, 45}}) {
    writeConfig("Roxy", c.minutes);
    launcher = FakeLauncher{};
    // One refresh short: nothing yet, and keys do not reset the count.
    con.pushKeys(
        {MemConsole::Advance{2000L * (c.refreshes - 2)}, kKeyDown, MemConsole::Advance{1999}});
    runOnce();
    EXPECT_TRUE(launcher.children.empty()) << c.minutes;
    con.pushKeys(
        {MemConsole::Advance{2000L * (c.refreshes - 2)}, kKeyDown, MemConsole::Advance{2000}});
    EXPECT_EQ(runOnce(), MenuEnd::Restart);
    // The list is the real proof here, since a script that ran out would return Restart too.
    EXPECT_EQ(launcher.children, std::vector<std::string>{"scrnoff"}) << c.minutes;
  }
}

TEST_F(Menu, BlankerMinutesZeroNeverBlank) {
  writeConfig("Roxy", 0);
  // That is 2000 intervals, over an hour, far beyond the 45 refreshes of a two-minute setting.
  con.pushKeys({MemConsole::Advance{2000L * 2000}});
  runOnce();
  EXPECT_TRUE(launcher.children.empty());
}

}  // namespace
}  // namespace box

namespace box {
namespace {

TEST_F(Menu, BlankerMinutesFromLine24) {
  struct Case {
    std::vector<std::string> lines;
    int minutes;
  };
  std::vector<std::string> full(49, "0");
  auto with24 = [&](const std::string& v) {
    std::vector<std::string> l = full;
    l[23] = v;
    return l;
  };
  // A price line with two items moves every later line up by one item, as for the terminal.
  std::vector<std::string> shifted = with24("5");
  shifted[9] = "1,2";
  shifted[22] = "7";
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Text, 99999, a file of 23
  // lines and an empty file all give 0, which means never blank.
  for (const Case& c :
       {Case{with24("5"), 5}, Case{with24(" 2"), 2}, Case{with24("2.5"), 2}, Case{with24("3.5"), 4},
        Case{with24("abc"), 0}, Case{with24("99999"), 0}, Case{shifted, 7},
        Case{std::vector<std::string>(23, "7"), 0}, Case{{}, 0}}) {
    writeText("QVS.CFG", c.lines);
    EXPECT_EQ(readMenuConfig().blankerMinutes, c.minutes)
        << (c.lines.size() > 23 ? c.lines[9] + " / " + c.lines[23] : "short");
  }
}

}  // namespace
}  // namespace box
