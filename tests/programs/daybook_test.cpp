// The journal check and the sales report on a fixture day.
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <optional>

#include "console/memconsole.h"
#include "journal_lines.h"
#include "platform/syscalls.h"
#include "site_fixture.h"
#include "siteprog/daybook.h"
#include "siteprog/reportrun.h"
#include "siteprog/siteprogs.h"

namespace box {
namespace {

// Compares whole lines, so a wrong blank or a longer text counts as missing.
bool hasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// Each test starts from a day whose journal, counters and money total agree, and then changes the
// files it needs. A sale added to the journal in SetUp must also be added to the counters and the
// terminal's total, or the tests that expect agreement fail.
class Daybook : public test::SiteTest {
 protected:
  // The override replaces the base set-up, so that is called first, before any file is written.
  void SetUp() override {
    SiteTest::SetUp();
    writeCinema();
    put("data/log.dat", "data\\JOURNAL\\20260314.JNL\r\n03-14-2026\r\n");
    // Two adults and a child at 7:30, the child refunded; a senior for NIGHT TRAIN.
    put("data/JOURNAL/20260314.JNL",
        test::ticketLine("19:01:00", "STAR WAGON", "7:30", "******100", "ADULT", "$ 6.50") +
            test::ticketLine("19:01:00", "STAR WAGON", "7:30", "******101", "ADULT", "$ 6.50") +
            test::ticketLine("19:01:00", "STAR WAGON", "7:30", "******500", "CHILD", "$ 4.00") +
            test::refundLine("19:20:00", "STAR WAGON", "7:30", "  1", "CHILD", "$ 4.00") +
            test::ticketLine("21:00:00", "NIGHT TRAIN", "9:15", "*******12", "SENIOR", "$ 4.50"));
    // Feature 1 sold three seats at 7:30 and took one back, which leaves 2 in the seats file. By
    // category that is 2 adults and, after the refund, 0 children. Feature 2 has its one senior in
    // both files.
    putInt16("data/SEAT1.DAT", 20, 2);
    putInt16("data/HOUR1.DAT", 21, 2);
    putInt16("data/HOUR1.DAT", 22, 0);
    putInt16("data/SEAT2.DAT", 10, 1);
    putInt16("data/HOUR2.DAT", 13, 1);
    // Two adults at 6.50, a child at 4.00 less the same refund, and a senior at 4.50 come to
    // 17.50.
    putSingle("data/STATION1.DAT", 1, 17.5f);
  }

  // Reads the journal, names and counters afresh on each call, so a test can change a file and
  // call it again. EXPECT is used because the ASSERT macros cannot be used in a function that
  // returns a value.
  std::vector<std::string> check() {
    DayJournal journal;
    std::string reason;
    EXPECT_TRUE(readDayJournal(journal, reason)) << reason;
    return compareJournal(journal, readSiteNames(), readDayCounters());
  }
};

TEST_F(Daybook, JournalAgreesWithTheCounters) { EXPECT_TRUE(check().empty()) << joined(check()); }

TEST_F(Daybook, CheckFindsPlantedDifferences) {
  putInt16("data/SEAT1.DAT", 20, 3);  // a seat booked without its journal line
  putInt16("data/HOUR1.DAT", 22, 1);  // the refund taken off the seats only
  put("data/JOURNAL/20260314.JNL",
      get("data/JOURNAL/20260314.JNL") +
          test::ticketLine("21:05:00", "OLD FEATURE", "9:15", "*******13", "ADULT", "$ 6.50"));
  const std::vector<std::string> diffs = check();
  // Exactly three: the line with the unknown title must not also upset the seats or attendance of
  // a known feature.
  EXPECT_EQ(diffs.size(), 3u) << joined(diffs);
  EXPECT_TRUE(hasLine(diffs, "Feature 1 STAR WAGON, 7:30: journal 2 seats, seats file 3"))
      << joined(diffs);
  EXPECT_TRUE(hasLine(diffs, "Feature 1 STAR WAGON, 7:30, CHILD: journal 0, attendance file 1"))
      << joined(diffs);
  EXPECT_TRUE(hasLine(diffs, "Journal line 6: no feature title matches \"OLD FEATURE\" 9:15 ADULT"))
      << joined(diffs);
}

TEST_F(Daybook, CheckScreenSaysWhenThereIsNoDay) {
  put("data/log.dat", "");
  std::filesystem::remove(dir_ / "data/log.dat");
  MemConsole con;
  // The key is queued first, because the task runs to its end on this thread and none could be
  // pushed meanwhile.
  con.pushKey(kKeyEsc);
  journalCheckTask(con);
  EXPECT_NE(con.rowText(4).find("The sales day is not initialized"), std::string::npos)
      << con.rowText(4);
}

// Earlier files of the report that this station may not write: each is named and kept.
TEST_F(Daybook, AReportFileItMayNotWriteIsNamedAndTheEarlierOneKept) {
  const char* files[] = {"data/JOURNAL/20260314.RPT", "data/JOURNAL/20260314.HTM",
                         "data/JOURNAL/20260314.CSV"};
  // Each file holds its own name, so a swapped or overwritten file shows up when they are read
  // back.
  for (const char* f : files) put(f, std::string("earlier report ") + f);
  MemConsole con;
  con.pushKey(kKeyEsc);
  std::string file;
  {
    FaultInjector faults;
    // Each access check from the first on fails with EACCES. Taking away the files' write
    // permission would not do for a test run as root.
    faults.failFrom(Sys::Access, 1, EACCES);  // the right to write an existing file
    ReportRange today;
    today.openDay = true;
    file = showSalesReport(con, today);
  }
  // An empty name tells the caller that no report was written; a successful run returns the
  // report's path.
  EXPECT_EQ(file, "");
  std::string screen;
  // The rows are joined with newlines, so each message searched for below has to stand on a single
  // row.
  for (int r = 3; r <= 8; ++r) screen += con.rowText(r) + "\n";
  EXPECT_NE(screen.find("The report was not written; any earlier one stays as it was:"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("data\\JOURNAL\\20260314.RPT is read-only or may not be written"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("The spreadsheet file data\\JOURNAL\\20260314.CSV cannot be written."),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("The page data\\JOURNAL\\20260314.HTM cannot be written."),
            std::string::npos)
      << screen;
  for (const char* f : files) EXPECT_EQ(get(f), std::string("earlier report ") + f);
  // Counting the folder's entries catches a temporary or half-written file left behind, which
  // comparing the three contents would not.
  std::size_t inFolder = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_ / "data/JOURNAL"))
    ++inFolder;
  EXPECT_EQ(inFolder, 4u) << "the journal and the three earlier files, nothing beside them";
}

TEST_F(Daybook, AJournalPointerOutsideTheSiteIsNoDay) {
  put("data/log.dat", "..\\..\\escape.JNL\r\n03-14-2026\r\n");
  MemConsole con;
  con.pushKey(kKeyEsc);
  journalCheckTask(con);
  // The two rows are joined without a break because the reason may run on to the row after the
  // pointer.
  const std::string shown = con.rowText(4) + con.rowText(5);
  EXPECT_NE(
      shown.find("The sales day is not initialized: data\\log.dat: journal \"..\\..\\escape.JNL\""),
      std::string::npos)
      << shown;
  EXPECT_NE(shown.find("leaves the site"), std::string::npos) << shown;
}

TEST_F(Daybook, ReportTotalsByFeatureShowingAndCategory) {
  MemConsole con;
  con.pushKey(kKeyEsc);
  ReportRange today;
  today.openDay = true;
  const std::string file = showSalesReport(con, today);
  ASSERT_EQ(file, "data\\JOURNAL\\20260314.RPT");
  const std::string text = get("data/JOURNAL/20260314.RPT");
  std::vector<std::string> lines;
  // Splits at each CR LF and steps over both bytes; text after the last line end would be dropped.
  for (std::size_t at = 0, nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) {
    lines.push_back(text.substr(at, nl - at));
  }
  // Label, sold, refunded, net, amount.
  auto row = [](const char* label, int sold, int refunded, int net, const char* amount) {
    char buf[128];
    // The widths must follow the report's columns. The label's own two blanks add to the two here,
    // which sets the categories in deeper than the feature total.
    std::snprintf(buf, sizeof buf, "  %-28s %6d %8d %6d  %s", label, sold, refunded, net, amount);
    return std::string(buf);
  };
  EXPECT_TRUE(hasLine(lines, "FEATURE 1  STAR WAGON")) << text;
  EXPECT_TRUE(hasLine(lines, row("  ADULT", 2, 0, 2, "$     13.00"))) << text;
  // The refunded child keeps its row: 1 sold, 1 refunded, and an amount net of the refund.
  EXPECT_TRUE(hasLine(lines, row("  CHILD", 1, 1, 0, "$      0.00"))) << text;
  EXPECT_TRUE(hasLine(lines, row("Feature total", 3, 1, 2, "$     13.00"))) << text;
  EXPECT_TRUE(hasLine(lines, row("  SENIOR", 1, 0, 1, "$      4.50"))) << text;
  EXPECT_TRUE(hasLine(lines, "DAY TOTAL 4 tickets sold, 1 refunded, 3 net")) << text;
  // Sales are counted before refunds: 13.00 for adults, 4.00 for the child and 4.50 for the
  // senior. Taking off the 4.00 refund gives the day total of 17.50, which equals the money total
  // stored for terminal 1.
  EXPECT_TRUE(hasLine(lines, "  Ticket sales  $     21.50")) << text;
  EXPECT_TRUE(hasLine(lines, "  Refunds       $     -4.00")) << text;
  EXPECT_TRUE(hasLine(lines, "  Day total     $     17.50")) << text;
  EXPECT_TRUE(hasLine(lines, "  Terminal 1 money total $     17.50")) << text;
  // The screen shows the same report, after where it was written.
  EXPECT_NE(con.rowText(3).find("Written to data\\JOURNAL\\20260314.RPT"), std::string::npos)
      << con.rowText(3);
}

// Column 79 tells the terminals apart; each data\stationN.dat is set beside its lines.
TEST_F(Daybook, JournalCheckTotalsEachTerminal) {
  put("data/JOURNAL/20260314.JNL",
      get("data/JOURNAL/20260314.JNL") +
          test::ticketLine("19:02:00", "STAR WAGON", "7:30", "******102", "ADULT", "$ 6.50", "2") +
          test::ticketLine("19:02:00", "STAR WAGON", "7:30", "******501", "CHILD", "$ 4.00", "2") +
          test::refundLine("19:30:00", "STAR WAGON", "7:30", "  1", "ADULT", "$ 6.50", "2"));
  // Terminal 2 took 6.50 and 4.00 and paid back 6.50, which leaves 4.00.
  putSingle("data/STATION2.DAT", 1, 4.0f);
  putSingle("data/STATION3.DAT", 1, 2.0f);  // a total with no journal line behind it
  DayJournal journal;
  std::string reason;
  ASSERT_TRUE(readDayJournal(journal, reason)) << reason;
  const std::vector<TerminalDay> days = terminalDays(journal);
  // Terminal 3 is listed because of its money file alone. The size is asserted because the loop
  // below uses it to index the expected rows.
  ASSERT_EQ(days.size(), 3u);
  struct Expect {
    int station, tickets, refunds;
    float journalMoney;
    std::optional<float> total;
  };
  const Expect expected[] = {{1, 4, 1, 17.5f, 17.5f}, {2, 2, 1, 4.0f, 4.0f}, {3, 0, 0, 0.0f, 2.0f}};
  for (std::size_t i = 0; i < days.size(); ++i) {
    SCOPED_TRACE(expected[i].station);
    EXPECT_EQ(days[i].station, expected[i].station);
    EXPECT_EQ(days[i].ticketLines, expected[i].tickets);
    EXPECT_EQ(days[i].refundLines, expected[i].refunds);
    // Exact comparison works here because these sums are whole or half dollars, which a float
    // holds without rounding.
    EXPECT_EQ(days[i].journalMoney, expected[i].journalMoney);
    EXPECT_EQ(days[i].moneyTotal, expected[i].total);
  }
  const std::vector<std::string> text = terminalDayLines(days);
  const auto differs = [&](const char* what) {
    return std::count_if(text.begin(), text.end(),
                         [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  // One differing line in all, and that one for terminal 3, together show that terminals 1 and 2
  // agree.
  EXPECT_EQ(differs("differs"), 1) << joined(text);
  EXPECT_EQ(differs("data\\station3.dat differs"), 1) << joined(text);

  // The check screen lists the terminals after the counters.
  MemConsole con;
  con.pushKey(kKeyEsc);
  // The seats and attendance files were not raised for terminal 2's lines, so counter differences
  // come first and push the terminals down. The whole screen is therefore searched, not fixed
  // rows.
  journalCheckTask(con);
  std::string screen;
  for (int r = 1; r <= 25; ++r) screen += con.rowText(r) + "\n";
  EXPECT_NE(screen.find("Terminal 2"), std::string::npos) << screen;
  EXPECT_NE(screen.find("data\\station3.dat differs"), std::string::npos) << screen;
}

// The first letter of a J extension turns into R and the digits stay, so J01 gives R01, while JNL
// gives RPT. A name without an extension gets .RPT added, and a dot in the folder part, as in d.x,
// does not count as one.
TEST(ReportFile, NamedAfterTheJournal) {
  EXPECT_EQ(reportFileName("data\\JOURNAL\\20260314.JNL"), "data\\JOURNAL\\20260314.RPT");
  EXPECT_EQ(reportFileName("data\\JOURNAL\\20260314.J01"), "data\\JOURNAL\\20260314.R01");
  EXPECT_EQ(reportFileName("data\\SALES"), "data\\SALES.RPT");
  EXPECT_EQ(reportFileName("d.x\\SALES"), "d.x\\SALES.RPT");
}

}  // namespace
}  // namespace box
