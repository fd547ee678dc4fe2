// The features editor driven by keys on the in-memory console, on the demo site; what it
// writes is read back with the terminal's own readers.
#include "manage/features.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "console/memconsole.h"
#include "datafiles/counters.h"
#include "datafiles/demosite.h"
#include "datafiles/feature.h"
#include "datafiles/recordfile.h"
#include "datafiles/schedule.h"
#include "manage/form.h"
#include "platform/syscalls.h"
#include "reason_text.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::TempSite;

// Drives the features editor from a script of keys and then checks both the screen and the files
// it wrote. The fixture builds a new demo site for each test; a test queues its keys first, runs
// the editor, and reads the data back. A script that ends with the right F10s lets the run return
// 0, while one that stops early ends in ScriptExhausted and leaves the screen as it stood, ready
// to be searched. Comparing two maps of path to contents shows whether a run wrote, added or
// removed a file; the path is relative, so the site must be the current directory.
std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator("data"))
    if (e.is_regular_file()) out[e.path().string()] = TempSite::get(e.path());
  return out;
}

// Each row ends in a newline, so a search matches only within one row; text that a box breaks over
// two rows has to be looked for in pieces.
std::string screenText(const MemConsole& con) {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += con.rowText(r) + "\n";
  return s;
}

// A test that runs the editor a second time gives it a new MemConsole, so no keys or screen text
// carry over, while the site's files do carry over from run to run.
class FeaturesEditor : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so no keys are sent to an editor
  // without its demo site.
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    ASSERT_TRUE(writeDemoSite(site_.dir().string(), DateTime{2026, 12, 24, 10, 0, 0}));
  }

  // From a showing's time field: its time, seats, six categories and theatre, then on to the
  // next showing's time field.
  void showing(const std::string& time, const std::string& seats, const std::string& cats,
               const std::string& theatre) {
    con_.pushText(time);
    // Ctrl+Y empties the seats field before the new number is typed; without it the digits would
    // join whatever the field already holds.
    con_.pushKeys({kKeyTab, kKeyCtrlY});
    con_.pushText(seats);
    con_.pushKey(kKeyTab);
    // `cats` needs six letters, one for each category: "YNNNNY" sends y, n, n, n, n, y with a Tab
    // after each. A shorter string would put the theatre number into a category field.
    for (char c : cats) con_.pushKeys({c == 'Y' ? 'y' : 'n', kKeyTab});
    con_.pushKey(kKeyCtrlY);
    con_.pushText(theatre);
    // This last Tab lands on the next showing's time, which is what lets calls follow one another
    // without keys between them.
    con_.pushKey(kKeyTab);
  }
  // On the program screen, with feature `from` lit: Enter on feature n.
  static void open(MemConsole& con, int n, int from = 1) {
    // At most one of the two loops runs: from 1 to 4 sends three Downs, from 4 to 2 sends two Ups,
    // and an equal `from` and `n` sends Enter alone. `from` has to match the row that is really
    // lit, or another feature opens.
    for (int i = from; i < n; ++i) con.pushKey(kKeyDown);
    for (int i = n; i < from; ++i) con.pushKey(kKeyUp);
    con.pushKey(kKeyEnter);
  }
  void open(int n, int from = 1) { open(con_, n, from); }
  // From feature n's title: a new title and a time typed into showing 1.
  static void titleAndTime(MemConsole& con, std::string_view title, std::string_view time) {
    con.pushText(title);
    // Five Downs lead from the title to showing 1's time, on row 11; each further Down goes one
    // showing lower.
    con.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown});
    con.pushText(time);
  }

  TempSite site_{"box-filmcfg"};
  MemConsole con_;
};

TEST_F(FeaturesEditor, TheProgramScreen) {
  // Two tickets of the first category and one of the second make the 3 expected at the end of
  // feature 2's row.
  ASSERT_TRUE(bookSale(2, 1, {2, 1, 0, 0, 0, 0}));
  con_.pushKey(kKeyF10);
  EXPECT_EQ(runFeaturesEditor(con_), 0);
  // Feature n stands on row n + 3, so features 1, 2 and 10 are on rows 4, 5 and 13.
  const std::string row1 = con_.rowText(4), row2 = con_.rowText(5), row10 = con_.rowText(13);
  for (const char* part : {" 1 THE LONG VOYAGE HOME", "PG", "  5 ", "1:00", "10:45"})
    EXPECT_NE(row1.find(part), std::string::npos) << part << " in " << row1;
  EXPECT_NE(row2.find("DUST, DAWN AND DAYB"), std::string::npos) << row2;
  // Takes the last non-blank character and the one before it; the blank in " 3" rules out a count
  // such as 13.
  EXPECT_EQ(row2.substr(row2.find_last_not_of(' ') - 1, 2), " 3") << row2;  // tickets sold today
  EXPECT_NE(row10.find("LOCKED"), std::string::npos) << row10;
  EXPECT_NE(row10.find("  7 "), std::string::npos) << row10;
  EXPECT_NE(screenText(con_).find("Each terminal takes a change at its next restart:"),
            std::string::npos);
}

TEST_F(FeaturesEditor, ANewFeatureWithThreeShowingsAndALockedSlot) {
  open(4);
  con_.pushText("COMET RUN");
  // The first Down reaches the rating, where P picks PG; the other four bring the total to the
  // five that showing 1's time needs.
  con_.pushKeys({kKeyDown, 'P', kKeyDown, kKeyDown, kKeyDown, kKeyDown});
  showing("1:15", "150", "YYNNNN", "4");
  showing("4:30", "150", "YYYYNN", "4");
  showing("9:00", "80", "YNNNNY", "5");
  // F2 saves and F10 goes back to the program screen with feature 4 still lit, which is why the
  // next open counts from 4.
  con_.pushKeys({kKeyF2, kKeyF10});
  open(2, 4);
  // Down and Tab lead to feature 2's lock. After the save the first F10 leaves the feature and the
  // second leaves the program.
  con_.pushKeys({kKeyDown, kKeyTab, 'y', kKeyF2, kKeyF10, kKeyF10});
  EXPECT_EQ(runFeaturesEditor(con_), 0);
  // No key left over means the editor took the whole script; a run that ended too soon would still
  // return 0 but leave steps behind.
  EXPECT_EQ(con_.pendingSteps(), 0u);

  FeatureInfo info;
  std::int16_t showingNo = 0;
  ASSERT_TRUE(loadFeature(4, info, showingNo));
  EXPECT_EQ(info.title, "COMET RUN");
  EXPECT_EQ(info.rating, "PG");
  EXPECT_EQ(showingNo, 1);
  Schedule s{};
  ASSERT_TRUE(loadSchedule(4, s));
  EXPECT_EQ(s[0].showTime, "1:15");
  EXPECT_EQ(s[1].showTime, "4:30");
  EXPECT_EQ(s[2].showTime, "9:00");
  // The third showing() call ended on showing 4's time and nothing was typed there, so index 3
  // must still read as unused.
  EXPECT_FALSE(showingInUse(s[3].showTime));
  EXPECT_EQ(s[0].seatCapacity, 150);
  EXPECT_EQ(s[2].seatCapacity, 80);
  EXPECT_EQ(s[2].auditorium, 5);
  // The letters given to the 9:00 showing, which is index 2 here.
  const std::array<char, 6> cats = {'Y', 'N', 'N', 'N', 'N', 'Y'};
  for (std::size_t c = 0; c < 6; ++c)
    EXPECT_EQ(categoryAvailable(s[2].categoryOnSale[c]), cats[c] == 'Y') << c;
  // The array counts from 0: index 1 is feature 2, just locked, and index 3 is the new feature 4,
  // left unlocked.
  std::array<bool, kFeatureCount> locks{};
  ASSERT_TRUE(readLockouts(locks));
  EXPECT_TRUE(locks[1]);
  EXPECT_FALSE(locks[3]);
  EXPECT_TRUE(locks[9]);  // the demo's locked feature 10 stays locked
  EXPECT_EQ(TempSite::get("data/FEATURE2.FLM"),
            "\"DUST, DAWN AND DAYBREAK\"\r\n\"HIGH PLAINS FILMS\"\r\n\"PG-13\"\r\n");
}

TEST_F(FeaturesEditor, ABadTimeIsRefusedWithItsReasonAndNothingIsWritten) {
  const auto before = snapshot();
  // Tab tries to leave the time field with 13:75 in it. The refusal holds the cursor there, and
  // the script runs out while the editor waits for another key.
  open(4);
  titleAndTime(con_, "COMET RUN", "13:75");
  con_.pushKey(kKeyTab);
  EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  EXPECT_NE(test::reasonText(con_).find(
                "\"13:75\" is not a time: hour 1-12, a colon, two-digit minutes, such as 7:05 or "
                "12:30"),
            std::string::npos)
      << test::reasonText(con_);
  EXPECT_EQ(con_.cursorRow(), 11);  // still in the time field
  EXPECT_EQ(snapshot(), before);

  // Save refuses it too, and leaving without saving writes nothing.
  MemConsole again;
  open(again, 4);
  titleAndTime(again, "COMET RUN", "7:5");
  // F2 is refused because 7:5 has one-digit minutes. F10 then asks about the unsaved changes, n
  // drops them, and the last F10 leaves the program.
  again.pushKeys({kKeyF2, kKeyF10, 'n', kKeyF10});
  EXPECT_EQ(runFeaturesEditor(again), 0);
  EXPECT_EQ(snapshot(), before);
}

// Showings in use must fill the slots from 1 on with no gap, so a time in showing 2 alone cannot
// be saved.
TEST_F(FeaturesEditor, ShowingsInUseArePacked) {
  const auto before = snapshot();
  open(4);
  con_.pushText("COMET RUN");
  con_.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown});  // showing 2's time
  con_.pushText("9:00");
  con_.pushKey(kKeyF2);
  EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  EXPECT_NE(test::reasonText(con_).find("showing 2 has a time but showing 1 has none"),
            std::string::npos)
      << test::reasonText(con_);
  // The time was typed on row 12; the refused save moves the cursor up to the empty slot that has
  // to be filled.
  EXPECT_EQ(con_.cursorRow(), 11);  // showing 1's time
  EXPECT_EQ(snapshot(), before);
}

TEST_F(FeaturesEditor, EscPutsBackTheValueTheFieldHadBeforeARefusedOne) {
  open(1);
  // Ctrl+Y empties the stored 1:00, so its return after Esc can only be the editor putting it
  // back.
  con_.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyCtrlY});
  con_.pushText("7.30");
  con_.pushKeys({kKeyTab, kKeyEsc});
  EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  // The field is five wide, so the four characters of 1:00 are followed by one blank.
  EXPECT_EQ(con_.text(11, 7, 5), "1:00 ");
  EXPECT_EQ(con_.rowText(kEditorReasonRow), std::string(80, ' '));
  EXPECT_EQ(con_.cursorRow(), 11);

  // Nothing is left changed: F10 leaves without a question.
  MemConsole again;
  open(again, 1);
  again.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyCtrlY});
  again.pushText("7.30");
  // The two F10s leave the feature and then the program; no answer is queued between them, since a
  // restored value does not count as a change.
  again.pushKeys({kKeyTab, kKeyEsc, kKeyF10, kKeyF10});
  EXPECT_EQ(runFeaturesEditor(again), 0);
  EXPECT_EQ(again.pendingSteps(), 0u);
}

TEST_F(FeaturesEditor, AShowtimeWithTicketsSoldTodayGoesOnlyAfterAQuestion) {
  // Three tickets go to the showtime that will be removed and one to showtime 1, so clearing too
  // much would show as well as clearing too little.
  ASSERT_TRUE(bookSale(1, 5, {2, 1, 0, 0, 0, 0}));
  ASSERT_TRUE(bookSale(1, 1, {1, 0, 0, 0, 0, 0}));
  const auto removeLast = [](MemConsole& con) {
    open(con, 1);
    // Five Downs reach showing 1's time and four more reach showing 5's.
    for (int i = 0; i < 9; ++i) con.pushKey(kKeyDown);  // showtime 5's time
    con.pushKeys({kKeyCtrlY, kKeyF2});
  };
  removeLast(con_);
  EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  const std::string shown = screenText(con_);
  EXPECT_NE(shown.find("Showtime 5 (10:45) holds 3 tickets sold today."), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Remove it and clear its counters?"), std::string::npos) << shown;

  // No: back on the screen, nothing written.
  const auto before = snapshot();
  MemConsole no;
  removeLast(no);
  // The first n turns down the removal, which leaves the emptied time as an unsaved change; F10
  // therefore asks, and the second n drops it.
  no.pushKeys({'n', kKeyF10, 'n', kKeyF10});
  EXPECT_EQ(runFeaturesEditor(no), 0);
  EXPECT_EQ(no.pendingSteps(), 0u);
  EXPECT_EQ(snapshot(), before);

  // Yes: the showtime goes and so do its counts; showtime 1 keeps its ticket.
  MemConsole yes;
  removeLast(yes);
  yes.pushKeys({'y', kKeyF10, kKeyF10});
  EXPECT_EQ(runFeaturesEditor(yes), 0);
  Schedule s{};
  ASSERT_TRUE(loadSchedule(1, s));
  EXPECT_FALSE(showingInUse(s[4].showTime));
  SeatCounts seats{};
  ASSERT_TRUE(readSeats(1, seats));
  EXPECT_EQ(seats[4], 0);
  EXPECT_EQ(seats[0], 1);
  // The sale of {2, 1, ...} touched the first two categories of showtime 5, so both records must
  // be back at 0. With valueOr(-1) a failed read cannot pass for a cleared count.
  RecordFile hours = std::move(RecordFile::open(attendanceFileName(1)).value());
  EXPECT_EQ(hours.readInt16(attendanceRecord(5, 1)).valueOr(-1), 0);
  EXPECT_EQ(hours.readInt16(attendanceRecord(5, 2)).valueOr(-1), 0);
  EXPECT_EQ(hours.readInt16(attendanceRecord(1, 1)).valueOr(-1), 1);
}

TEST_F(FeaturesEditor, SeatsAreWhatTheSaleScreenCanShow) {
  // Showing 1 was given 32,767 seats by another program; it stays while its field is not
  // edited.
  std::string times = "\"1:00\",32767,\"Y\",\"N\",\"N\",\"N\",\"N\",\"N\",1\r\n";
  // Six unused showings bring the file to the seven a schedule holds.
  for (int i = 0; i < 6; ++i) times += "\"\",0,\"N\",\"N\",\"N\",\"N\",\"N\",\"N\",0\r\n";
  TempSite::put("data/TIMES4.DAT", times);
  TempSite::put("data/FEATURE4.FLM", "\"COMET RUN\"\r\n\"\"\r\n\"G\"\r\n");
  struct Case {
    const char* what;
    std::vector<MemConsole::Step> keys;  // from showing 1's seats field
    std::string reason;                  // empty: saved
  };
  // The cases share one site, so their order matters: the two refused ones need the first category
  // still on sale in the file, and the last one saves it as off.
  const Case cases[] = {
      {"10,000 seats",
       {kKeyCtrlY, '1', '0', '0', '0', '0', kKeyTab},
       "\"10000\" is not a number of seats from 0 to 9999 (the sale screen shows four digits)"},
      {"no seats with a category on sale",
       {kKeyCtrlY, '0', kKeyF2},
       "showtime 1:00 has 0 seats and categories on sale: give it its seats, or take its "
       "categories off sale"},
      {"the stored 32,767 kept, the theatre changed", {kKeyTab, 'n', kKeyTab, kKeyF2}, ""},
  };
  for (const Case& c : cases) {
    MemConsole con;
    open(con, 4);
    con.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyTab});
    for (const MemConsole::Step& k : c.keys) con.pushKeys({k});
    // No case queues a final F10, so even the one that saves ends with the script running out.
    EXPECT_THROW(runFeaturesEditor(con), ScriptExhausted) << c.what;
    Schedule s{};
    ASSERT_TRUE(loadSchedule(4, s));
    // Holds for every case: the first two are refused before anything is written, and the last
    // passes through the seats field without editing it.
    EXPECT_EQ(s[0].seatCapacity, 32767) << c.what;
    if (c.reason.empty()) {
      // The category turned off is the sign that the save took place, since the seats read the
      // same either way.
      EXPECT_FALSE(categoryAvailable(s[0].categoryOnSale[0])) << c.what << ": not saved";
    } else {
      EXPECT_EQ(test::reasonText(con), c.reason) << c.what;
      EXPECT_TRUE(categoryAvailable(s[0].categoryOnSale[0])) << c.what;
    }
  }
}

TEST_F(FeaturesEditor, FullCategoryNamesAndPlainWords) {
  std::string cfg = TempSite::get("data/QVS.CFG");
  const auto at = cfg.find("\r\nSENIOR\r\n");
  ASSERT_NE(at, std::string::npos);
  // The ten characters replaced are the six of SENIOR and a line end of two on each side. The new
  // name has eleven, so it tests a heading longer than the demo's.
  cfg.replace(at, 10, "\r\nSENIOR CITZ\r\n");
  TempSite::put("data/QVS.CFG", cfg);
  open(1);
  con_.pushKeys({kKeyCtrlY});
  con_.pushText("THE LONG VOYAGE");
  con_.pushKey(kKeyF2);
  EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  // A heading may stand on either of two rows, so both are searched.
  const std::string heads = con_.rowText(9) + con_.rowText(10);
  for (const char* name : {"ADULT", "CHILD", "SENIOR CITZ", "MATINEE", "STUDENT", "GROUP"})
    EXPECT_NE(heads.find(name), std::string::npos) << name << "\n" << screenText(con_);
  EXPECT_EQ(con_.text(5, 2, 12), "Description ");
  EXPECT_NE(con_.rowText(kEditorReasonRow).find("Saved the title."), std::string::npos)
      << screenText(con_);
  // The reason row speaks in plain words; file paths belong to the detail row below, checked next.
  EXPECT_EQ(con_.rowText(kEditorReasonRow).find("data\\"), std::string::npos);
  EXPECT_NE(con_.rowText(kEditorDetailRow).find("Files written: data\\FEATURE1.FLM"),
            std::string::npos)
      << screenText(con_);
}

TEST_F(FeaturesEditor, ANewTitleOverSoldTicketsWarnsWithTheCount) {
  ASSERT_TRUE(bookSale(1, 1, {2, 0, 1, 0, 0, 0}));
  // Feature 1 is lit when the program screen opens, so Enter alone opens it.
  const auto retitle = [&](MemConsole& con) {
    con.pushKey(kKeyEnter);  // feature 1
    con.pushKey(kKeyCtrlY);
    con.pushText("COMET RUN");
    con.pushKey(kKeyF2);
  };
  retitle(con_);
  EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  const std::string shown = screenText(con_);
  EXPECT_NE(shown.find("Feature 1 holds 3 tickets sold today for"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"THE LONG VOYAGE HOME\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("C clears its counters, K keeps them, Esc goes back"), std::string::npos)
      << shown;

  struct Case {
    int answer;
    const char* title;
    int sold;
  };
  // Esc has to come first: it leaves the old title in the file for the second case, while k saves
  // the new one. Both keep the 3 sold tickets.
  for (const Case& c : {Case{kKeyEsc, "THE LONG VOYAGE HOME", 3}, Case{'k', "COMET RUN", 3}}) {
    MemConsole con;
    retitle(con);
    con.pushKey(c.answer);
    // After Esc the typed title is still unsaved, so F10 asks and n drops it; after k it is saved
    // and F10 leaves at once.
    if (c.answer == kKeyEsc)
      con.pushKeys({kKeyF10, 'n', kKeyF10});
    else
      con.pushKeys({kKeyF10, kKeyF10});
    EXPECT_EQ(runFeaturesEditor(con), 0);
    FeatureInfo info;
    ASSERT_TRUE(readFeatureFile(1, info));
    EXPECT_EQ(info.title, c.title);
    int sold = 0;
    ASSERT_TRUE(readTicketsSold(1, sold));
    EXPECT_EQ(sold, c.sold);
  }
  // Back to the old title, then a new one clearing the counters.
  ASSERT_TRUE(writeFeatureFile(1, {"THE LONG VOYAGE HOME", "SILVER REEL PICTURES", "PG"}));
  MemConsole con;
  retitle(con);
  con.pushKeys({'C', kKeyF10, kKeyF10});
  EXPECT_EQ(runFeaturesEditor(con), 0);
  int sold = -1;
  ASSERT_TRUE(readTicketsSold(1, sold));
  EXPECT_EQ(sold, 0);
  SeatCounts seats{};
  ASSERT_TRUE(readSeats(1, seats));
  EXPECT_EQ(seats[0], 0);
}

TEST_F(FeaturesEditor, ClearingAFeatureAsksBeforeItsCounters) {
  ASSERT_TRUE(bookSale(3, 2, {4, 0, 0, 0, 0, 0}));
  // Two Downs light feature 3, F8 asks to clear it, and y agrees. The script stops at the second
  // question, the one about the counters.
  con_.pushKeys({kKeyDown, kKeyDown, kKeyF8, 'y'});
  EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  const std::string shown = screenText(con_);
  EXPECT_NE(shown.find("Feature 3 holds 4 tickets sold today."), std::string::npos) << shown;
  // The slot is already empty; its counters wait for the answer.
  FeatureInfo info;
  ASSERT_TRUE(readFeatureFile(3, info));
  EXPECT_EQ(info.title, "");
  Schedule s{};
  ASSERT_TRUE(loadSchedule(3, s));
  EXPECT_FALSE(showingInUse(s[0].showTime));
  int sold = 0;
  ASSERT_TRUE(readTicketsSold(3, sold));
  EXPECT_EQ(sold, 4);

  // The run above emptied the slot but not its counters, so a title is put back to give F8
  // something to clear while the 4 tickets still stand.
  ASSERT_TRUE(writeFeatureFile(3, {"MIDNIGHT AT THE LIGHTHOUSE", "", "r"}));
  MemConsole con;
  con.pushKeys({kKeyDown, kKeyDown, kKeyF8, 'y', 'y', kKeyF10});
  EXPECT_EQ(runFeaturesEditor(con), 0);
  ASSERT_TRUE(readTicketsSold(3, sold));
  EXPECT_EQ(sold, 0);

  // Saying no to the first question changes nothing.
  ASSERT_TRUE(writeFeatureFile(3, {"MIDNIGHT AT THE LIGHTHOUSE", "", "r"}));
  const auto before = snapshot();
  MemConsole no;
  no.pushKeys({kKeyDown, kKeyDown, kKeyF8, 'n', kKeyF10});
  EXPECT_EQ(runFeaturesEditor(no), 0);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(FeaturesEditor, TheRatingTable) {
  // The y goes to the second rating, whose flag is Y in the file below; Down and Shift+Tab then
  // lead to the third rating's code. It is typed as pg-12 and stored in capitals.
  con_.pushKeys({kKeyF4, kKeyDown, kKeyTab, 'y', kKeyDown, kKeyShiftTab, kKeyCtrlY});
  con_.pushText("pg-12");
  con_.pushKeys({kKeyF2, kKeyF10, kKeyF10});
  EXPECT_EQ(runFeaturesEditor(con_), 0);
  EXPECT_EQ(TempSite::get("data/RATINGS.DAT"),
            "\"G\"\r\n\"PG\"\r\n\"PG-12\"\r\n\"R\"\r\n\"NC-17\"\r\n\"NR\"\r\n"
            "\"GENERAL AUDIENCES\"\r\n\"PARENTAL GUIDANCE\"\r\n\"PARENTS "
            "CAUTIONED\"\r\n\"RESTRICTED\"\r\n"
            "\"ADULTS ONLY\"\r\n\"NOT RATED\"\r\n"
            "\"N\"\r\n\"Y\"\r\n\"N\"\r\n\"Y\"\r\n\"N\"\r\n\"N\"\r\n");
}

TEST_F(FeaturesEditor, AFeatureWhoseFilesCannotBeReadIsNotOpened) {
  const auto before = snapshot();
  con_.pushKey(kKeyEnter);
  {
    // The injector lives only in this block, so the checks after it read the files normally.
    FaultInjector inject;
    inject.failFrom(Sys::Pread, 1, EIO);
    EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  }
  const std::string shown = screenText(con_);
  EXPECT_NE(shown.find("Feature 1 cannot be edited"), std::string::npos) << shown;
  // This failed read shows 57 and the full disk in the next test shows 61, so the screen tells the
  // two apart.
  EXPECT_NE(shown.find("57"), std::string::npos) << shown;
  EXPECT_EQ(snapshot(), before);
}

TEST_F(FeaturesEditor, ADiskThatFillsKeepsTheOldFileAndSaysSo) {
  const auto before = snapshot();
  open(1);
  con_.pushKeys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyCtrlY});
  con_.pushText("2:00");
  con_.pushKey(kKeyF2);
  {
    FaultInjector inject;
    // Fails from the first write on, so the save cannot get even one record out.
    inject.failFrom(Sys::Pwrite, 1, ENOSPC);
    EXPECT_THROW(runFeaturesEditor(con_), ScriptExhausted);
  }
  const std::string shown = screenText(con_);
  EXPECT_NE(shown.find("Feature 1 not saved"), std::string::npos) << shown;
  EXPECT_NE(shown.find("61"), std::string::npos) << shown;
  EXPECT_NE(shown.find("keeps its old contents"), std::string::npos) << shown;
  // The snapshot lists every regular file under data, so it would also catch a half-written extra
  // file left behind.
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace box
