// The clock line, the day of the week, the blanker's minutes, the status line and the error
// screens.
#include <gtest/gtest.h>

#include "terminal/parts.h"
#include "terminal/site.h"

namespace box {
namespace {

using test::expectDrawn;
using test::runOnce;
using test::RunOutcome;
using test::TerminalSite;

struct ClockCase {
  int hour, minute;
  const char* shown;  // row 1 from column 70
};

TEST(ClockLine, TwelveHourTimeWithTwoDigitMinutes) {
  // Hour 0 shows as 12 am and hour 12 as 12 pm. For 13:07 a blank takes the place of the missing
  // tens digit, so the text stays 11 wide and ends at column 80.
  const ClockCase cases[] = {{0, 30, "12:30 am   "},
                             {12, 5, "12:05 pm   "},
                             {13, 7, " 1:07 pm   "},
                             {11, 59, "11:59 am   "},
                             {23, 0, "11:00 pm   "}};
  for (const ClockCase& c : cases) {
    MemConsole con(DateTime{2001, 9, 21, c.hour, c.minute, 0});
    TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
    drawClockLine(ctx);
    EXPECT_EQ(con.text(1, 70, 11), c.shown) << c.hour << ":" << c.minute;
  }
}

TEST(ClockLine, DateFieldDayNameAndColours) {
  MemConsole con(DateTime{2001, 9, 21, 10, 0, 0});
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  // The same day as the console's clock, so the date is drawn steady; the second half of the test
  // changes only this value.
  ctx.state.salesDate = "09-21-2001";
  drawClockLine(ctx);
  // The four fields cover row 1 without a gap: 27 + 32 + 10 + 11 = 80 columns. A change to one
  // width has to be made up in another.
  expectDrawn(con, {{1, 1, "   September 21, 2001      ", kBrightWhite, kBrown},
                    {1, 28, " Quorvane Cinema Software       ", kBrightWhite, kBrown},
                    {1, 60, "   Friday ", kBrightWhite, kBrown},
                    {1, 70, "10:00 am   ", kBrightWhite, kBrown},
                    {2, 1, std::string(50, ' '), kLightGrey, kBlue}});
  EXPECT_EQ(con.text(1, 1, 27), "   September 21, 2001      ");
  EXPECT_EQ(con.text(1, 28, 32), " Quorvane Cinema Software       ");
  EXPECT_EQ(con.text(1, 60, 10), "   Friday ");
  EXPECT_EQ(con.cell(1, 4).fg, kBrightWhite);
  EXPECT_FALSE(con.cell(1, 4).blink);
  EXPECT_EQ(con.cell(1, 4).bg, kBrown);
  EXPECT_EQ(con.cell(2, 50).bg, kBlue);

  // Another sales date makes the date blink yellow.
  ctx.state.salesDate = "09-20-2001";
  // Drawn again over the same console. Only the date may react to the sales date, so the time at
  // column 70 has to stay steady.
  drawClockLine(ctx);
  EXPECT_EQ(con.cell(1, 1).fg, kYellow);
  EXPECT_TRUE(con.cell(1, 4).blink);
  EXPECT_FALSE(con.cell(1, 70).blink);

  // The day takes two places, so the 5th has an extra blank before it. The text is 13 characters
  // and 11 blanks pad it to 24, which with three blanks in front makes the 27 columns of the date
  // on row 1.
  EXPECT_EQ(clockDateField(5, 5, 2001), "May  5, 2001 " + std::string(11, ' '));
  EXPECT_EQ(clockDateField(5, 5, 2001).size(), 24u);
}

TEST(DayOfWeek, NamesForTheSupportedYears) {
  // Names are right-aligned in nine places, the length of "Wednesday". The cases take the first
  // and last supported day, 1 January 1901 and 31 December 2099, and the step from 29 February to
  // 1 March 2000, a leap year by the rule of 400. A year just outside either end gives an empty
  // text.
  EXPECT_EQ(dayOfWeek(1, 1, 1901), "  Tuesday");
  EXPECT_EQ(dayOfWeek(2, 29, 2000), "  Tuesday");
  EXPECT_EQ(dayOfWeek(3, 1, 2000), "Wednesday");
  EXPECT_EQ(dayOfWeek(12, 24, 2026), " Thursday");
  EXPECT_EQ(dayOfWeek(12, 31, 2099), " Thursday");
  EXPECT_EQ(dayOfWeek(6, 1, 1900), "");
  EXPECT_EQ(dayOfWeek(6, 1, 2100), "");
}

TEST(Blanker, IdleSecondsToMinutesRoundHalfToEven) {
  // The halves decide the rule: 30 s is 0.5 and goes to 0, 90 s is 1.5 and goes to 2, 150 s is 2.5
  // and goes to 2 as well. One second past a half rounds up, as 31 and 151 show.
  const std::pair<int, int> cases[] = {{29, 0}, {30, 0},  {31, 1},  {89, 1},
                                       {90, 2}, {150, 2}, {151, 3}, {32761, 546}};
  for (auto [seconds, minutes] : cases) EXPECT_EQ(idleMinutes(seconds), minutes) << seconds;
}

TEST(StartTime, TwelveHourWithoutLeadingZero) {
  // Unlike the clock line, this text has no am or pm and no blank in front, so its length varies
  // between 4 and 5.
  EXPECT_EQ(startTimeText(19, 5), "7:05");
  EXPECT_EQ(startTimeText(0, 0), "12:00");
  EXPECT_EQ(startTimeText(12, 30), "12:30");
}

TEST(StatusLine, BannerOrSalesDateWarning) {
  TerminalSite site;
  // The second line is the sales date. It matches the console's clock below, which is what brings
  // the banner instead of the warning.
  site.text("log.dat", {"data\\j.jnl", "12-24-2026"});
  MemConsole con(DateTime{2026, 12, 24, 9, 0, 0});
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  drawStatusLine(ctx);
  EXPECT_EQ(con.text(25, 1, 14), "  Terminal #1 ");
  // The banner is read back and then given to expectDrawn as its own expected text: that call
  // checks place and colours, and the search for one word checks the content.
  std::string banner = con.text(25, 23, 30);
  EXPECT_NE(banner.find("Varnoquil"), std::string::npos) << banner;
  expectDrawn(con, {{25, 1, "  Terminal #1 ", kBrightWhite, kBrown},
                    {25, 23, banner, kBrightWhite, kBrown},
                    {25, 72, "k Free", kBrightWhite, kBrown}});
  // Free memory in thousands: never an overflow mark, always "k Free" at column 72.
  EXPECT_EQ(con.text(25, 72, 6), "k Free");
  EXPECT_EQ(con.text(25, 69, 9).find('%'), std::string::npos);

  // The file still says the 24th, so the clock alone, one day on, causes the warning.
  MemConsole later(DateTime{2026, 12, 25, 9, 0, 0});
  TerminalContext next(later, buildTraits(TerminalBuild::Receipt), {});
  drawStatusLine(next);
  EXPECT_EQ(later.text(25, 18, 48), "Sales Date (12/24/26) differs from system date! ");
  expectDrawn(later,
              {{25, 18, "Sales Date (12/24/26) differs from system date!", kYellow, kBrown, true}});
  for (int row : {20, 21, 22, 24})
    expectDrawn(later, {{row, 1, std::string(80, ' '), kLightGrey, kBlue}});
}

TEST(StatusLine, FreeMemoryInThousandsCutOff) {
  // From column 66; the figure of the old byte field starts at column 69.
  EXPECT_EQ(freeMemoryText(312'456), "   312k Free");
  // Cut off, not rounded: 98,765 gives 98, where rounding would give 99. Each result is 12
  // characters, six places and "k Free", which puts the k at column 66 + 6 = 72.
  EXPECT_EQ(freeMemoryText(98'765), "    98k Free");
  // Less than one thousand leaves the figure blank instead of showing 0, and the negative amount
  // below does the same.
  EXPECT_EQ(freeMemoryText(999), "      k Free");
  EXPECT_EQ(freeMemoryText(45'678'901), " 45678k Free");     // runs on to the left
  // This would be 8,000,000 thousands, seven digits, so the figure stops at 999999 and the k keeps
  // its column.
  EXPECT_EQ(freeMemoryText(8'000'000'000), "999999k Free");  // six places at most
  EXPECT_EQ(freeMemoryText(-1), "      k Free");
}

TEST(ErrorScreens, TerminalPolicyReactions) {
  TerminalSite site;
  MemConsole con(DateTime{2026, 12, 24, 9, 0, 0});
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  // One context serves the whole test, so what a reaction leaves in ctx.state also holds for the
  // later ones. The order of the blocks matters for that reason, above all for noPrint near the
  // end.
  for (ErrorCode skip : {ErrorCode::InvalidArgument, ErrorCode::BadFile, ErrorCode::FileNotFound,
                         ErrorCode::FileAlreadyOpen, ErrorCode::ReadPastEnd, ErrorCode::DeviceIo,
                         ErrorCode::BadRecordLength})
    EXPECT_EQ(handleTerminalError(ctx, skip), Continuation::resume()) << codeNumber(skip);
  // No key is queued for these or the codes above. A reaction that waited for one would throw
  // ScriptExhausted, so the loops also show that none of them asks the cashier.
  for (ErrorCode restart :
       {ErrorCode::Internal, ErrorCode::DeviceTimeout, ErrorCode::RecordOverflow})
    EXPECT_EQ(handleTerminalError(ctx, restart), Continuation::restart()) << codeNumber(restart);

  // Resumes like the first group, but leaves a mark in the state from which the caller can tell
  // that access was refused.
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::PermissionDenied), Continuation::resume());
  EXPECT_TRUE(ctx.state.refused);

  // The screen is cleared, as the blank row 1 shows, and the message drawn, yet the run goes on
  // without a key.
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::DiskFull), Continuation::resume());
  expectDrawn(con, {{12, 20, "Quorvane Cinema Error:  DISK FULL", kLightGrey, kBlack},
                    {1, 1, std::string(80, ' '), kLightGrey, kBlack}});

  // Answers the PRESS ANY KEY prompt of the error screen; each further screen of this kind needs
  // its own key.
  con.pushKeys({'x'});
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::DeviceFault), Continuation::restart());
  expectDrawn(con, {{10, 15, "Runtime Error # 25 ", kBrightWhite, kBlack},
                    {11, 15, "Device Fault", kBrightWhite, kBlack},
                    {12, 15, " PRESS ANY KEY ", kBlack, kLightGrey},
                    {1, 1, std::string(80, ' '), kBrightWhite, kBlack}});

  con.pushKeys({'x'});
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::DeviceUnavailable), Continuation::restart());
  EXPECT_EQ(con.text(11, 15, 18), "Device Unavailable");

  con.pushKeys({'x'});
  // Overflow has a number but no text of its own here. The blank row 11 also proves that "Device
  // Unavailable" from the screen before has been cleared.
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::Overflow), Continuation::restart());
  EXPECT_EQ(con.text(10, 15, 18), "Runtime Error # 6 ");
  EXPECT_EQ(con.text(11, 15, 12), std::string(12, ' '));

  // Set only now, because it changes the result for a code tested above: DeviceFault restarted
  // after a key, and with noPrint it resumes with no key queued.
  ctx.state.noPrint = true;
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::DeviceFault), Continuation::resume());
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::OutOfPaper), Continuation::resume());

  // This screen ends after a pause, not a key, so the script moves the clock on by 1000 ms
  // instead.
  con.pushAdvance(1000);
  EXPECT_EQ(handleTerminalError(ctx, ErrorCode::PathAccess), Continuation::restart());
  EXPECT_EQ(con.text(1, 14, 57), "QUORVANE CINEMA SYSTEM HAS REPORTED THE FOLLOWING ERROR! ");
  EXPECT_EQ(con.text(3, 27, 30), "*** FILE SHARING VIOLATION ***");
  EXPECT_EQ(con.text(5, 35, 15), "Recommendation:");
  EXPECT_EQ(con.text(6, 16, 52), "Selected file is in use on another network terminal.");
  EXPECT_EQ(con.cursorRow(), 1);
  EXPECT_EQ(con.cursorCol(), 1);
}

TEST(ErrorScreens, EndingScreensWaitForAKeyOverTheirLines) {
  const std::string reported = "QUORVANE CINEMA SYSTEM HAS REPORTED THE FOLLOWING ERROR! ";
  const std::string key = " PRESS ANY KEY TO EXIT TO DOS ";
  {
    MemConsole con(DateTime{2026, 12, 24, 9, 0, 0});
    // With no key in the script the wait throws, which stops the function while its screen is
    // still up. Given a key, the program clears these lines and they could not be checked.
    EXPECT_THROW(showNotInitialised(con), ScriptExhausted);  // waiting for the key
    expectDrawn(con,
                {{1, 13, reported, kLightGrey, kBlack},
                 {3, 17, "*** SYSTEM NOT INITIALIZED FOR TICKET SALES ***", kLightGrey, kBlack},
                 {4, 31, "Consult User Guide", kLightGrey, kBlack},
                 {15, 27, key, kBlack, kLightGrey}});
    EXPECT_EQ(con.beeps(), 1);
  }
  {
    MemConsole con(DateTime{2026, 12, 24, 9, 0, 0});
    EXPECT_THROW(showAlreadyRunning(con), ScriptExhausted);
    expectDrawn(
        con,
        {{1, 13, reported, kLightGrey, kBlack},
         {3, 17, "*** TERMINAL ALREADY RUNNING OR SHARE ERROR ***", kLightGrey, kBlack},
         {5, 33, "Recommendation:", kLightGrey, kBlack},
         {6, 14, "SHARE.EXE is not loaded in memory or Terminal is in use.", kLightGrey, kBlack},
         {15, 27, key, kBlack, kLightGrey}});
    EXPECT_EQ(con.beeps(), 1);
  }
}

TEST(ErrorScreens, LibraryPolicyReactions) {
  TerminalSite site;
  MemConsole con(DateTime{2026, 12, 24, 9, 0, 0});
  TerminalContext ctx(con, buildTraits(TerminalBuild::Receipt), {});
  // The two policies differ on the same codes: RecordOverflow and DeviceFault resume here but
  // restart under the terminal policy, while DeviceIo below restarts here and resumes there.
  for (ErrorCode skip :
       {ErrorCode::InvalidArgument, ErrorCode::RecordOverflow, ErrorCode::FileAlreadyOpen,
        ErrorCode::FileNotFound, ErrorCode::DeviceFault})
    EXPECT_EQ(handleLibraryError(ctx, skip), Continuation::resume()) << codeNumber(skip);
  con.pushAdvance(2000);
  EXPECT_EQ(handleLibraryError(ctx, ErrorCode::DeviceIo), Continuation::restart());
  expectDrawn(con, {{12, 20, "Quorvane Cinema Error:  DEVICE I/O ERROR", kLightGrey, kBlack}});
  // The clock stands at exactly the 2000 ms that the script supplied: the message stays up for a
  // timed pause and asks for no key.
  EXPECT_EQ(con.fakeClock().monotonicMs(), 2000);
}

TEST(ErrorScreens, NoPrintIsTheWholeTailInAnyCase) {
  struct Tail {
    std::vector<std::string> args;
    bool noPrint;
  };
  // Letter case and blanks around the switch do not matter, but a second argument or one extra
  // letter turns it into something else.
  const Tail tails[] = {{{"/noprint"}, true},
                        {{"  /NOPRINT  "}, true},
                        {{"/NOPRINT", "X"}, false},
                        {{}, false},
                        {{"/NOPRINTX"}, false}};
  for (const Tail& t : tails) {
    TerminalSite site;
    site.standard(DateTime{2026, 12, 24, 9, 0, 0});
    // A printer that takes nothing: its reset at the screen build runs out of paper.
    site.text("printer1.dat", {"\"EPSON TM-T85\"", "5", "N"});
    // A new site and console for each case, so an error screen left by one cannot be read as the
    // result of the next.
    MemConsole con(DateTime{2026, 12, 24, 9, 0, 0});
    con.pushKeys({' ', 'x'});
    // Linux answers each write to /dev/full with "no space left on device", which makes the
    // printer fail without any hardware.
    setenv("LPT1", "/dev/full", 1);
    RunOutcome out = runOnce(con, TerminalBuild::Receipt, t.args);
    // The environment belongs to the whole process, so the variable must not outlast the run.
    unsetenv("LPT1");
    bool errorScreen = con.text(10, 15, 15) == "Runtime Error #";
    EXPECT_EQ(errorScreen, !t.noPrint) << (t.args.empty() ? "" : t.args[0]);
    (void)out;
  }
}

}  // namespace
}  // namespace box
