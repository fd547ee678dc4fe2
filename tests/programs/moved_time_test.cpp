// A show time moved while the day is open: two tickets sold at 7:30, the time moved to 7:40 by
// `filmcfg --import`, one more ticket sold. The terminal, the day start, the journal check and
// the report are the real ones.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "console/keys.h"
#include "console/memconsole.h"
#include "datafiles/journal.h"
#include "siteprog/reportrun.h"
#include "siteprog/salesday.h"
#include "siteprog/siteprogs.h"
#include "terminal/site.h"

namespace box {
namespace {

// SetUp plays an evening of sales in which showing 1 changes its time, which leaves one seat
// counter but two times in the journal. The tests then ask the journal check, the written reports
// and the next day start whether both times still count as the same showing. A run of the terminal
// ends before the import and another starts after it, so the last ticket is sold under the new
// time.
constexpr DateTime kEvening{2026, 12, 24, 19, 10, 0};

// Binary mode keeps the line ends as written, which the comparisons below rely on. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The search moves on by one character, so overlapping matches count: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string screenText(const MemConsole& con) {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += con.rowText(r) + "\n";
  return s;
}

// Holds the site after three sales and the last report's three files. SetUp checks the journal and
// the counter itself, so a failure there is told apart from one in the reports.
class MovedShowTime : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.standard(kEvening);
    site_.text("FEATURE1.FLM", {"\"THE LONG NIGHT\"", "\"x\"", "\"PG\""});
    // These lines replace the standard site's show times: time, 200 seats, six category flags and
    // auditorium 3. The import file below gives the same values in another order.
    site_.text("TIMES1.DAT", {"\"7:30\",200,Y,Y,Y,N,N,N,3", "\"9:45\",200,Y,Y,Y,N,N,N,3"});
    // Sends what the terminal prints to a file in the site; TearDown takes the variable away
    // again.
    setenv("LPT1", (site_.root() / "lpt1.out").c_str(), 1);
    DayFileRefusal fault;
    ASSERT_TRUE(startSalesDay(kEvening, fault)) << fault.file;

    // Two presses of F1 make two tickets, and the space key completes the sale.
    sell({kKeyF1, kKeyF1, kKeySpace});
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before filmcfg reads it. Only the time of showing 1 differs from the schedule above.
    std::ofstream(site_.root() / "week.csv", std::ios::binary)
        << "feature,title,rating,locked,showing,time,capacity,auditorium,categories\r\n"
           "1,THE LONG NIGHT,PG,N,1,7:40,200,3,YYYNNN\r\n"
           "1,THE LONG NIGHT,PG,N,2,9:45,200,3,YYYNNN\r\n";
    const int rc = std::system(BOX_BIN_DIR "/filmcfg --import week.csv >import.out 2>&1");
    // The exit status has a meaning only if the program ended normally, so that is asked first.
    // Its output was kept in import.out to explain a failure.
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << slurp(site_.root() / "import.out");
    sell({kKeyF1, kKeySpace});

    // What the terminal booked: three tickets of showing 1, under both of its times.
    const std::string journal = slurp(site_.root() / "data/JOURNAL/20261224.JNL");
    ASSERT_EQ(count(journal, "THE LONG NIGHT   7:30"), 2u) << journal;
    ASSERT_EQ(count(journal, "THE LONG NIGHT   7:40"), 1u) << journal;
    // The seat counter belongs to the showing, not to its time, so it holds 2 + 1 = 3.
    ASSERT_EQ(site_.readInt16("SEAT1.DAT", 10), 3);
  }
  void TearDown() override { unsetenv("LPT1"); }

  // One run of terminal 1 that sells with these keys.
  void sell(std::initializer_list<int> keys) {
    MemConsole con{kEvening};
    for (int key : keys) con.pushKey(key);
    ASSERT_EQ(test::runOnce(con), test::RunOutcome::Waiting);
  }

  // Appends to the journal without touching the counters, which makes the two disagree on purpose.
  void addJournalLine(const std::string& line) {
    std::ofstream(site_.root() / "data/JOURNAL/20261224.JNL", std::ios::binary | std::ios::app)
        << line;
  }

  // The report of the open day as the report screen writes it: text, page, spreadsheet file.
  void report() {
    MemConsole con;
    con.pushKey(kKeyEsc);
    ReportRange today;
    today.openDay = true;
    // The returned name shows that the report was written, so the files read next are from this
    // run.
    ASSERT_EQ(showSalesReport(con, today), "data\\JOURNAL\\20261224.RPT") << screenText(con);
    text_ = slurp(site_.root() / "data/JOURNAL/20261224.RPT");
    page_ = slurp(site_.root() / "data/JOURNAL/20261224.HTM");
    csv_ = slurp(site_.root() / "data/JOURNAL/20261224.CSV");
  }

  test::TerminalSite site_;
  std::string text_, page_, csv_;
};

// The counter says 3 while the journal has 2 tickets at 7:30 and 1 at 7:40. They agree only if the
// check counts the old time towards showing 1.
TEST_F(MovedShowTime, TheJournalCheckAgreesWithTheCounters) {
  MemConsole con;
  con.pushKey(kKeyEsc);
  journalCheckTask(con);
  const std::string shown = screenText(con);
  EXPECT_NE(shown.find("The journal agrees with the seat and attendance counters."),
            std::string::npos)
      << shown;
}

TEST_F(MovedShowTime, TheReportGivesAllThreeTicketsToShowingOne) {
  report();
  EXPECT_NE(text_.find("\r\n Showing 7:40, was 7:30 seats sold 3\r\n"), std::string::npos) << text_;
  char total[80];
  // Builds the expected total line with its padding: 3, 0 and 3. It must appear once, since a
  // second one would mean that the two times were totalled apart.
  std::snprintf(total, sizeof total, "\r\n  %-28s %6d %8d %6d", "Showing total", 3, 0, 3);
  EXPECT_EQ(count(text_, total), 1u) << text_;
  EXPECT_EQ(text_.find("not in the schedule"), std::string::npos) << text_;

  EXPECT_NE(page_.find("<td>THE LONG NIGHT</td><td>7:40, was 7:30</td><td class=\"n\">3</td>"),
            std::string::npos)
      << page_;
  // The whole file is compared, so a separate row for 7:30 would fail. The amount is 3 x 6.50 =
  // 19.50.
  EXPECT_EQ(csv_,
            "date,terminal,feature,title,showing,time,category,tickets,refunded,amount\r\n"
            "2026-12-24,1,1,THE LONG NIGHT,1,7:40,ADULT,3,0,19.50\r\n");
}

TEST_F(MovedShowTime, ATimeTheFeatureNeverHadStaysOutOfTheSchedule) {
  // 8:15 was never a time of this feature, unlike 7:30, so nothing links the ticket to a showing.
  addJournalLine(formatTicketLine("19:20:00", "THE LONG NIGHT", "8:15", 900, "ADULT", 6.5f));
  MemConsole con;
  con.pushKey(kKeyEsc);
  journalCheckTask(con);
  const std::string shown = screenText(con);
  EXPECT_NE(shown.find("1 differences:"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Journal line 4: no show time matches \"THE LONG NIGHT\" 8:15 ADULT"),
            std::string::npos)
      << shown;

  report();
  EXPECT_NE(text_.find("\r\n Showing 7:40, was 7:30 seats sold 3\r\n"), std::string::npos) << text_;
  EXPECT_NE(text_.find("\r\n Showing 8:15 (not in the schedule now)\r\n"), std::string::npos)
      << text_;
  // The showing column is empty because no showing matches, but the feature is still found by its
  // title and the money is still reported.
  EXPECT_NE(csv_.find("\r\n2026-12-24,1,1,THE LONG NIGHT,,8:15,ADULT,1,0,6.50\r\n"),
            std::string::npos)
      << csv_;
}

// The next day starts with a new journal and none of this day's changes; this day's report
// still has them.
TEST_F(MovedShowTime, TheNextDayStartsWithoutTheChanges) {
  // Makes sure that the import left a file of changes for this day; without it the checks after
  // the day start would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(site_.root() / "data/JOURNAL/20261224.TIM"));
  // A file of the next journal's name left behind by hand.
  std::ofstream(site_.root() / "data/JOURNAL/20261225.TIM", std::ios::binary)
      << "1,1,\"8:15\",\"7:40\"\r\n";
  DayFileRefusal fault;
  ASSERT_TRUE(startSalesDay({2026, 12, 25, 9, 0, 0}, fault)) << fault.file;
  // The leftover must go, or its times could be taken for changes of the new day. The file of the
  // day before has to stay, as its report depends on it.
  EXPECT_FALSE(std::filesystem::exists(site_.root() / "data/JOURNAL/20261225.TIM"));
  EXPECT_TRUE(std::filesystem::exists(site_.root() / "data/JOURNAL/20261224.TIM"));

  ReportRange day;
  // The day is now closed, so it is asked for by date and not as the open day.
  day.from = day.to = 20261224;
  ReportSource source;
  std::string reason;
  ASSERT_TRUE(findReportSource(day, source, reason)) << reason;
  SalesFigures figures;
  ASSERT_TRUE(readReport(source, readSiteNames(), nullptr, figures, reason)) << reason;
  ASSERT_EQ(figures.showings.size(), 1u);
  // The earlier time is still known after the next day has started, and the three tickets still
  // make one showing.
  EXPECT_EQ(showingTimeText(figures.showings[0]), "7:40, was 7:30");
  EXPECT_EQ(figures.showings[0].showing, 1);
  EXPECT_EQ(figures.showings[0].total.sold, 3);
}

}  // namespace
}  // namespace box
