// Reports of a day or a period: figures against the hand count, the text report of the open
// day, the spreadsheet file, the page's names, damaged lines and rptcfg's command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "console/memconsole.h"
#include "report_site.h"
#include "siteprog/reportfiles.h"
#include "siteprog/reportrun.h"
#include "siteprog/siteprogs.h"

// Writes journals and schedule files into a test site, runs the report code over them, and
// compares the results with figures worked out by hand. Most tests go through figures(), which
// finds the journals of a range of days and sums them. Others enter by the screens with queued
// keys, by runReportCommand inside the test process, or by starting rptcfg as a child process.
// ReportSite writes its journals before each test, so a test adds to them or replaces them before
// it asks for a report. Expected money is in whole cents where tallies are compared and in printed
// dollars where files are.
extern char** environ;

namespace box {
namespace {

std::string lineList(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// Compares whole lines, so the blanks and column widths are part of what is checked; a line that
// only contains the text does not count.
bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Only a CR LF pair ends a line here. Text after the last pair is dropped, so "a\r\nb" gives just
// "a", and a report line written without its ending shows up as missing.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) {
    lines.push_back(text.substr(at, nl - at));
  }
  return lines;
}

// Label, sold, refunded, net, amount: a line of the text report.
std::string row(const std::string& label, int sold, int refunded, int net, const char* amount) {
  // The format's two leading blanks come before the label's own: row("  ADULT", ...) starts with
  // four. A label longer than 28 characters would push the number columns to the right, as %-28s
  // pads but does not cut.
  char buf[128];
  std::snprintf(buf, sizeof buf, "  %-28s %6d %8d %6d  %s", label.c_str(), sold, refunded, net,
                amount);
  return buf;
}

// Adds to the site the short way from a range of days to its summed figures, without a screen, a
// command line or a written file.
class Report : public test::ReportSite {
 protected:
  // Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function
  // returning void. After a failure the test therefore goes on with whatever figures were filled
  // in, and the reason is in the message.
  SalesFigures figures(DayNumber from, DayNumber to) {
    ReportRange range;
    range.from = from;
    range.to = to;
    ReportSource source;
    std::string reason;
    EXPECT_TRUE(findReportSource(range, source, reason)) << reason;
    SalesFigures f;
    EXPECT_TRUE(readReport(source, readSiteNames(), nullptr, f, reason)) << reason;
    return f;
  }
};

// The pointer leads into the caller's list, so it is good only while that list lives unchanged. A
// missing name gives null, which expectTally reports, so the two can be nested without a check
// between them.
const Tally* named(const std::vector<NamedTally>& list, const std::string& name) {
  for (const NamedTally& n : list) {
    if (n.name == name) return &n.tally;
  }
  return nullptr;
}

void expectTally(const Tally* t, int sold, int refunded, std::int64_t netCents,
                 const std::string& what) {
  // Stops a null tally before it is read. The fatal assertion leaves only this helper; the calling
  // test carries on with its next check.
  ASSERT_NE(t, nullptr) << what;
  EXPECT_EQ(t->sold, sold) << what;
  EXPECT_EQ(t->refunded, refunded) << what;
  EXPECT_EQ(t->netCents(), netCents) << what;
}

TEST_F(Report, EachDayReadsEveryJournalOfThatDay) {
  struct Case {
    DayNumber day;
    std::vector<std::string> journals;
    int sold, refunded;
    std::int64_t net;
  };
  // The vectors are compared in order, so the first journal of the day must come before its
  // restarts. The net for the 14th is 17.00 + 10.50 + 4.50 = 32.00, given as 3200 cents.
  const Case cases[] = {
      {20260314, {"data\\JOURNAL\\20260314.JNL", "data\\JOURNAL\\20260314.J01"}, 7, 1, 3200},
      {20260315,
       {"data\\JOURNAL\\20260315.JNL", "data\\JOURNAL\\20260315.J01",
        "data\\JOURNAL\\20260315.J02"},
       4,
       2,
       1100},
  };
  for (const Case& c : cases) {
    const SalesFigures f = figures(c.day, c.day);
    EXPECT_EQ(f.journals, c.journals) << c.day;
    expectTally(&f.total, c.sold, c.refunded, c.net, std::to_string(c.day));
  }
}

TEST_F(Report, PeriodFiguresMatchTheHandCount) {
  // The range is wider than the two days with sales: days without a journal add nothing and are no
  // error, while the 20th stays outside. The five journals are two of the 14th and three of the
  // 15th; the .RPT, the .TXT and the name with a seven-digit date are not among them.
  const SalesFigures f = figures(20260310, 20260316);
  expectTally(&f.total, 11, 3, 4300, "period");
  EXPECT_EQ(f.total.soldCents, 6000);
  EXPECT_EQ(f.total.refundCents, 1700);
  EXPECT_EQ(f.journals.size(), 5u);

  ASSERT_EQ(f.showings.size(), 3u);
  struct Showing {
    const char* title;
    const char* time;
    int feature, showing, capacity, days, sold, refunded;
    std::int64_t net;
  };
  // The table's order is checked too: by feature, then by showing. The 2:00 row joins both days,
  // 17.00 + 6.50 = 23.50 over 2 days, while 7:30 sold on the 14th alone and has 1. NIGHT TRAIN is
  // 4.50 on each day, its two refunded ADULT tickets cancelling 13.00 of sales.
  const Showing showings[] = {{"STAR WAGON", "2:00", 1, 1, 100, 2, 4, 0, 2350},
                              {"STAR WAGON", "7:30", 1, 2, 100, 1, 3, 1, 1050},
                              {"NIGHT TRAIN", "9:15", 2, 1, 80, 2, 4, 2, 900}};
  for (std::size_t i = 0; i < 3; ++i) {
    const Showing& e = showings[i];
    const ShowingFigures& s = f.showings[i];
    EXPECT_EQ(s.title, e.title);
    EXPECT_EQ(s.showTime, e.time);
    EXPECT_EQ(s.feature, e.feature) << e.title;
    EXPECT_EQ(s.showing, e.showing) << e.title;
    EXPECT_EQ(s.capacity, e.capacity) << e.title;
    EXPECT_EQ(s.days, e.days) << e.title << " " << e.time;
    expectTally(&s.total, e.sold, e.refunded, e.net, std::string(e.title) + " " + e.time);
  }

  ASSERT_EQ(f.categories.size(), 3u);
  // Looked up by name, so the order of the categories is left open. ADULT is six tickets at 6.50,
  // 39.00, less the 13.00 refund: 26.00.
  expectTally(named(f.categories, "ADULT"), 6, 2, 2600, "ADULT");
  expectTally(named(f.categories, "CHILD"), 3, 1, 800, "CHILD");
  expectTally(named(f.categories, "SENIOR"), 2, 0, 900, "SENIOR");

  ASSERT_EQ(f.terminals.size(), 2u);
  // Terminals, unlike the categories, have their first place checked. Terminal 1 takes 24.00 +
  // 11.00 = 35.00 and terminal 2 takes 8.00 + 0.00.
  EXPECT_EQ(f.terminals[0].name, "1");
  expectTally(named(f.terminals, "1"), 6, 0, 3500, "terminal 1");
  expectTally(named(f.terminals, "2"), 5, 3, 800, "terminal 2");

  // Sold by the hour of the journal time.
  for (int h = 0; h < 24; ++h) {
    // Hour 14 has three sales on the 14th and one on the 15th; hour 21 has one and three. Checking
    // all 24 hours also catches a sale taken from the wrong file: the extra files of the site sell
    // at 12:00, where zero is expected.
    const int expected = h == 14 ? 4 : h == 19 ? 3 : h == 21 ? 4 : 0;
    EXPECT_EQ(f.hours[h].sold, expected) << "hour " << h;
  }
  // A refund is counted in the hour it was given, 19:20 and 21:30 here, and leaves the sold count
  // of that hour as it was.
  EXPECT_EQ(f.hours[19].refunded, 1);
  EXPECT_EQ(f.hours[21].refunded, 2);
  EXPECT_EQ(f.damagedCount(), 0);
}

TEST_F(Report, OpenDayOnScreenAndInItsFilesIsTheWholeRestartedDay) {
  openSecondDay();
  // The two amounts agree with what the journals give for each terminal on the 15th: 6.50 + 4.50 =
  // 11.00 at the first, and 13.00 sold less 13.00 back at the second.
  putSingle("data/STATION1.DAT", 1, 11.0f);
  putSingle("data/station2.dat", 1, 0.0f);
  putInt16("data/SEAT2.DAT", 10, 1);  // the counters know only the last journal
  MemConsole con;
  // The key has to be queued before the call, because the report screen takes its keys while
  // showSalesReport runs.
  con.pushKey(kKeyEsc);
  ReportRange today;
  today.openDay = true;
  // The report's extension follows the open journal's, .J02 giving .R02. The assertion is fatal
  // because the rest of the test reads that file.
  ASSERT_EQ(showSalesReport(con, today), "data\\JOURNAL\\20260315.R02");
  const std::vector<std::string> lines = crlfLines(get("data/JOURNAL/20260315.R02"));
  // The list of journals wraps: the first line ends with a comma after two names, and the third
  // name follows on a line indented by two blanks.
  EXPECT_TRUE(hasLine(lines, "Journals data\\JOURNAL\\20260315.JNL, data\\JOURNAL\\20260315.J01,"))
      << lineList(lines);
  EXPECT_TRUE(hasLine(lines, "  data\\JOURNAL\\20260315.J02")) << lineList(lines);
  // NIGHT TRAIN sold three tickets on the 15th and took two back, which leaves one seat.
  EXPECT_TRUE(hasLine(lines, " Showing 9:15   seats sold 1")) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, row("  ADULT", 2, 2, 0, "$      0.00"))) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, row("Terminal 1", 2, 0, 2, "$     11.00"))) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, row("Terminal 2", 2, 2, 0, "$      0.00"))) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, "DAY TOTAL 4 tickets sold, 2 refunded, 2 net")) << lineList(lines);
  // Ticket sales are before refunds: 6.50 + 13.00 + 4.50 = 24.00. Refunds are printed as a
  // negative amount, so the two lines add up to the day total of 11.00.
  EXPECT_TRUE(hasLine(lines, "  Ticket sales  $     24.00")) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, "  Refunds       $    -13.00")) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, "  Day total     $     11.00")) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, "  Terminal 1 money total $     11.00")) << lineList(lines);
  EXPECT_TRUE(hasLine(lines, "  Terminal 2 money total $      0.00")) << lineList(lines);
  // Page and spreadsheet file beside it; the screen names them.
  EXPECT_TRUE(exists("data/JOURNAL/20260315.HTM"));
  EXPECT_TRUE(exists("data/JOURNAL/20260315.CSV"));
  // The text report is named with its DOS path, the page on the next row with forward slashes, as
  // the path of a file on this system.
  EXPECT_NE(con.rowText(3).find("Written to data\\JOURNAL\\20260315.R02"), std::string::npos)
      << con.rowText(3);
  EXPECT_NE(con.rowText(4).find("/data/JOURNAL/20260315.HTM"), std::string::npos) << con.rowText(4);
}

// A show time moved on 15 March counts for its showing in that day's journal only: the same
// time on 14 March, which noted no change, is not in the schedule.
TEST_F(Report, EachJournalPlacesItsLinesByItsOwnShowTimeChanges) {
  // The same line goes into both days' journals, so a difference in where it is counted can only
  // come from the .TIM file that the 15th has and the 14th lacks.
  const std::string earlier =
      test::ticketLine("13:00:00", "STAR WAGON", "1:45", "******099", "ADULT", "$ 6.50");
  put("data/JOURNAL/20260315.JNL", get("data/JOURNAL/20260315.JNL") + earlier);
  // Ties the old time 1:45 of feature 1, showing 1 to its present time 2:00. Without it the 15th's
  // ticket would be as homeless as the 14th's.
  put("data/JOURNAL/20260315.TIM", "1,1,\"1:45\",\"2:00\"\r\n");
  put("data/JOURNAL/20260314.JNL", get("data/JOURNAL/20260314.JNL") + earlier);
  const SalesFigures f = figures(20260314, 20260315);
  // The three scheduled showings and one for the time that could not be placed. Fatal, as the
  // lines below index into the list.
  ASSERT_EQ(f.showings.size(), 4u);
  const ShowingFigures& moved = f.showings[0];
  EXPECT_EQ(moved.feature, 1);
  EXPECT_EQ(moved.showing, 1);
  EXPECT_EQ(moved.showTime, "2:00");
  EXPECT_EQ(showingTimeText(moved), "2:00, was 1:45");
  EXPECT_EQ(moved.days, 2);
  // The four tickets and 23.50 of the 2:00 showing, plus the one moved ticket at 6.50, make five
  // and 30.00.
  expectTally(&moved.total, 5, 0, 3000, "2:00 with the 15th's 1:45");
  // An unplaced time still belongs to its feature, known by the title, but has showing number 0.
  // It is listed after the feature's scheduled showings and before the next feature.
  const ShowingFigures& never = f.showings[2];
  EXPECT_EQ(never.feature, 1);
  EXPECT_EQ(never.showing, 0);
  EXPECT_EQ(never.showTime, "1:45");
  EXPECT_TRUE(never.earlierTimes.empty());
  expectTally(&never.total, 1, 0, 650, "the 14th's 1:45");
}

TEST_F(Report, ChoiceScreenReportsAnEarlierDayAndAPeriod) {
  openSecondDay();
  MemConsole con;
  // 2: the earlier days, newest first (20, 15, 14 March): Down twice picks the 14th.
  for (int key : {int{'2'}, kKeyEnter, kKeyDown, kKeyDown, kKeyEnter, kKeyEsc}) con.pushKey(key);
  // 3: a period, typed over the proposed dates.
  con.pushKey('3');
  con.pushKey(kKeyEnter);
  for (const char* date : {"2026-03-14", "2026-03-15"}) {
    // Empties the field first; otherwise the typed digits would meet the date already proposed
    // there.
    con.pushKey(kKeyCtrlY);
    for (const char* c = date; *c; ++c) con.pushKey(*c);
    con.pushKey(kKeyEnter);
  }
  // One Esc leaves the period's report and the next one the choice screen. With a key too few,
  // runSalesReport would still be waiting for input.
  con.pushKey(kKeyEsc);
  con.pushKey(kKeyEsc);
  // Returns the last report written, so the day's report has to be read under its own name. A
  // period's name joins month and day of both ends, 0314 and 0315, which fits the eight characters
  // of a DOS file name.
  EXPECT_EQ(runSalesReport(con), "data\\JOURNAL\\03140315.RPT");
  const std::vector<std::string> day = crlfLines(get("data/JOURNAL/20260314.RPT"));
  EXPECT_TRUE(hasLine(day, "DAY TOTAL 7 tickets sold, 1 refunded, 6 net")) << lineList(day);
  EXPECT_TRUE(hasLine(day, " Showing 7:30")) << lineList(day);
  const std::vector<std::string> period = crlfLines(get("data/JOURNAL/03140315.RPT"));
  EXPECT_TRUE(hasLine(period, "SALES REPORT  03-14-2026 to 03-15-2026   BIJOU PALACE"))
      << lineList(period);
  EXPECT_TRUE(hasLine(period, "PERIOD TOTAL 11 tickets sold, 3 refunded, 8 net"))
      << lineList(period);
  EXPECT_TRUE(hasLine(period, "  Period total  $     43.00")) << lineList(period);
  EXPECT_TRUE(exists("data/JOURNAL/03140315.HTM"));
  EXPECT_TRUE(exists("data/JOURNAL/03140315.CSV"));
}

TEST_F(Report, SpreadsheetRowsAreTheHandCountAndAddUpToTheTotal) {
  const std::string out = (dir_ / "period.csv").string();
  ASSERT_EQ(runReportCommand({"--from", "2026-03-14", "--to", "2026-03-15", "--csv", out},
                             systemClock(), stderr),
            kReportDone);
  const std::string csv = get("period.csv");
  // Refunds are folded into the row of the tickets they belong to, and the amount is net: the
  // CHILD row of the 7:30 showing has 2 sold and 1 back, 8.00 - 4.00 = 4.00. A row whose refunds
  // cancel its sales stays, with 0.00.
  EXPECT_EQ(csv,
            "date,terminal,feature,title,showing,time,category,tickets,refunded,amount\r\n"
            "2026-03-14,1,1,STAR WAGON,1,2:00,ADULT,2,0,13.00\r\n"
            "2026-03-14,2,1,STAR WAGON,1,2:00,CHILD,1,0,4.00\r\n"
            "2026-03-14,1,1,STAR WAGON,2,7:30,ADULT,1,0,6.50\r\n"
            "2026-03-14,2,1,STAR WAGON,2,7:30,CHILD,2,1,4.00\r\n"
            "2026-03-14,1,2,NIGHT TRAIN,1,9:15,SENIOR,1,0,4.50\r\n"
            "2026-03-15,1,1,STAR WAGON,1,2:00,ADULT,1,0,6.50\r\n"
            "2026-03-15,2,2,NIGHT TRAIN,1,9:15,ADULT,2,2,0.00\r\n"
            "2026-03-15,1,2,NIGHT TRAIN,1,9:15,SENIOR,1,0,4.50\r\n");
  // The amounts add up to the net total, 43.00, to the cent.
  long cents = 0;
  for (const std::string& line : crlfLines(csv)) {
    // The heading's last field is the word "amount", on which std::stod would throw.
    if (line.rfind("date,", 0) == 0) continue;
    const std::string amount = line.substr(line.rfind(',') + 1);
    // Rounds instead of cutting, since a decimal amount times 100 can land just below the whole
    // number: 4.35 * 100 is slightly less than 435 in a double.
    cents += std::lround(std::stod(amount) * 100);
  }
  EXPECT_EQ(cents, 4300);
}

TEST_F(Report, NamesAreConvertedAndEscapedInThePageAndQuotedInTheSpreadsheet) {
  // The two titles are put in the schedule so that their sales are placed as features 3 and 4. One
  // holds characters with a meaning in HTML, the other a CP437 letter and a comma.
  put("data/FEATURE3.FLM", "\"<b>&\",\"\",\"PG\"\r\n");
  put("data/FEATURE4.FLM", "\"CAF\x90, NOIR\",\"\",\"PG\"\r\n");  // 0x90 is E acute
  put("data/TIMES3.DAT", "\"5:00\",50,\"Y\",\"Y\",\"Y\",\"N\",\"N\",\"N\",1\r\n");
  put("data/TIMES4.DAT", "\"6:00\",50,\"Y\",\"Y\",\"Y\",\"N\",\"N\",\"N\",1\r\n");
  put("data/JOURNAL/20260316.JNL",
      test::ticketLine("17:00:00", "<b>&", "5:00", "*******20", "ADULT", "$ 6.50") +
          test::ticketLine("18:00:00", "CAF\x90, NOIR", "6:00", "*******30", "ADULT", "$ 6.50"));
  const std::string html = (dir_ / "day.htm").string(), csv = (dir_ / "day.csv").string();
  ASSERT_EQ(runReportCommand({"--day", "2026-03-16", "--html", html, "--csv", csv}, systemClock(),
                             stderr),
            kReportDone);
  const std::string page = get("day.htm");
  EXPECT_NE(page.find("<td>&lt;b&gt;&amp;</td>"), std::string::npos);
  // The page may use <b> for its own markup, so the search includes the & that follows it in the
  // title; that sequence appears only if the title went in unescaped.
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  EXPECT_NE(page.find("<td>CAF\xC3\x89, NOIR</td>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The page must stand on its own: any of these words would mean that it links to or loads
  // something outside itself.
  for (const char* fetch : {"http", "src=", "href", "url(", "@import"})
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  const std::vector<std::string> rows = crlfLines(get("day.csv"));
  ASSERT_EQ(rows.size(), 3u);
  // Each output has its own rules: the first title reaches the spreadsheet file without HTML
  // escapes and without quotes, while the second is quoted because of its comma. Both files carry
  // the accented letter as UTF-8.
  EXPECT_EQ(rows[1], "2026-03-16,1,3,<b>&,1,5:00,ADULT,1,0,6.50");
  EXPECT_EQ(rows[2], "2026-03-16,1,4,\"CAF\xC3\x89, NOIR\",1,6:00,ADULT,1,0,6.50");
}

TEST_F(Report, FormulaTextsReachTheSpreadsheetAsText) {
  // A spreadsheet takes a cell starting with =, +, - or @ as a formula, and the four appear here
  // as titles and categories. None of these titles is in the schedule, so the feature and showing
  // cells of the rows stay empty.
  put("data/JOURNAL/20260316.JNL",
      test::ticketLine("17:00:00", "=SUM(A1)", "5:00", "*******20", "+ADULT", "$ 6.50") +
          test::ticketLine("18:00:00", "-TEN", "6:00", "*******30", "@HOME", "$ 6.50") +
          test::refundLine("18:30:00", "-TEN", "6:00", "  1", "@HOME", "$ 6.50"));
  const std::string csv = (dir_ / "day.csv").string();
  ASSERT_EQ(runReportCommand({"--day", "2026-03-16", "--csv", csv}, systemClock(), stderr),
            kReportDone);
  const std::vector<std::string> rows = crlfLines(get("day.csv"));
  ASSERT_EQ(rows.size(), 3u);
  // Text cells get the apostrophe; numbers stay plain, a negative amount too.
  EXPECT_EQ(rows[1], "2026-03-16,1,,'=SUM(A1),,5:00,'+ADULT,1,0,6.50");
  // The sale and the refund of the same title and category share one row, 6.50 - 6.50 = 0.00.
  EXPECT_EQ(rows[2], "2026-03-16,1,,'-TEN,,6:00,'@HOME,1,1,0.00");
}

TEST_F(Report, WideAmountsKeepTheirBlankInTheTextReport) {
  // The figures are filled in by hand, with no journal behind them, since a total of this size
  // would take more than a million ticket lines.
  SalesFigures f;
  f.theatre = "BIJOU PALACE";
  f.from = f.to = 20260316;
  Tally big;
  big.sold = 1640792;
  big.soldCents = 1066514880;  // $10,665,148.80
  ShowingFigures s;
  s.title = "STAR WAGON";
  s.showTime = "7:30";
  s.feature = 1;
  s.showing = 2;
  s.total = big;
  s.categories = {{"ADULT", big}};
  f.showings.push_back(s);
  f.total = big;
  const std::vector<std::string> text = salesReport(f, readSiteNames(), nullptr);
  // Smaller amounts are padded to ten places after the dollar sign, as in "$      0.00". This one
  // needs eleven and must still keep one blank after the sign.
  EXPECT_TRUE(hasLine(text, row("  ADULT", 1640792, 0, 1640792, "$ 10665148.80")))
      << lineList(text);
  EXPECT_TRUE(hasLine(text, "  Ticket sales  $ 10665148.80")) << lineList(text);
  EXPECT_TRUE(hasLine(text, "  Refunds       $      0.00")) << lineList(text);
}

TEST(ReportHours, ASalesDayRunsPastMidnight) {
  struct Case {
    std::vector<int> sold;  // hours with a sale
    int first;
  };
  // Sales after midnight belong to the end of the evening: with 10, 15, 23, 0 and 1 the day starts
  // at 10, not at 0. Hour 0 comes first only when it is the sole hour with sales, and a day
  // without sales also gives 0.
  for (const Case& c : {Case{{14, 19, 21}, 14}, Case{{10, 15, 23, 0, 1}, 10}, Case{{0}, 0},
                        Case{{}, 0}, Case{{22, 23, 0, 2}, 22}, Case{{6, 18}, 6}}) {
    Tally hours[24];
    for (int h : c.sold) hours[h].sold = 1;
    // The number of hours tells the cases apart in a failure message, as it differs in each of
    // them.
    EXPECT_EQ(salesDayFirstHour(hours), c.first) << c.sold.size();
  }
}

TEST_F(Report, DamagedLinesAreCountedAndNamedAndTheRestIsKept) {
  put("data/JOURNAL/20260315.J01", get("data/JOURNAL/20260315.J01") +
                                       "21:35:00   NIGHT TRAIN   9:15 ### torn\r\n" +
                                       "                 stray text from another program\r\n");
  const SalesFigures f = figures(20260315, 20260315);
  EXPECT_EQ(damagedLinesText(f), "2 journal lines not understood: 20260315.J01 lines 4, 5");
  // The same totals as for the undamaged day: a damaged line costs only itself, not the lines
  // before it.
  expectTally(&f.total, 4, 2, 1100, "day");
  const std::vector<std::string> text = salesReport(f, readSiteNames(), nullptr);
  EXPECT_TRUE(hasLine(text, "  2 journal lines not understood: 20260315.J01 lines 4, 5"))
      << lineList(text);
  // One per journal, each file named.
  put("data/JOURNAL/20260315.JNL", get("data/JOURNAL/20260315.JNL") + "garbage\r\n");
  EXPECT_EQ(damagedLinesText(figures(20260315, 20260315)),
            "3 journal lines not understood: 20260315.JNL line 2; 20260315.J01 lines 4, 5");
}

TEST_F(Report, JournalsOfADayComeInTheOrderTheDayWasStarted) {
  // The files are written in the reverse of the expected order, so the order they were created in
  // does not help. The extension's number decides, J02 before J10, and the first journal precedes
  // both. A lower-case .jnl counts and keeps its spelling; .J0X has no number and is left out.
  put("data/JOURNAL/20260316.J10",
      test::ticketLine("23:00:00", "STAR WAGON", "7:30", "******110", "ADULT", "$ 6.50"));
  put("data/JOURNAL/20260316.J02",
      test::ticketLine("22:00:00", "STAR WAGON", "7:30", "******102", "ADULT", "$ 6.50"));
  put("data/JOURNAL/20260316.jnl",
      test::ticketLine("21:00:00", "STAR WAGON", "7:30", "******100", "ADULT", "$ 6.50"));
  put("data/JOURNAL/20260316.J0X",
      test::ticketLine("21:00:00", "STAR WAGON", "7:30", "******999", "ADULT", "$ 6.50"));
  std::vector<std::string> names;
  for (const JournalFile& j : findJournals("data\\JOURNAL", 20260316, 20260316))
    names.push_back(j.dosName);
  EXPECT_EQ(names,
            (std::vector<std::string>{"data\\JOURNAL\\20260316.jnl", "data\\JOURNAL\\20260316.J02",
                                      "data\\JOURNAL\\20260316.J10"}));
  // Newest first, and a day appears once however many journals it has. The choice screen's list of
  // earlier days has this order as well.
  EXPECT_EQ(journalDays("data\\JOURNAL"),
            (std::vector<DayNumber>{20260320, 20260316, 20260315, 20260314}));
}

TEST_F(Report, AJournalLongerThanOneReadLosesNoLineAndOnlyItsLastCtrlZBytesEndIt) {
  // Lines of 81 bytes run across every boundary of the reader's 64 KiB pieces.
  std::string journal;
  // 3000 lines of 81 bytes are 243000 bytes, which crosses three piece boundaries. As 65536 is 809
  // lines and 7 bytes, the first boundary falls inside a line.
  for (int t = 0; t < 3000; ++t) {
    journal += test::ticketLine("20:00:00", "STAR WAGON", "7:30",
                                "*****" + std::to_string(1000 + t), "CHILD", "$ 4.00");
  }
  const std::string last =
      "20:59:00   STAR WAGON   7:30              *****9999      CHILD      $ 4.00    1";
  // A Ctrl-Z as the last byte of the first piece, a line after it in the next one.
  const std::size_t piece = 64 * 1024;
  std::string split = journal.substr(0, 808 * 81);
  split += std::string(piece - 1 - split.size() - 2, ' ') + "\r\n\x1A";
  split += "\r\n" + journal.substr(808 * 81);
  struct Case {
    const char* what;
    std::string bytes;
    int sold;
    const char* damaged;
  };
  const Case cases[] = {
      {"the last line without its end", journal + last, 3001, ""},
      {"Ctrl-Z bytes at the end", journal + last + "\x1A\x1A", 3001, ""},
      {"Ctrl-Z bytes running over a piece's end", journal + std::string(70000, '\x1A'), 3000, ""},
      {"text after a Ctrl-Z", journal + last + "\r\n\x1A" + "text after it\r\n" + last, 3002,
       "1 journal line not understood: 20260317.JNL line 3002"},
      {"a Ctrl-Z at a piece's end", split, 3000,
       "1 journal line not understood: 20260317.JNL line 810"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("data/JOURNAL/20260317.JNL", c.bytes);
    const SalesFigures f = figures(20260317, 20260317);
    expectTally(&f.total, c.sold, 0, c.sold * 400, c.what);
    EXPECT_EQ(damagedLinesText(f), c.damaged);
  }
}

// Each journal read by the report and by the journal check: what is summed, and the lines
// that are not understood.
TEST_F(Report, JournalEdgeCasesReadAlikeInTheReportAndTheCheck) {
  const auto ticket = [](const char* time, const char* price, const char* terminal = "1") {
    return test::ticketLine(time, "STAR WAGON", "7:30", "******100", "ADULT", price, terminal);
  };
  const auto refund = [](const char* amount) {
    return test::refundLine("20:30:00", "STAR WAGON", "7:30", "  1", "ADULT", amount);
  };
  const std::string sale = ticket("20:00:00", "$ 6.50");
  struct Case {
    const char* what;
    std::string journal;
    int sold, refunded;
    std::int64_t netCents;
    std::vector<int> damaged;
  };
  const Case cases[] = {
      {"empty", "", 0, 0, 0, {}},
      {"only Ctrl-Z", "\x1A\x1A", 0, 0, 0, {}},
      {"Ctrl-Z at the end", sale + sale + "\x1A", 2, 0, 1300, {}},
      {"Ctrl-Z before a sale", sale + "\x1A" + sale + sale, 2, 0, 1300, {2}},
      {"3 lines, a Ctrl-Z, 5 lines",
       sale + sale + sale + "\x1A\r\n" + sale + sale + sale + sale + sale,
       8,
       0,
       5200,
       {4}},
      {"times of the day",
       ticket("00:00:00", "$ 6.50") + ticket("23:59:59", "$ 6.50"),
       2,
       0,
       1300,
       {}},
      {"impossible times",
       ticket("25:61:99", "$ 6.50") + ticket("24:00:00", "$ 6.50") + ticket("12:60:00", "$ 6.50") +
           ticket("12:00:60", "$ 6.50") + sale,
       1,
       0,
       650,
       {1, 2, 3, 4}},
      {"prices of the mask",
       ticket("20:00:00", "$ 0.50") + ticket("20:00:00", "%$123.45"),
       2,
       0,
       12395,
       {}},
      // The two 7-character prices push column 79 on to a line of its own.
      {"prices below zero or not of the mask",
       ticket("20:00:00", "$-7.35") + ticket("20:00:00", "$6.50") + ticket("20:00:00", "$ 6.5") +
           ticket("20:00:00", "$ 6.505") + ticket("20:00:00", "$ 06.50") + sale,
       1,
       0,
       650,
       {1, 2, 3, 4, 6}},
      {"refund amounts",
       sale + sale + refund("$ 6.50") + refund("$-6.50") + refund("$125.00"),
       2,
       2,
       1300 - 650 - 12500,
       {4}},
      {"terminals",
       sale + ticket("20:00:00", "$ 6.50", "9") + ticket("20:00:00", "$ 6.50", "0") +
           ticket("20:00:00", "$ 6.50", "") + ticket("20:00:00", "$ 6.50", "12"),
       2,
       0,
       1300,
       {3, 4, 5}},
  };
  // The journal check reads the day named as open in this file, while the report is asked for a
  // date. Both must lead to the same journal for the comparison to mean anything.
  put("data/log.dat", "data\\JOURNAL\\20260321.JNL\r\n03-21-2026\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("data/JOURNAL/20260321.JNL", c.journal);
    const SalesFigures f = figures(20260321, 20260321);
    expectTally(&f.total, c.sold, c.refunded, c.netCents, "report");
    std::string named;
    // Builds the list as the report prints it, "1, 2, 3, 4"; the text around it changes between
    // "line" and "lines" with the count, and is empty when nothing is damaged.
    for (int line : c.damaged) named += (named.empty() ? "" : ", ") + std::to_string(line);
    EXPECT_EQ(damagedLinesText(f),
              c.damaged.empty() ? ""
                                : std::to_string(c.damaged.size()) +
                                      (c.damaged.size() == 1 ? " journal line" : " journal lines") +
                                      " not understood: 20260321.JNL " +
                                      (c.damaged.size() == 1 ? "line " : "lines ") + named);

    DayJournal day;
    std::string reason;
    ASSERT_TRUE(readDayJournal(day, reason)) << reason;
    EXPECT_EQ(day.reading.unreadable, c.damaged) << "journal check";
    int sold = 0, refunded = 0;
    // The conditional picks the variable to add to, so a refund of several tickets counts with its
    // quantity, as in the report's tallies.
    for (const JournalEntry& e : day.reading.entries)
      (e.kind == JournalEntry::Kind::Refund ? refunded : sold) += e.quantity;
    EXPECT_EQ(sold, c.sold) << "journal check";
    EXPECT_EQ(refunded, c.refunded) << "journal check";

    // The command line reports the day, however little its journal holds.
    std::FILE* err = std::tmpfile();
    // The command writes its messages to the stream it is given, so a temporary file catches them
    // for reading back.
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(runReportCommand({"--day", "2026-03-21", "--csv", (dir_ / "day.csv").string()},
                               systemClock(), err),
              kReportDone);
    // Moves back to the start, and C also requires a repositioning between writing to a stream and
    // reading from it.
    std::rewind(err);
    char said[512] = {};
    const std::size_t n = std::fread(said, 1, sizeof said - 1, err);
    std::fclose(err);
    EXPECT_EQ(std::string(said, n).find("There is no journal"), std::string::npos) << said;
    // Checked both ways: damaged lines must be mentioned, and a journal without any must not bring
    // the message up.
    EXPECT_EQ(std::string(said, n).find("not understood") != std::string::npos, !c.damaged.empty())
        << said;
  }
}

TEST_F(Report, ScrambledJournalsStillGiveRowsThatAddUpToTheTotal) {
  // Pieces of real lines cut and joined at random, control bytes and CP437 letters included.
  const std::string pieces[] = {
      "19:01:00",  "   ",       "STAR WAGON", "NIGHT TRAIN", "7:30",  "9:15",
      "******100", "REFUND",    "  2",        "ADULT",       "CHILD", "$ 6.50",
      "$13.00",    "%$1234.50", "$-4.00",     "1",           "2",     "\r\n",
      "\n",        "\x1B",      "\x82\x90",   "<b>&",        ",\"",   std::string(30, ' ')};
  // A fixed seed and a generator written out here give the same journal on every run, so a failure
  // can be repeated.
  unsigned seed = 12345;
  // Unsigned arithmetic wraps by definition, which the generator relies on. The upper bits are
  // used because the lowest bits of such a generator repeat after very few steps.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::string journal;
  for (int i = 0; i < 4000; ++i) journal += pieces[next() % std::size(pieces)];
  // Whole lines among them, so that entries of both kinds are read (some are cut by the
  // scrambled lines after them).
  for (int i = 0; i < 50; ++i) {
    // The leading line end closes whatever half line the scrambled pieces left, so the ticket
    // starts in its first column. Nothing closes the refund in that way, and the pieces after it
    // may run on.
    journal += "\r\n" + test::ticketLine("20:00:00", "STAR WAGON", "7:30", "******200", "ADULT",
                                         "$ 6.50", "2");
    journal += test::refundLine("20:10:00", "NIGHT TRAIN", "9:15", "  1", "SENIOR", "$ 4.50");
    for (int j = 0; j < 40; ++j) journal += pieces[next() % std::size(pieces)];
  }
  put("data/JOURNAL/20260319.JNL", journal);
  const std::string csv = (dir_ / "scrambled.csv").string(),
                    html = (dir_ / "scrambled.htm").string();
  ASSERT_EQ(runReportCommand({"--day", "2026-03-19", "--csv", csv, "--html", html}, systemClock(),
                             stderr),
            kReportDone);
  const SalesFigures f = figures(20260319, 20260319);
  // These three keep the test from passing on nothing: the journal must really hold damaged lines,
  // sales and refunds before the sums below say anything.
  EXPECT_GT(f.damagedCount(), 0);
  EXPECT_GT(f.total.sold, 0);
  EXPECT_GT(f.total.refunded, 0);
  // Every row's figures, summed, are the day's.
  std::int64_t cents = 0;
  int sold = 0, refunded = 0;
  std::vector<std::string> rows = crlfLines(get("scrambled.csv"));
  ASSERT_FALSE(rows.empty());
  // Drops the heading, whose fields are words and not numbers.
  rows.erase(rows.begin());
  for (const std::string& r : rows) {
    // The last three fields never hold a comma.
    const auto c3 = r.rfind(','), c2 = r.rfind(',', c3 - 1), c1 = r.rfind(',', c2 - 1);
    // The fields are found from the right because a title further left may hold commas of its own:
    // c1 stands before the tickets, c2 before the refunded count and c3 before the amount.
    sold += std::stoi(r.substr(c1 + 1, c2 - c1 - 1));
    refunded += std::stoi(r.substr(c2 + 1, c3 - c2 - 1));
    cents += std::llround(std::stod(r.substr(c3 + 1)) * 100);
  }
  EXPECT_EQ(sold, f.total.sold);
  EXPECT_EQ(refunded, f.total.refunded);
  EXPECT_EQ(cents, f.total.netCents());
  EXPECT_NE(get("scrambled.htm").find("</html>"), std::string::npos);
}

TEST(ReportDates, IsoDaysAreCheckedDates) {
  // 0 means no date. The 29th of February passes for 2024 and not for 2026, and a month of one
  // digit is refused as well, so the length of each part matters.
  const std::pair<const char*, DayNumber> cases[] = {
      {"2026-03-14", 20260314}, {"2024-02-29", 20240229}, {"2026-02-29", 0}, {"2026-13-01", 0},
      {"2026-3-14", 0},         {"14-03-2026", 0},        {"2026-03-1x", 0}, {"", 0},
  };
  for (const auto& [text, day] : cases) EXPECT_EQ(parseIsoDay(text), day) << text;
  EXPECT_EQ(salesDateDay("03-15-2026"), 20260315);
  // A DayNumber is the date written as digits, so plain arithmetic fails at the end of a month:
  // 20260301 - 1 would be 20260300.
  EXPECT_EQ(addDays(20260301, -1), 20260228);
  EXPECT_EQ(addDays(20261231, 1), 20270101);
}

TEST(ReportMoney, JournalAmountsInWholeCents) {
  // parseCents accepts more than a ticket line does: "$ 6.5" and a negative amount are read here,
  // while ticket lines with such prices count as damaged in the edge cases above.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"$ 6.50", 650},       {"$13.00", 1300}, {"$125.00", 12500},
      {"%$1234.50", 123450}, {"$-1.50", -150}, {"$ 6.5", 650},
  };
  for (const auto& [text, cents] : cases) {
    std::int64_t got = 0;
    EXPECT_TRUE(parseCents(text, got)) << text;
    EXPECT_EQ(got, cents) << text;
  }
  std::int64_t got = 0;
  // Without the dollar sign, or with no number after it, there is no amount.
  EXPECT_FALSE(parseCents("6.50", got));
  EXPECT_FALSE(parseCents("$ abc", got));
}

// rptcfg started as a program in the site directory: what it exits with.
int runRptcfg(const std::vector<std::string>& args, const std::string& log) {
  // argv will point into these strings, so the vector has to be complete before the pointers are
  // taken and must stay unchanged until the program is started.
  std::vector<std::string> all{BOX_BIN_DIR "/rptcfg"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both files are emptied at each start, so what is read afterwards comes from the latest run
  // alone.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (log + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn does not search PATH; argv[0] is the full path of the built program. The child
  // gets this process's environment.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A program ended by a signal gives -1, as does a failed start. An exit status lies between 0
  // and 255, so -1 cannot be taken for one.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(Report, CommandLineExitStatus) {
  // Gives "--day today" a day to report, the 15th.
  openSecondDay();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;  // in what it says on standard error
  };
  // 0 means the report was made, 1 that the request was understood but there was no journal or the
  // file could not be written, and 2 that the command line itself was refused.
  const Case cases[] = {
      {{"--day", "2026-03-14", "--csv", "out.csv"}, 0, ""},
      {{"--day", "today", "--html", "out.htm", "--csv", "out.csv"}, 0, ""},
      {{"--from", "2026-03-14", "--to", "2026-03-20", "--html", "-"}, 0, ""},
      {{"--day", "2026-03-16"}, 1, "There is no journal of 2026-03-16"},
      {{"--from", "2026-04-01", "--to", "2026-04-30", "--csv", "-"},
       1,
       "There is no journal from 2026-04-01"},
      {{"--day", "2026-03-14", "--csv", "no/such/folder/out.csv"}, 1, "cannot be written"},
      {{"--day", "2026-02-30"}, 2, "no date of the form yyyy-mm-dd"},
      {{"--day", "14-03-2026"}, 2, "no date"},
      {{"--from", "2026-03-15", "--to", "2026-03-14"}, 2, "before it starts"},
      {{"--from", "2026-03-14"}, 2, "go together"},
      {{"--day", "2026-03-14", "--from", "2026-03-14", "--to", "2026-03-15"}, 2, "without --from"},
      {{"--day", "2026-03-14", "--day", "2026-03-15"}, 2, "twice"},
      {{"--day"}, 2, "needs a value"},
      {{"--html", "x.htm"}, 2, "give --day"},
      {{"--day", "2026-03-14", "--html", "-", "--csv", "-"}, 2, "standard output"},
      {{"--bogus"}, 2, "unknown argument"},
  };
  const std::string log = (dir_ / "out.log").string();
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(runRptcfg(c.args, log), c.status) << line;
    const std::string err = get("out.log.err");
    // An empty message is found in any text, so for the successful runs this line checks nothing
    // and the status alone counts.
    EXPECT_NE(err.find(c.message), std::string::npos) << line << "\n" << err;
    if (c.status != 0) {
      // A failed run must leave standard output empty, even when it was asked to write there with
      // "-", so that nobody receives half a report.
      EXPECT_EQ(get("out.log"), "") << line;
    }
  }
  // The last successful runs: the open day's page and file, the period's page on standard output.
  EXPECT_NE(get("out.csv").find("2026-03-15,1,2,NIGHT TRAIN,1,9:15,SENIOR,1,0,4.50"),
            std::string::npos);
  // Run again because each later run in the loop emptied the log.
  ASSERT_EQ(runRptcfg({"--from", "2026-03-14", "--to", "2026-03-20", "--html", "-"}, log), 0);
  EXPECT_NE(get("out.log").find("<!DOCTYPE html>"), std::string::npos);
  // Without a file the text report goes to standard output, in UTF-8.
  ASSERT_EQ(runRptcfg({"--day", "2026-03-14"}, log), 0);
  // The search includes a bare LF after "net", so lines on standard output do not end in CR LF as
  // those of the report files do.
  EXPECT_NE(get("out.log").find("DAY TOTAL 7 tickets sold, 1 refunded, 6 net\n"), std::string::npos)
      << get("out.log");
}

}  // namespace
}  // namespace box
