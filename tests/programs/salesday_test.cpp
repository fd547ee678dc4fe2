// The day start (prepnet) and the day close on a fixture site.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <filesystem>

#include "console/keys.h"
#include "console/memconsole.h"
#include "datafiles/salerecord.h"
#include "datafiles/termlock.h"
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

// Every terminal's own totals go to 0 with terminal 1's; a terminal that never ran gets no file.
TEST_F(DayStart, ClearsEveryTerminalsTotals) {
  writeSoldDay();
  putSingle("data/STATION2.DAT", 1, 40.0f);
  putSingle("data/STATION2.DAT", 10, 6.5f);
  putInt16("data/STATION2.DAT", 32, 1);
  putSingle("data/STATION9.DAT", 1, -4.0f);
  MemConsole con(kMarch14);
  con.pushKey('Y');
  EXPECT_EQ(runDayStart(con), 0);
  for (const char* file : {"data/STATION1.DAT", "data/STATION2.DAT", "data/STATION9.DAT"}) {
    EXPECT_EQ(single(file, 1), 0.0f) << file;
    EXPECT_EQ(single(file, 10), 0.0f) << file;
  }
  EXPECT_EQ(int16("data/STATION2.DAT", 32), 1) << "a setting, not a total";
  for (int n = 3; n <= 8; ++n)
    EXPECT_FALSE(exists("data/STATION" + std::to_string(n) + ".DAT")) << n;
}

// The day start and the close refuse while any terminal is in, and say which.
TEST_F(DayStart, StartAndCloseNameTheTerminalsLoggedIn) {
  struct Case {
    std::vector<int> running;
    std::string message;
  };
  const Case cases[] = {
      {{2}, "Terminal 2 is logged in."},
      {{9}, "Terminal 9 is logged in."},
      {{1, 3}, "Terminals 1 and 3 are logged in."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    writeSoldDay();
    put("data/log.dat", "data\\JOURNAL\\20260314.JNL\r\n03-14-2026\r\n");
    std::vector<TerminalLock> held;
    for (int n : c.running) {
      Result<TerminalLock> lock = TerminalLock::acquire(n);
      ASSERT_TRUE(lock.isOk());
      held.push_back(std::move(*lock));
    }
    MemConsole start(kMarch14);
    start.pushKey(kKeyEnter);
    EXPECT_EQ(runDayStart(start), 1);
    EXPECT_EQ(start.rowText(4).substr(5, c.message.size()), c.message) << start.rowText(4);
    EXPECT_EQ(int16("data/SEAT1.DAT", 20), 3);
    EXPECT_EQ(single("data/STATION1.DAT", 1), 123.5f);

    MemConsole close(kMarch14);
    close.pushKey(kKeyEnter);
    closeDayTask(close);
    EXPECT_EQ(close.rowText(4).substr(5, c.message.size()), c.message) << close.rowText(4);
    EXPECT_TRUE(exists("data/log.dat"));
    // Nothing of the refusal is left behind: each terminal can start again at once.
    for (TerminalLock& l : held) ASSERT_TRUE(l.release().isOk());
    for (int n = 1; n <= 9; ++n) EXPECT_TRUE(TerminalLock::acquire(n).isOk()) << n;
  }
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

// A day start stopped at any one write (a disk that fills up there) puts back everything it
// did before it: the site is left byte for byte as it was.
TEST_F(DayStart, AWriteThatFailsAtAnyPointLeavesTheDayExactlyAsItWas) {
  writeSoldDay();
  put("data/log.dat", "data\\JOURNAL\\20260313.JNL\r\n03-13-2026\r\n");
  put("data/JOURNAL/20260313.JNL", "lines of the day\r\n");
  put("data/SHOWTIME.DAT", "");  // every record still to be written: the file grows
  putInt16("data/SHOWTIME.DAT", 3, 4);
  // Show time changes of the day before stay with its journal; a file named for the new
  // journal is no change of the new day and goes.
  put("data/JOURNAL/20260313.TIM", "1,2,\"7:30\",\"7:40\"\r\n");
  put("data/JOURNAL/20260314.TIM", "1,1,\"2:00\",\"2:10\"\r\n");
  ASSERT_TRUE(SiteLock::acquire()->release().isOk());  // the lock files, as after any start
  const Tree before = tree();
  for (const Sys kind : {Sys::Pwrite, Sys::Fdatasync}) {
    SCOPED_TRACE(kind == Sys::Pwrite ? "writes" : "flushes");
    std::filesystem::remove_all(dir_ / "data");
    putTree(before);
    int failures = 0;
    for (int nth = 1; nth < 200; ++nth) {
      SCOPED_TRACE("the failing one: " + std::to_string(nth));
      MemConsole con(kMarch14);
      con.pushKeys({'Y', kKeyEnter});
      int rc = 0;
      {
        FaultInjector faults;
        faults.failOnce(kind, nth, ENOSPC);
        rc = runDayStart(con);
      }
      if (rc == 0) break;
      ++failures;
      EXPECT_NE(con.rowText(5).find("61 disk full"), std::string::npos) << con.rowText(5);
      ASSERT_EQ(treeDifference(before, tree()), "");
    }
    EXPECT_GE(failures, 5) << "the day start writes and flushes more files than that";
    EXPECT_EQ(get("data/log.dat"), "\"data\\JOURNAL\\20260314.JNL\"\r\n\"03-14-2026\"\r\n");
    EXPECT_EQ(int16("data/SEAT1.DAT", 20), 0);
    EXPECT_EQ(int16("data/SHOWTIME.DAT", 23), 1);
    EXPECT_FALSE(exists("data/JOURNAL/20260314.TIM"));
    EXPECT_EQ(get("data/JOURNAL/20260313.TIM"), "1,2,\"7:30\",\"7:40\"\r\n");
  }
}

class DayWithSaleNote : public DayStart {
 protected:
  // A sale of `terminal` cut off after its journal lines and before its ticket numbers: its
  // note is pending, and the terminal's next start would finish it. Each write of the booking
  // is cut in turn until one leaves it so.
  void cutSaleShort(int terminal) {
    order_.terminal = terminal;
    order_.feature = 1;
    order_.showing = 3;
    order_.counts = {2, 1, 0, 0, 0, 0};
    order_.prices = {6.5f, 4.0f, 4.5f, 0, 0, 0};
    order_.categoryNames = {"ADULT", "CHILD", "SENIOR", "", "", ""};
    order_.featureTitle = "STAR WAGON";
    order_.showTimeText = "9:45";
    order_.journalName = "data\\JOURNAL\\20260313.JNL";
    order_.salesDate = "03-13-2026";
    order_.clock = &clock_;
    const std::string numbers = get("data/TICKNUM.DAT");
    std::array<float, 6> before{};
    for (int c = 1; c <= 6; ++c)
      before[c - 1] = single("data/TICKNUM.DAT", ticketNumberRecord(1, c));
    // The sale's numbers go out with its mark, before its journal lines.
    const auto numbersMovedOn = [&] {
      for (int c = 1; c <= 6; ++c)
        if (single("data/TICKNUM.DAT", ticketNumberRecord(1, c)) != before[c - 1]) return true;
      return false;
    };
    for (int cut = 1; cut <= 60; ++cut) {
      put("data/JOURNAL/20260313.JNL", "");
      put("data/TICKNUM.DAT", numbers);
      std::filesystem::remove(dir_ / ("data/SALE" + std::to_string(terminal) + ".DAT"));
      {
        FaultInjector faults;
        faults.failFrom(Sys::Pwrite, cut, EIO);  // every write from there on lost, as in a kill
        SaleFault fault;
        if (bookSaleRecords(order_, fault)) break;
      }
      // Its lines are out and its note still counts: no counter is booked yet.
      const std::string note = get("data/SALE" + std::to_string(terminal) + ".DAT");
      if (get("data/JOURNAL/20260313.JNL").size() > 0 && !note.empty() && note[0] == 'W' &&
          numbersMovedOn())
        return;
    }
    FAIL() << "no cut leaves the sale pending after its journal lines";
  }

  void writeOpenDay() {
    std::filesystem::remove(dir_ / "data/TICKNUM.DAT");
    writeSoldDay();
    put("data/log.dat", "data\\JOURNAL\\20260313.JNL\r\n03-13-2026\r\n");
  }

  FakeClock clock_{DateTime{2026, 3, 13, 21, 40, 0}};
  SaleOrder order_;
};

// A sale cut short on a day that is then started anew or closed is settled in its own day:
// its tickets stay in that day's journal, its numbers are used up, and the next day holds
// nothing of it.
TEST_F(DayWithSaleNote, TheDayStartAndTheCloseSettleEveryTerminalsCutSale) {
  struct Case {
    const char* what;
    int terminal;
    bool close;
  };
  for (const Case& c : {Case{"day start", 1, false}, Case{"day close", 4, true}}) {
    SCOPED_TRACE(c.what);
    writeOpenDay();
    putSingle("data/STATION4.DAT", 1, 30.0f);
    ASSERT_NO_FATAL_FAILURE(cutSaleShort(c.terminal));
    const std::string journal = get("data/JOURNAL/20260313.JNL");
    MemConsole con(kMarch14);
    con.pushKeys({'Y', kKeyEnter});
    if (c.close)
      closeDayTask(con);
    else
      EXPECT_EQ(runDayStart(con), 0);
    std::string shown;
    for (int r = 4; r <= 12; ++r) shown += con.rowText(r) + "\n";
    EXPECT_NE(shown.find("Terminal " + std::to_string(c.terminal) +
                         ": a sale cut short (3 tickets) is booked; not printed."),
              std::string::npos)
        << shown;
    EXPECT_EQ(get("data/JOURNAL/20260313.JNL"), journal);
    EXPECT_EQ(single("data/TICKNUM.DAT", 10), 1236.0f);  // 1234 and 1235 were the sale's
    EXPECT_EQ(single("data/TICKNUM.DAT", 20), 1.0f);
    if (c.close) {
      EXPECT_FALSE(exists("data/log.dat"));
      EXPECT_EQ(int16("data/SEAT1.DAT", 30), 3);  // booked into its own day
      EXPECT_EQ(single("data/STATION4.DAT", 1), 47.0f);
    } else {
      EXPECT_EQ(int16("data/SEAT1.DAT", 30), 0);  // the new day holds none of it
      EXPECT_EQ(single("data/STATION1.DAT", 1), 0.0f);
    }
    const Result<RecoveredSale> left = recoverSale(c.terminal);
    ASSERT_TRUE(left.isOk());
    EXPECT_EQ(left->what, SaleRecovery::None) << "a note outlived its day";
    std::filesystem::remove(dir_ / "data/log.dat");
  }
}

// A note that fails its checks (here terminal 2's note copied to terminal 1's name) books
// nothing: the day start lists it as not applied, keeps it aside and starts the day.
TEST_F(DayWithSaleNote, ANoteThatFailsItsChecksIsKeptAsideAndTheDayStarts) {
  writeOpenDay();
  ASSERT_NO_FATAL_FAILURE(cutSaleShort(2));
  const std::string copied = get("data/SALE2.DAT");
  put("data/SALE1.DAT", copied);
  MemConsole con(kMarch14);
  con.pushKeys({'Y', kKeyEnter});
  EXPECT_EQ(runDayStart(con), 0);
  std::string shown;
  for (int r = 4; r <= 14; ++r) shown += con.rowText(r) + "\n";
  EXPECT_NE(shown.find("Terminal 1: data\\SALE1.DAT was not applied: it is terminal 2's note."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Terminal 2: a sale cut short (3 tickets) is booked; not printed."),
            std::string::npos)
      << shown;
  EXPECT_EQ(get("data/SALE1.BAD"), copied);
  EXPECT_FALSE(exists("data/SALE1.DAT"));
  EXPECT_EQ(single("data/STATION1.DAT", 1), 0.0f);
  EXPECT_EQ(get("data/log.dat"), "\"data\\JOURNAL\\20260314.JNL\"\r\n\"03-14-2026\"\r\n");
}

// A note that cannot be settled now stops the start and the close, which name it; the day
// and the note stay as they were, for the terminal's next start.
TEST_F(DayWithSaleNote, ANoteThatCannotBeSettledStopsTheDayChangeAndIsNamed) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "day close" : "day start");
    writeOpenDay();
    ASSERT_NO_FATAL_FAILURE(cutSaleShort(2));
    const std::string pointer = get("data/log.dat");
    MemConsole con(kMarch14);
    con.pushKeys({'Y', kKeyEnter});
    {
      FaultInjector faults;
      faults.refuseWrites("TICKNUM.DAT", EACCES);  // the numbers the sale must use up
      if (close)
        closeDayTask(con);
      else
        EXPECT_EQ(runDayStart(con), 1);
    }
    const std::string shown = con.rowText(4) + "\n" + con.rowText(5) + "\n" + con.rowText(6);
    EXPECT_NE(
        shown.find(close ? "The sales day was not closed:" : "The sales day was not started:"),
        std::string::npos)
        << shown;
    EXPECT_NE(
        shown.find("The sale cut short at terminal 2 (data\\SALE2.DAT) cannot be settled now"),
        std::string::npos)
        << shown;
    EXPECT_EQ(get("data/log.dat"), pointer);
    EXPECT_EQ(int16("data/SEAT1.DAT", 20), 3);
    EXPECT_EQ(single("data/STATION1.DAT", 1), 123.5f);
    EXPECT_FALSE(exists("data/JOURNAL/20260314.JNL"));
    const Result<RecoveredSale> later = recoverSale(2);
    ASSERT_TRUE(later.isOk());
    EXPECT_EQ(later->what, SaleRecovery::Finished) << "the note was kept for the next start";
  }
}

// A day opened and never sold on (its journal not made yet) gets that same journal name again:
// the screen names it once, as the new one, and keeps nothing.
TEST_F(DayStart, ADayWithoutAJournalYetIsNotSaidToKeepOne) {
  put("data/LOG.DAT", "\"data\\JOURNAL\\20260314.JNL\"\r\n\"03-14-2026\"\r\n");
  MemConsole con(kMarch14);
  con.pushKey('N');
  EXPECT_EQ(runDayStart(con), 0);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += con.rowText(row) + "\n";
  EXPECT_NE(screen.find("New journal       data\\JOURNAL\\20260314.JNL"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("The sales day 03-14-2026 is still open."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("is kept"), std::string::npos) << screen;
}

// With no data folder at all (a share not mounted) the lock file it cannot open is named.
TEST_F(DayStart, AnUnmountedShareNamesTheLockFileItCannotOpen) {
  std::filesystem::remove_all(dir_ / "data");
  MemConsole con(kMarch14);
  con.pushKey(kKeyEnter);
  EXPECT_EQ(runDayStart(con), 1);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += con.rowText(row) + "\n";
  EXPECT_NE(
      screen.find("data\\VENDR1.DAT cannot be made: its folder is missing (53 file not found)"),
      std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("vendrN"), std::string::npos) << screen;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
}

}  // namespace
}  // namespace box
