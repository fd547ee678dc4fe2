// Whole runs of the terminal on the in-memory console: start-up, keys, sale entry, cancel,
// exit, blanker, the builds' differences.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file.h"
#include "terminal/site.h"

namespace box {
namespace {

using test::cp437;
using test::expectDrawn;
using test::runOnce;
using test::RunOutcome;
using test::TerminalSite;

// One moment serves both the site's files and the consoles, so that the two agree on the date.
constexpr DateTime kToday{2026, 12, 24, 14, 0, 0};

// The files of the site last for the whole test, while a console holds the keys and screen of one
// run. A test that makes a second console therefore starts the program again on what the first run
// left behind.
class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    site.standard(kToday);
    // The prices of the sale example: F1 at 6.50 (6.25 + 0.25), F3 at 4.00.
    site.config({"ADULT", "CHILD", "SENIOR", "MATINEE", "STUDENT", "GROUP"},
                {6.25f, 0.25f, 5.00f, 0.0f, 4.00f, 0.0f, 3.00f, 0.0f, 4.50f, 0.0f, 2.00f, 0.0f});
  }
  TerminalSite site;
  MemConsole con{kToday};
};

TEST_F(TerminalRun, StartUpDrawsTheSaleScreenOfTheCurrentFeature) {
  // No keys are queued, so the run draws its screen and stops at the first wait for one, which is
  // reported as Waiting.
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.text(3, 31, 20), "  THE TEST FEATURE  ");
  EXPECT_EQ(con.text(4, 31, 20), "     Rated: PG      ");
  EXPECT_EQ(con.text(6, 9, 4), "1:00");
  EXPECT_EQ(con.cell(6, 9).bg, kLightGrey);  // the current showing
  EXPECT_EQ(con.text(6, 19, 4), "4:00");
  EXPECT_EQ(con.cell(6, 19).bg, kBlue);
  EXPECT_EQ(con.text(11, 9, 5), "ADULT");
  EXPECT_EQ(con.text(11, 21, 6), "$ 6.50");
  EXPECT_EQ(con.cell(11, 21).fg, kBrightWhite);
  EXPECT_EQ(con.cell(13, 9).fg, kDarkGrey);  // category 3 is not on sale at 1:00
  EXPECT_EQ(con.text(3, 75, 4), " 200");
  EXPECT_EQ(con.text(25, 1, 14), "  Terminal #1 ");
  EXPECT_EQ(con.text(19, 53, 12), "  LAST SALE:");
  EXPECT_EQ(con.text(22, 42, 15), "Printer Driver:");
  EXPECT_EQ(con.text(22, 59, 12), "TEST PRINTER");
  EXPECT_EQ(con.text(23, 62, 13), "No Pulse Sent");
}

TEST_F(TerminalRun, NextShowingTurnsItsCategoryBright) {
  con.pushKeys({kKeyF10});
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  // The chosen showing is stored as well as drawn, so the next start-up would open on it.
  EXPECT_EQ(site.readInt16("showtime.dat", 1), 2);
  EXPECT_EQ(con.cell(6, 19).bg, kLightGrey);
  EXPECT_EQ(con.cell(6, 9).bg, kBlue);
  // Category 3 was dark at 1:00, as the start-up test checks. It is on sale at the second showing,
  // and both its name and its price must change.
  EXPECT_EQ(con.cell(13, 9).fg, kBrightWhite);
  EXPECT_EQ(con.cell(13, 21).fg, kBrightWhite);
}

TEST_F(TerminalRun, WithoutAChosenFeatureSelectionOpensFirst) {
  // Record 1 holds the current feature; 0 stands for none.
  site.int16("lastmove.dat", 1, 0);
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.text(5, 20, 30), std::string(14, ' ') + "SELECT FEATURE" + "  ");
  EXPECT_EQ(con.text(8, 12, 5), "  F1 ");

  // A feature whose title is empty counts as none.
  site.int16("lastmove.dat", 1, 1);
  // The stored feature is 1 again, so only its empty title can open the selection. The second
  // feature has a title and is listed without the quotes of its file.
  site.text("FEATURE1.FLM", {"", "x", "PG"});
  site.text("FEATURE2.FLM", {"\"SECOND\"", "x", "PG"});
  MemConsole again(kToday);
  EXPECT_EQ(runOnce(again), RunOutcome::Waiting);
  // The heading starts at column 20 here and ESC is offered, whereas with no stored feature it
  // started at column 34, after 14 blanks.
  EXPECT_EQ(again.text(5, 20, 14), "SELECT FEATURE");
  EXPECT_EQ(again.text(5, 40, 3), "ESC");
  EXPECT_EQ(again.text(10, 19, 6), "SECOND");
}

TEST_F(TerminalRun, CategoryKeysCountTicketsAndShowTheTotal) {
  con.pushKeys({kKeyF1, kKeyF1, kKeyF3});
  // The third Y puts category 3 on sale at 1:00. Without it F3 would count nothing, as F4 does in
  // the test of the other keys.
  site.text("TIMES1.DAT", {"\"1:00\",200,Y,Y,Y,N,N,N,3"});
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.text(11, 31, 4), "   2");
  // Two at 6.50 make 13.00, and with one at 4.00 the total is 17.00.
  EXPECT_EQ(con.text(11, 39, 9), "$   13.00");
  EXPECT_EQ(con.text(13, 31, 4), "   1");
  EXPECT_EQ(con.text(13, 39, 9), "$    4.00");
  EXPECT_EQ(con.text(11, 67, 10), "$    17.00");
  // During a sale F7 cancels; with no ticket counted the same place offers refunds.
  EXPECT_EQ(con.text(22, 3, 18), "[F7] = CANCEL     ");
  EXPECT_EQ(con.text(14, 54, 8), "SPACEBAR");
  EXPECT_EQ(con.text(14, 62, 15), " = PRINT TICKET");
}

TEST_F(TerminalRun, CancelClearsTheSaleAndEnablesFeatureKeysAgain) {
  site.text("TIMES1.DAT", {"\"1:00\",200,Y,Y,Y,N,N,N,3", "\"4:00\",200,Y,Y,Y,N,N,N,3"});
  // F10 is off during the sale; after the cancel it moves the showing on.
  con.pushKeys({kKeyF1, kKeyF3, kKeyF10, kKeyF7, kKeyF10});
  // Taken before the run and compared after it, to show that a cancelled sale does not write this
  // file.
  auto before = std::filesystem::last_write_time(site.find("lastmove.dat"));
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.text(11, 31, 4), "   0");
  EXPECT_EQ(con.text(13, 31, 4), "   0");
  EXPECT_EQ(con.text(11, 67, 10), "$     0.00");
  EXPECT_EQ(con.text(22, 3, 18), "[F7] = REFUNDS    ");
  // Showing 2 is one step on from showing 1, so only the F10 after the cancel counted.
  EXPECT_EQ(site.readInt16("showtime.dat", 1), 2);
  // Nothing was booked: the count of seats sold is still 0.
  EXPECT_EQ(site.readInt16("SEAT1.DAT", 10), 0);
  EXPECT_EQ(std::filesystem::last_write_time(site.find("lastmove.dat")), before);
}

TEST_F(TerminalRun, CompletedSaleShowsTheLastSaleAndMayReturnToFeatures) {
  site.text("TIMES1.DAT", {"\"1:00\",200,Y,Y,Y,N,N,N,3"});
  // The ticket needs somewhere to go, so the printer port is a file in the site.
  setenv("LPT1", (site.root() / "lpt1.out").c_str(), 1);
  con.pushKeys({kKeyF1, kKeyF1, kKeyF3, kKeySpace});
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  // The finished total moves to the last-sale field while the counts go back to 0 for the next
  // customer. Both the screen and SEAT1.DAT then show 2 + 1 = 3 seats sold.
  EXPECT_EQ(con.text(19, 67, 10), "$    17.00");
  EXPECT_EQ(con.text(11, 31, 4), "   0");
  EXPECT_EQ(con.text(3, 17, 4), "   3");
  EXPECT_EQ(site.readInt16("SEAT1.DAT", 10), 3);

  // With the return flag set, the first completed sale of a run opens feature selection.
  site.int16("station1.dat", 32, 1);
  // A second run on the same files, so its one ticket brings the seats sold from 3 to 4.
  MemConsole back(kToday);
  back.pushKeys({kKeyF1, kKeySpace});
  EXPECT_EQ(runOnce(back), RunOutcome::Waiting);
  unsetenv("LPT1");
  EXPECT_EQ(back.text(5, 20, 14), "SELECT FEATURE");
  EXPECT_EQ(back.text(21, 31, 11), "LAST SALE: ");
  EXPECT_EQ(back.text(21, 42, 8), "$   6.50");
  EXPECT_EQ(site.readInt16("SEAT1.DAT", 10), 4);
}

// The show time comes from the showing the run started on, not only from an F10 press.
TEST_F(TerminalRun, TicketAndJournalCarryTheCurrentShowTime) {
  // The run starts on the third showing, at 7:05, and no F10 is pressed: the time has to come from
  // the start-up.
  site.int16("showtime.dat", 1, 3);
  const auto lpt1 = site.root() / "lpt1.out";
  setenv("LPT1", lpt1.c_str(), 1);
  con.pushKeys({kKeyF1, kKeySpace});
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  unsetenv("LPT1");

  std::ifstream j(site.find("journal.jnl"), std::ios::binary);
  const std::string journal{std::istreambuf_iterator<char>(j), {}};
  // The check below reads 34 characters from offset 8, up to 42, so a shorter journal has to stop
  // the test here.
  ASSERT_GE(journal.size(), 42u) << journal;
  // Time, three blanks, the title, three blanks, the show time, then blanks to column 43.
  EXPECT_EQ(journal.substr(8, 34), "   THE TEST FEATURE   7:05" + std::string(8, ' '));

  std::ifstream p(lpt1, std::ios::binary);
  const std::string ticket{std::istreambuf_iterator<char>(p), {}};
  EXPECT_NE(ticket.find("DEC 24  7:05"), std::string::npos) << ticket;
}

TEST_F(TerminalRun, OtherKeysDoNothing) {
  con.pushKeys({'a', kKeyEnter, kKeyEsc, kKeyF4, kKeyF11, kKeyRight, '7'});
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.text(14, 31, 4), "   0");  // F4 is not on sale
  EXPECT_EQ(con.text(22, 3, 18), "[F7] = REFUNDS    ");
  EXPECT_EQ(site.readInt16("station1.dat", 32), 0);
}

TEST_F(TerminalRun, ExitStoresTheFeatureAndEnds) {
  // Any value but 0 will do: it lets the test see that the exit really writes 0 to this record.
  site.int16("lastmove.dat", 3, 9);
  con.pushKeys({kKeyF2, kKeyF8});
  EXPECT_EQ(runOnce(con), RunOutcome::End);
  EXPECT_EQ(site.readInt16("lastmove.dat", 1), 1);
  EXPECT_EQ(site.readInt16("lastmove.dat", 3), 0);
  EXPECT_EQ(con.rowText(12), std::string(80, ' '));
}

TEST_F(TerminalRun, AfterF6TheExitKeyIsOff) {
  // The sixth flag puts category 6 on sale, so that F6 counts a ticket.
  site.text("TIMES1.DAT", {"\"1:00\",200,Y,Y,Y,N,N,Y,3"});
  con.pushKeys({kKeyF6, kKeyF8});
  // Waiting, not End: the F8 was read and ignored.
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.text(16, 31, 4), "   1");
}

TEST_F(TerminalRun, ExitAsksForThePasswordWhenOptionsSayY) {
  // A small y is enough to ask for the password; other tests write a capital.
  site.textRecord("options.dat", 9, "y");
  // The stored password is padded to eight places. Typing it in small letters without the blanks
  // still matches.
  site.textRecord("zltpass.dat", 1, "SECRET  ");
  // A marker file, which a proper exit has to remove.
  std::ofstream(site.root() / "systemup.$$$") << "up";
  con.pushKeys({kKeyF8});
  con.pushText("secret");
  con.pushKeys({kKeyEnter});
  EXPECT_EQ(runOnce(con), RunOutcome::End);
  EXPECT_FALSE(std::filesystem::exists(site.root() / "systemup.$$$"));
  // The next line indexes two back from the end, so fewer than two tones must stop the test. Only
  // the last two are compared, as earlier steps may sound their own.
  ASSERT_GE(con.tones().size(), 2u);
  EXPECT_EQ(con.tones()[con.tones().size() - 2], (Tone{300, 2}));
  EXPECT_EQ(con.tones().back(), (Tone{400, 2}));
}

TEST_F(TerminalRun, ExitPasswordBoxOverTheRedrawnBottomRow) {
  site.textRecord("options.dat", 9, "Y");
  site.textRecord("zltpass.dat", 1, "SECRET  ");
  con.pushKeys({kKeyF8});
  // F8 is the only key, so the run stops with the box open and the field empty.
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);  // in the password field
  constexpr int W = kBrightWhite, Br = kBrown, D = kDarkGrey, K = kBlack, G = kLightGrey;
  // The box is 1 + 57 + 1 = 59 wide and covers columns 11 to 69, so whatever the rows below it
  // show from column 70 on stays visible. On row 21 the prompt ends at column 49 and the entry
  // field takes 51 to 58, eight places like the stored password.
  expectDrawn(con, {
                       // Row 23 from column 12.
                       {23, 12, "IT       [", D, K},
                       {23, 22, "F10", G, K},
                       {23, 25, "] = SHOWTIME     [", D, K},
                       {23, 43, "F12", G, K},
                       {23, 46, "] = MENU       [", D, K},
                       {23, 62, cp437(27) + "4", G, K},
                       {23, 64, "] = FLAS", D, K},
                       // The box.
                       {20, 11, cp437(218) + cp437(196, 57) + cp437(191), W, Br},
                       {21, 11, cp437(179), W, Br},
                       {21, 12, std::string(11, ' '), Br, Br},
                       {21, 23, "PASSWORD REQUIRED TO EXIT: ", W, Br},
                       {21, 50, " ", Br, Br},
                       {21, 51, std::string(8, ' '), K, G},
                       {21, 59, std::string(10, ' '), Br, Br},
                       {21, 69, cp437(179), W, Br},
                       {22, 11, cp437(192) + cp437(196, 57) + cp437(217), W, Br},
                       {21, 70, "LT", D, K},
                       {22, 70, "TO", D, K},
                   });
  EXPECT_EQ(con.cursorRow(), 21);
  // The first place of the entry field, where typing starts.
  EXPECT_EQ(con.cursorCol(), 51);

  site.int16("station1.dat", 32, 1);
  MemConsole back(kToday);
  back.pushKeys({kKeyF8});
  EXPECT_EQ(runOnce(back), RunOutcome::Waiting);
  // The return flag changes the label that the box covers, and the piece sticking out at column 70
  // is now AL instead of TO.
  EXPECT_EQ(back.text(22, 70, 2), "AL");
}

// A reaction that restarts, met deep inside a step (the seat display of the screen build), ends
// the run there: nothing after it waits for the cashier.
TEST_F(TerminalRun, ARestartChosenInsideTheScreenBuildEndsTheRun) {
  const std::filesystem::path seats = site.find("SEAT1.DAT");
  std::filesystem::remove(seats);
  std::filesystem::create_directory(seats);  // opening it is a path/file access error
  con.pushAdvance(1000);                     // the sharing-violation screen's pause
  // No key is queued, so a step that went on to wait would end as Waiting instead of Restart.
  EXPECT_EQ(runOnce(con), RunOutcome::Restart);
  EXPECT_EQ(con.text(3, 27, 30), "*** FILE SHARING VIOLATION ***");
}

TEST_F(TerminalRun, WrongPasswordShowsTheMessageAndRestarts) {
  site.textRecord("options.dat", 9, "Y");
  site.textRecord("zltpass.dat", 1, "SECRET  ");
  con.pushKeys({kKeyF8});
  con.pushText("GUESS");
  // Enter ends the entry and the blank answers "Press Any Key".
  con.pushKeys({kKeyEnter, ' '});
  EXPECT_EQ(runOnce(con), RunOutcome::Restart);
  expectDrawn(con, {{21, 20, "   INCORRECT PASSWORD!  ", kBrightWhite, kBrown, true},
                    {21, 44, "  Press Any Key      ", kYellow, kBrown}});
  EXPECT_FALSE(con.cursorVisible());
}

TEST_F(TerminalRun, RefundsAskForThePasswordWhenBothFilesSayY) {
  site.textRecord("options.dat", 9, "Y");
  site.textRecord("zltpass.dat", 1, "SECRET  ");
  // The refund question needs this record as well as the one in options.dat. The exit tests leave
  // it alone and are asked all the same.
  site.textRecord("zltpass.dat", 3, "y");
  con.pushKeys({kKeyF7});
  con.pushText("WRONG");
  con.pushKeys({kKeyEnter, 'x'});
  EXPECT_EQ(runOnce(con), RunOutcome::Restart);
  EXPECT_EQ(con.tones().back(), (Tone{400, 2}));
  EXPECT_EQ(con.text(21, 20, 24), "   INCORRECT PASSWORD!  ");
  EXPECT_EQ(con.suspends(), 0);  // the refund program was not started
  // The stored feature is untouched, so the restarted terminal would open on the same one.
  EXPECT_EQ(site.readInt16("lastmove.dat", 1), 1);
}

TEST_F(TerminalRun, FglBuildsLeaveWithoutAQuestion) {
  site.textRecord("options.dat", 9, "Y");
  site.textRecord("zltpass.dat", 1, "SECRET  ");
  // The files ask for a password, yet F8 alone ends these builds. A new console for each one
  // starts its list of tones empty.
  for (TerminalBuild build : {TerminalBuild::Boca, TerminalBuild::Pa2002}) {
    MemConsole c(kToday);
    c.pushKeys({kKeyF8});
    EXPECT_EQ(runOnce(c, build), RunOutcome::End);
    EXPECT_EQ(c.tones().size(), 0u);
  }
}

TEST_F(TerminalRun, RightArrowFlipsTheReturnFlagOnlyInThePa2002Build) {
  con.pushKeys({kKeyRight});
  // The same key on the same files, first in a build that ignores it, so the flag is still 0 for
  // the run after.
  EXPECT_EQ(runOnce(con, TerminalBuild::Receipt), RunOutcome::Waiting);
  EXPECT_EQ(site.readInt16("station1.dat", 32), 0);

  MemConsole pa(kToday);
  pa.pushKeys({kKeyRight});
  EXPECT_EQ(runOnce(pa, TerminalBuild::Pa2002), RunOutcome::Waiting);
  EXPECT_EQ(site.readInt16("station1.dat", 32), 1);

  // The flag is 1 from the run before, so two presses take it to 0 and back to 1.
  MemConsole twice(kToday);
  twice.pushKeys({kKeyRight, kKeyRight});
  EXPECT_EQ(runOnce(twice, TerminalBuild::Pa2002), RunOutcome::Waiting);
  EXPECT_EQ(site.readInt16("station1.dat", 32), 1);

  // Only 0 and 1 are flipped; another value stays as it is.
  site.int16("station1.dat", 32, 2);
  MemConsole other(kToday);
  other.pushKeys({kKeyRight});
  EXPECT_EQ(runOnce(other, TerminalBuild::Pa2002), RunOutcome::Waiting);
  EXPECT_EQ(site.readInt16("station1.dat", 32), 2);

  // After the first ticket of a sale the key does nothing.
  site.int16("station1.dat", 32, 0);
  MemConsole selling(kToday);
  // F1 opens a sale first, and the flag must then still be 0.
  selling.pushKeys({kKeyF1, kKeyRight});
  EXPECT_EQ(runOnce(selling, TerminalBuild::Pa2002), RunOutcome::Waiting);
  EXPECT_EQ(site.readInt16("station1.dat", 32), 0);
}

TEST_F(TerminalRun, BlankerStartsAfterThirtyOneIdleSecondsAndRestarts) {
  site.config({"A", "B", "C", "D", "E", "F"}, std::vector<float>(12, 1.0f), 1);
  // The tick of the start-up counts as the first idle second.
  con.pushAdvance(29'000);
  // 29 seconds and the start-up tick make 30, which idleMinutes rounds to 0, so nothing happens
  // yet.
  EXPECT_EQ(runOnce(con), RunOutcome::Waiting);
  EXPECT_EQ(con.suspends(), 0);

  MemConsole idle(kToday);
  // One second more makes 31, which rounds to a full minute and starts the blanker.
  idle.pushAdvance(30'000);
  EXPECT_EQ(runOnce(idle), RunOutcome::Restart);
  EXPECT_EQ(idle.suspends(), 1);
  // The console is given up and taken back once each; a missing resume would leave the screen with
  // the blanker.
  EXPECT_EQ(idle.resumes(), 1);
}

TEST_F(TerminalRun, SecondCopyShowsAlreadyRunning) {
  // The test plays the first copy: it holds the lock on the whole file for as long as this object
  // lives, which has to be past the run.
  Result<File> lock = File::open("data\\vendr1.dat", OpenMode::Record);
  ASSERT_TRUE(lock.isOk());
  ASSERT_TRUE(lock->lockWhole(LockWait::Try).isOk());
  con.pushKeys({' '});
  EXPECT_EQ(runOnce(con), RunOutcome::End);
  // The screen itself beeps once, as its own test counts; the other beep comes from elsewhere in
  // the run.
  EXPECT_EQ(con.beeps(), 2);
}

TEST_F(TerminalRun, MissingJournalPointerShowsNotInitialised) {
  site.remove("log.dat");
  // The key lets the run pass the screen and end; without it the result would be Waiting.
  con.pushKeys({' '});
  EXPECT_EQ(runOnce(con), RunOutcome::End);
  EXPECT_EQ(con.rowText(3), std::string(80, ' '));  // cleared after the key
}

}  // namespace
}  // namespace box
