// The day start and the report with the site's data folder on a small disk that fills up:
// each is done whole, or refused with the file named and the site left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "console/keys.h"
#include "console/memconsole.h"
#include "datafiles/termlock.h"
#include "journal_lines.h"
#include "site_fixture.h"
#include "siteprog/reportrun.h"
#include "siteprog/siteprogs.h"
#include "support/small_disk.h"

namespace box {
namespace {

// The tests mount a 256 KiB disk as the site's data folder, fill it, take a snapshot of the files,
// and then give room back one page at a time until the work succeeds. Each refused round must name
// the full disk and leave the tree equal to the snapshot. FullDisk sets up the disk and the cinema
// for the day start. FullDiskReport adds a journal and earlier reports for the report command and
// the report screen.
constexpr DateTime kMarch14{2026, 3, 14, 9, 30, 0, 0};
constexpr std::size_t kPage = 4096;

// The disk has to be in place before the cinema's files are written, so that they lie on it and
// compete for its room.
class FullDisk : public test::SiteTest {
 protected:
  // The base SetUp runs first because the disk is mounted under dir_. GTEST_SKIP returns from this
  // function only, so a derived SetUp goes on running and has to ask IsSkipped itself.
  void SetUp() override {
    SiteTest::SetUp();
    disk_.emplace(dir_ / "data", 256 * 1024);
    if (!disk_->mounted()) GTEST_SKIP() << disk_->refusal();
    writeCinema();
  }

  // The site's files, the disk's filler left out.
  Tree site() const { return tree("", test::SmallDisk::kFillerName); }

  // Optional because the mount point is known only once SetUp runs, not when the fixture is
  // constructed.
  std::optional<test::SmallDisk> disk_;
};

TEST_F(FullDisk, TheDayStartsWholeOrNotAtAll) {
  // A day of sales whose journal lies beside the counters: the day start makes the journal
  // folder, its journal, the new pointer and the showings file, each taking room.
  put("data/log.dat", "data\\DAY0313.JNL\r\n03-13-2026\r\n");
  // The line is 79 columns and a line end, 81 bytes, which is the size checked at the end to show
  // that the old journal stayed where it was.
  put("data/DAY0313.JNL",
      test::ticketLine("19:01:00", "STAR WAGON", "7:30", "******100", "ADULT", "$ 6.50"));
  // The counters start with values other than zero, so the zeros expected after the day start
  // prove that it cleared them.
  putInt16("data/SEAT1.DAT", 20, 1);
  putInt16("data/HOUR1.DAT", 21, 1);
  putInt16("data/REFUND.DAT", 1, 2);
  putSingle("data/STATION1.DAT", 1, 6.5f);
  putSingle("data/STATION1.DAT", 10, 6.5f);
  putSingle("data/TICKNUM.DAT", 10, 101.0f);
  // Taken and released before the snapshot, so that lock files are already part of it and do not
  // count as a trace of a refused start.
  ASSERT_TRUE(SiteLock::acquire()->release().isOk());  // the lock files, as after any start

  disk_->fill();
  const Tree before = site();
  int refused = 0;
  bool started = false;
  // Round 0 runs with no room at all, and each later round frees one more page, up to 8 pages or
  // 32 KiB. The loop stops at the first start that succeeds.
  for (int pages = 0; pages <= 8 && !started; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages free");
    if (pages > 0) disk_->free(kPage);
    // A new console each round, since the keys read by one attempt are gone for the next.
    MemConsole con(kMarch14);
    con.pushKeys({'Y', kKeyEnter});
    started = runDayStart(con) == 0;
    if (started) break;
    ++refused;
    EXPECT_NE(con.rowText(4).find("The sales day was not started:"), std::string::npos)
        << con.rowText(4);
    EXPECT_NE(con.rowText(5).find("cannot be written: the disk is full (61 disk full)"),
              std::string::npos)
        << con.rowText(5);
    // The snapshot dates from before the first attempt, so leftovers of earlier rounds would show
    // here too. A difference ends the test, as later rounds would no longer begin from the same
    // site.
    ASSERT_EQ(treeDifference(before, site()), "");
  }
  ASSERT_TRUE(started);
  // Two refusals mean that the rounds with 0 and with 1 free page both failed, so a single page
  // was not enough.
  EXPECT_GE(refused, 2) << "the pointer and the showings each need a page of their own";
  // The new pointer has its name and date in quotes, though the one replaced had none. Both parts
  // come from the console's clock, March 14.
  EXPECT_EQ(get("data/log.dat"), "\"data\\JOURNAL\\20260314.JNL\"\r\n\"03-14-2026\"\r\n");
  EXPECT_TRUE(exists("data/JOURNAL/20260314.JNL"));
  EXPECT_EQ(int16("data/SEAT1.DAT", 20), 0);
  EXPECT_EQ(int16("data/HOUR1.DAT", 21), 0);
  EXPECT_EQ(int16("data/REFUND.DAT", 1), 0);
  EXPECT_EQ(single("data/STATION1.DAT", 1), 0.0f);
  EXPECT_EQ(single("data/STATION1.DAT", 10), 0.0f);
  // Checks the odd positions 1, 3 and so on up to 23.
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(int16("data/SHOWTIME.DAT", 2 * n - 1), 1) << n;
  // Ticket numbers run on from day to day: the day start clears the sales counters but must leave
  // this one at 101.
  EXPECT_EQ(single("data/TICKNUM.DAT", 10), 101.0f);
  EXPECT_EQ(get("data/DAY0313.JNL").size(), 81u);
}

// Adds a day of 300 tickets and an earlier copy of each report file, so that a refused write can
// be seen to keep the old contents.
class FullDiskReport : public FullDisk {
 protected:
  void SetUp() override {
    FullDisk::SetUp();
    // Without the mounted disk the files below would be written for nothing, so a skip in the base
    // SetUp ends this one as well.
    if (IsSkipped()) return;
    std::string journal;
    // Title, category and terminal change at different steps to mix the figures. For t = 4 the
    // line is NIGHT TRAIN at 9:15, number 1004, ADULT at 6.50, terminal 5.
    for (int t = 0; t < 300; ++t) {
      journal += test::ticketLine("19:01:00", t % 2 ? "STAR WAGON" : "NIGHT TRAIN",
                                  t % 2 ? "7:30" : "9:15", "*****" + std::to_string(1000 + t),
                                  t % 3 ? "ADULT" : "CHILD", t % 3 ? "$ 6.50" : "$ 4.00",
                                  std::to_string(1 + t % 9));
    }
    put("data/JOURNAL/20260314.JNL", journal);
    for (const char* earlier :
         {"data/JOURNAL/r.htm", "data/JOURNAL/r.csv", "data/JOURNAL/20260314.RPT",
          "data/JOURNAL/20260314.HTM", "data/JOURNAL/20260314.CSV"})
      put(earlier, std::string("an earlier report\r\n"));
  }

  // rptcfg --day 2026-03-14 --html r.htm --csv r.csv beside the journal: its exit status and
  // what it said.
  int command(std::string& said) {
    std::FILE* err = std::tmpfile();
    const int rc =
        runReportCommand({"--day", "2026-03-14", "--html", (dir_ / "data/JOURNAL/r.htm").string(),
                          "--csv", (dir_ / "data/JOURNAL/r.csv").string()},
                         systemClock(), err);
    // The stream was just written, so it must be repositioned before it can be read.
    std::rewind(err);
    char buf[1024] = {};
    // fread fills buf while the arguments are evaluated, before assign copies from it. Messages
    // longer than 1023 bytes are cut.
    said.assign(buf, std::fread(buf, 1, sizeof buf - 1, err));
    std::fclose(err);
    return rc;
  }
};

TEST_F(FullDiskReport, TheCommandLineWritesBothFilesWholeOrNeither) {
  disk_->fill();
  const Tree before = site();
  bool written = false;
  int refused = 0;
  // The report files may need more room than the day start, so the limit is 40 pages, 160 KiB of
  // the disk.
  for (int pages = 0; pages <= 40 && !written; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages free");
    if (pages > 0) disk_->free(kPage);
    std::string said;
    written = command(said) == kReportDone;
    if (written) break;
    ++refused;
    EXPECT_NE(said.find("cannot be written: 61 disk full"), std::string::npos) << said;
    ASSERT_EQ(treeDifference(before, site()), "");
  }
  ASSERT_TRUE(written);
  EXPECT_GE(refused, 2) << "the page and the spreadsheet file each take room";
  const std::string csv = get("data/JOURNAL/r.csv");
  EXPECT_EQ(csv.rfind("date,terminal,feature,title,showing,time,category,", 0), 0u) << csv;
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  const std::string page = get("data/JOURNAL/r.htm");
  EXPECT_NE(page.find("</html>"), std::string::npos);
  // Only the two files changed, nothing else is left beside them.
  Tree now = site();
  // The two new files are taken out of both trees, so the comparison covers the rest of the site,
  // where a leftover temporary file would show.
  now.erase("data/JOURNAL/r.htm");
  now.erase("data/JOURNAL/r.csv");
  Tree earlier = before;
  earlier.erase("data/JOURNAL/r.htm");
  earlier.erase("data/JOURNAL/r.csv");
  EXPECT_EQ(treeDifference(earlier, now), "");
}

TEST_F(FullDiskReport, TheReportScreenKeepsTheEarlierFilesOfAFullDisk) {
  disk_->fill();
  const Tree before = site();
  ReportRange day;
  day.from = day.to = 20260314;
  MemConsole con;
  con.pushKey(kKeyEsc);
  // An empty name tells the caller that no report was written; after room is made the same call
  // returns the report's name.
  EXPECT_EQ(showSalesReport(con, day), "");
  std::string screen;
  // Rows 3 to 8 are joined, so the messages are found on whichever of these rows they stand.
  for (int r = 3; r <= 8; ++r) screen += con.rowText(r) + "\n";
  for (const char* said : {"The report was not written; any earlier one stays as it was:",
                           "data\\JOURNAL\\20260314.RPT cannot be written: the disk is full"})
    EXPECT_NE(screen.find(said), std::string::npos) << screen;
  EXPECT_NE(screen.find("The spreadsheet file data\\JOURNAL\\20260314.CSV cannot be written."),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("The page data\\JOURNAL\\20260314.HTM cannot be written."),
            std::string::npos)
      << screen;
  EXPECT_EQ(treeDifference(before, site()), "");

  disk_->free();
  MemConsole again;
  again.pushKey(kKeyEsc);
  EXPECT_EQ(showSalesReport(again, day), "data\\JOURNAL\\20260314.RPT");
  EXPECT_NE(get("data/JOURNAL/20260314.RPT").find("DAY TOTAL 300 tickets sold"), std::string::npos);
  EXPECT_NE(get("data/JOURNAL/20260314.HTM").find("</html>"), std::string::npos);
  // Terminal 9 sold the tickets with t = 8, 17 and so on, so the spreadsheet must have a row that
  // starts with this date and terminal.
  EXPECT_NE(get("data/JOURNAL/20260314.CSV").find("2026-03-14,9,"), std::string::npos);
}

}  // namespace
}  // namespace box
