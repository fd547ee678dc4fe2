// The day start (prepnet) and the day close on a fixture site.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/memconsole.h"
#include "platform/file.h"
#include "platform/syscalls.h"
#include "site_fixture.h"
#include "siteprog/salesday.h"
#include "siteprog/siteprogs.h"

namespace box {
namespace {

constexpr DateTime kMarch14{2026, 3, 14, 9, 30, 0, 0};

class DayStart : public test::SiteTest {
 protected:
  // Counters of a day of sales, and the numbers that must survive the start.
  void writeSoldDay() {
    putInt16("data/SEAT1.DAT", 20, 3);
    putInt16("data/HOUR1.DAT", 21, 2);
    putInt16("data/HOUR1.DAT", 22, 1);
    putInt16("data/SEAT12.DAT", 70, 9);
    putInt16("data/HOUR12.DAT", 76, 9);
    putInt16("data/REFUND.DAT", 1, 4);    // feature 1, category 1
    putInt16("data/REFUND.DAT", 237, 2);  // feature 12, category 6
    putSingle("data/STATION1.DAT", 1, 123.5f);
    putSingle("data/STATION1.DAT", 10, 13.0f);
    putInt16("data/STATION1.DAT", 32, 1);  // return-to-features setting
    putInt16("data/SHOWTIME.DAT", 1, 2);
    putInt16("data/SHOWTIME.DAT", 23, 7);
    putSingle("data/TICKNUM.DAT", 10, 1234.0f);
    putSingle("data/TICKNUM.DAT", 485, 77.0f);
  }
};

TEST_F(DayStart, WritesThePointerClearsTheCountersKeepsTicketNumbers) {
  writeSoldDay();
  MemConsole con(kMarch14);
  con.pushKey('Y');
  EXPECT_EQ(runDayStart(con), 0);

  EXPECT_EQ(get("data/LOG.DAT"), "\"data\\JOURNAL\\20260314.JNL\"\r\n\"03-14-2026\"\r\n");
  EXPECT_TRUE(exists("data/JOURNAL/20260314.JNL"));
  EXPECT_EQ(int16("data/SEAT1.DAT", 20), 0);
  EXPECT_EQ(int16("data/HOUR1.DAT", 21), 0);
  EXPECT_EQ(int16("data/HOUR1.DAT", 22), 0);
  EXPECT_EQ(int16("data/SEAT12.DAT", 70), 0);
  EXPECT_EQ(int16("data/HOUR12.DAT", 76), 0);
  EXPECT_EQ(int16("data/REFUND.DAT", 1), 0);
  EXPECT_EQ(int16("data/REFUND.DAT", 237), 0);
  EXPECT_EQ(single("data/STATION1.DAT", 1), 0.0f);
  EXPECT_EQ(single("data/STATION1.DAT", 10), 0.0f);
  EXPECT_EQ(int16("data/STATION1.DAT", 32), 1);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(int16("data/SHOWTIME.DAT", 2 * n - 1), 1) << n;
  EXPECT_EQ(single("data/TICKNUM.DAT", 10), 1234.0f);
  EXPECT_EQ(single("data/TICKNUM.DAT", 485), 77.0f);
}

TEST_F(DayStart, NoLeavesEverythingAsItWas) {
  writeSoldDay();
  MemConsole con(kMarch14);
  con.pushKeys({'x', kKeyEnter, 'n'});
  EXPECT_EQ(runDayStart(con), 0);
  EXPECT_FALSE(exists("data/LOG.DAT"));
  EXPECT_EQ(int16("data/SEAT1.DAT", 20), 3);
  EXPECT_EQ(single("data/STATION1.DAT", 1), 123.5f);
}

TEST_F(DayStart, AFileItMayNotWriteIsNamedAndNothingIsChanged) {
  // Any one of the files it clears, late or early in its order, or the pointer it replaces.
  for (const char* file : {"SEAT1.DAT", "HOUR12.DAT", "STATION1.DAT", "SHOWTIME.DAT", "LOG.DAT"}) {
    SCOPED_TRACE(file);
    writeSoldDay();
    put("data/LOG.DAT", "\"data\\JOURNAL\\20260313.JNL\"\r\n\"03-13-2026\"\r\n");
    MemConsole con(kMarch14);
    con.pushKeys({'Y', kKeyEnter});
    {
      FaultInjector faults;
      faults.refuseWrites(file, EACCES);
      EXPECT_EQ(runDayStart(con), 1);
    }
    EXPECT_NE(con.rowText(5).find(std::string(file) + " is read-only or may not be written"),
              std::string::npos)
        << con.rowText(4) << "\n"
        << con.rowText(5);
    EXPECT_EQ(int16("data/SEAT1.DAT", 20), 3);
    EXPECT_EQ(int16("data/HOUR12.DAT", 76), 9);
    EXPECT_EQ(single("data/STATION1.DAT", 1), 123.5f);
    EXPECT_EQ(int16("data/SHOWTIME.DAT", 1), 2);
    EXPECT_EQ(get("data/LOG.DAT"), "\"data\\JOURNAL\\20260313.JNL\"\r\n\"03-13-2026\"\r\n");
    EXPECT_FALSE(exists("data/JOURNAL/20260314.JNL"));
    EXPECT_FALSE(exists("data/LOG.NEW"));
  }
}

TEST_F(DayStart, ASecondStartOfTheDayKeepsTheFirstJournal) {
  put("data/JOURNAL/20260314.JNL", "first journal\r\n");
  put("data/log.dat", "data\\JOURNAL\\20260314.JNL\r\n03-14-2026\r\n");
  MemConsole con(kMarch14);
  con.pushKey('y');
  EXPECT_EQ(runDayStart(con), 0);
  EXPECT_EQ(get("data/JOURNAL/20260314.JNL"), "first journal\r\n");
  EXPECT_TRUE(exists("data/JOURNAL/20260314.J01"));
  // The pointer keeps its own spelling, so no second log file appears beside it.
  EXPECT_EQ(get("data/log.dat"), "\"data\\JOURNAL\\20260314.J01\"\r\n\"03-14-2026\"\r\n");
  EXPECT_FALSE(exists("data/LOG.DAT"));
}

TEST_F(DayStart, RefusedWhileTerminalOneIsLoggedIn) {
  writeSoldDay();
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // Another station's terminal: the lock file held for its whole run.
    Result<File> f = File::open("data\\vendr1.dat", OpenMode::Record);
    const bool locked = f && f->lockWhole(LockWait::Try);
    char c = locked ? 'L' : 'E';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');

  MemConsole con(kMarch14);
  con.pushKey(kKeyEnter);  // leaves the message
  EXPECT_EQ(runDayStart(con), 1);
  EXPECT_NE(con.rowText(4).find("Terminal 1 is logged in."), std::string::npos) << con.rowText(4);
  EXPECT_FALSE(exists("data/LOG.DAT"));
  EXPECT_EQ(int16("data/SEAT1.DAT", 20), 3);

  (void)!write(release[1], "x", 1);
  waitpid(pid, nullptr, 0);
}

TEST_F(DayStart, CloseRemovesThePointerAndKeepsTheJournal) {
  put("data/log.dat", "data\\JOURNAL\\20260314.JNL\r\n03-14-2026\r\n");
  put("data/JOURNAL/20260314.JNL", "lines\r\n");
  MemConsole con(kMarch14);
  con.pushKeys({'Y', kKeyEnter});
  closeDayTask(con);
  EXPECT_FALSE(exists("data/log.dat"));
  EXPECT_EQ(get("data/JOURNAL/20260314.JNL"), "lines\r\n");
}

TEST_F(DayStart, ACloseThePointerCannotBeRemovedForSaysWhy) {
  put("data/log.dat", "data\\JOURNAL\\20260314.JNL\r\n03-14-2026\r\n");
  MemConsole con(kMarch14);
  con.pushKeys({'Y', kKeyEnter});
  {
    FaultInjector faults;
    faults.failFrom(Sys::Unlink, 1, EACCES);  // a folder the station may not change
    closeDayTask(con);
  }
  EXPECT_TRUE(exists("data/log.dat"));
  EXPECT_NE(con.rowText(4).find("The sales day was not closed:"), std::string::npos)
      << con.rowText(4);
  EXPECT_NE(con.rowText(5).find("data\\LOG.DAT is read-only or may not be written"),
            std::string::npos)
      << con.rowText(5);
}

}  // namespace
}  // namespace box
