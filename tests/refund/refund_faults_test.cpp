// Faults that never clear (a file the station may not write, a journal pointer that names no
// journal, a damaged feature number) and a refund cut off at any write: a refund is booked
// whole or not at all, says why, and prints its form only once it is booked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "console/keys.h"
#include "console/memconsole.h"
#include "platform/syscalls.h"
#include "refund/refund.h"
#include "refund_site.h"

namespace box {
namespace {

using testing::RefundSite;

const DateTime kEvening{2026, 12, 22, 19, 5, 9, 0};

// The evening show with 7 seats sold, terminal 1 at 100.00 and an empty journal.
struct Site : RefundSite {
  explicit Site(std::string_view drawer = "N") {
    writeEveningShow(drawer);
    setRecord16("SEAT1.DAT", 20, 7);
    setRecordFloat("station1.dat", 1, 100.0f);
  }
  // Nothing of a refund landed anywhere.
  void expectUntouched() const {
    EXPECT_EQ(record16("SEAT1.DAT", 20), 7);
    EXPECT_EQ(record16("HOUR1.DAT", 21), 5);
    EXPECT_EQ(record16("refund.dat", 1), 0);
    EXPECT_FLOAT_EQ(recordFloat("station1.dat", 1), 100.0f);
    EXPECT_EQ(journal(), "");
    EXPECT_EQ(printed(), "");
    EXPECT_EQ(drawerRuns(), 0);
  }
};

// The message of rows 23 and 24 as one text: it goes on from one row to the next at a blank.
std::string rows23and24(const Console& con) {
  const auto trimmed = [&](int row) {
    std::string t = con.screen().rowText(row);
    t.erase(t.find_last_not_of(' ') + 1);
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
  };
  return trimmed(23) + " " + trimmed(24);
}

// Runs until the message waits for its key; the script ends there.
std::string messageOfRefund() {
  MemConsole con(kEvening);
  con.pushKeys({'1', kKeyEnter, '2', kKeyEnter});
  EXPECT_THROW(runRefunds(con), ScriptExhausted);
  return rows23and24(con);
}

TEST(RefundFaults, AFileTheStationMayNotWriteStopsTheRefundBeforeAnythingIsBooked) {
  struct Case {
    const char* file;   // as stored
    const char* named;  // as the message names it
  } cases[] = {
      {"journal.txt", "data\\journal.txt"},   {"SEAT1.DAT", "data\\SEAT1.DAT"},
      {"HOUR1.DAT", "data\\HOUR1.DAT"},       {"refund.dat", "data\\REFUND.DAT"},
      {"station1.dat", "data\\STATION1.DAT"}, {"ticknum.dat", "data\\TICKNUM.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Site site;
    std::string shown;
    {
      FaultInjector faults;
      faults.refuseWrites(c.file, EACCES);
      shown = messageOfRefund();
    }
    EXPECT_NE(shown.find("REFUND NOT BOOKED"), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string(c.named) + " is read-only or may not be written"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("PRESS ANY KEY"), std::string::npos) << shown;
    site.expectUntouched();
  }
}

TEST(RefundFaults, AJournalPointerOutsideTheSiteBooksNothing) {
  for (const char* name : {"..\\..\\escape.JNL", "data\\TICKNUM.DAT", "/tmp/escape.JNL"}) {
    SCOPED_TRACE(name);
    Site site;
    site.writeText("log.dat", std::string(name) + "\r\n12-22-2026\r\n");
    const std::string shown = messageOfRefund();
    EXPECT_NE(shown.find("REFUND NOT BOOKED: data\\log.dat: journal \"" + std::string(name) + "\""),
              std::string::npos)
        << shown;
    site.expectUntouched();
    EXPECT_FALSE(std::filesystem::exists(site.dir().parent_path().parent_path() / "escape.JNL"));
  }
}

TEST(RefundFaults, WithoutAJournalPointerNothingIsBooked) {
  Site site;
  std::filesystem::remove(site.dir() / "data" / "log.dat");
  const std::string shown = messageOfRefund();
  EXPECT_NE(shown.find("data\\log.dat is missing"), std::string::npos) << shown;
  site.expectUntouched();
}

TEST(RefundFaults, AFeatureOutsideOneToTwelveRefusesRefundsAndCreatesNoFile) {
  for (const int feature : {0, 13, -5}) {
    SCOPED_TRACE(feature);
    Site site;
    site.setRecord16("lastmove.dat", 1, static_cast<std::int16_t>(feature));
    const auto before = std::distance(std::filesystem::directory_iterator(site.dir() / "data"),
                                      std::filesystem::directory_iterator());
    MemConsole con(kEvening);
    con.pushKeys({'1', kKeyEnter, '2', kKeyEnter});
    EXPECT_EQ(runRefunds(con), 0);  // the first key ends the program after the message
    EXPECT_EQ(con.pendingSteps(), 3u);
    const auto after = std::distance(std::filesystem::directory_iterator(site.dir() / "data"),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(after, before) << "a file was created";
    site.expectUntouched();
  }
  // What the cashier reads before the key.
  Site site;
  site.setRecord16("lastmove.dat", 1, 13);
  MemConsole con(kEvening);
  EXPECT_THROW(runRefunds(con), ScriptExhausted);
  EXPECT_NE(rows23and24(con).find(
                "NO REFUNDS: data\\lastmove.dat names feature 13; a feature is 1 to 12"),
            std::string::npos)
      << rows23and24(con);
}

// The drawer utility's run is where the test breaks the journal, after the refund checked it:
// the refund is then booked but its line cannot be written.
class BreakingConsole final : public Console {
 public:
  BreakingConsole(MemConsole& keys, std::function<void()> atDrawer)
      : keys_(keys), atDrawer_(std::move(atDrawer)) {}
  void refresh() override {}
  int readKey() override { return keys_.readKey(); }
  int waitKey(std::int64_t deadlineMs) override { return keys_.waitKey(deadlineMs); }
  const Clock& clock() const override { return keys_.clock(); }
  void tone(int hz, double ticks) override { keys_.tone(hz, ticks); }
  void beep() override {}
  void suspend() override { atDrawer_(); }
  void resume() override {}

 private:
  MemConsole& keys_;
  std::function<void()> atDrawer_;
};

// What a refund child reports: its exit, the opens refused, its CPU time.
struct ChildRun {
  bool exited = false;
  int refusedOpens = -1;
  double cpuSeconds = 0;
};

// Runs one refund of 2 adults in a child process whose journal may not be written. A child
// still running after 20 s is ended by its alarm.
ChildRun refundInChild() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    FaultInjector faults;
    faults.refuseWrites("journal.txt", EACCES);
    MemConsole keys(kEvening);
    keys.pushKeys({'1', kKeyEnter, '2', kKeyEnter, 'x', kKeyF10});
    const int rc = runRefunds(keys);
    ::_exit(rc == 0 && keys.pendingSteps() == 0
                ? static_cast<int>(std::min(faults.refusedWrites(), 100L))
                : 101);
  }
  ChildRun out;
  if (pid < 0) return out;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return out;
  out.exited = WIFEXITED(status) && WEXITSTATUS(status) <= 100;
  out.refusedOpens = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  out.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return out;
}

TEST(RefundFaults, AReadOnlyJournalIsTriedOnceAndNoDrawerOpens) {
  Site site("S");  // the serial drawer: every opening is one run of KICKDRW
  const ChildRun run = refundInChild();
  ASSERT_TRUE(run.exited) << "the refund program did not end (spinning?)";
  ::testing::Test::RecordProperty("child_cpu_seconds", std::to_string(run.cpuSeconds));
  EXPECT_EQ(run.refusedOpens, 1);
  site.expectUntouched();
}

// The form prints once the refund is booked whole: on a PA 2002 with the serial drawer, the
// drawer utility runs after the drawer pulse and before the refund ticket, and by then the
// journal line and every counter are written.
TEST(RefundFaults, TheFormPrintsOnlyOnceTheRefundIsBooked) {
  Site site("S");
  site.writePrinter("PA 2002", "S");
  MemConsole keys(kEvening);
  keys.pushKeys({'1', kKeyEnter, '2', kKeyEnter, kKeyF10});
  int drawerRuns = 0;
  BreakingConsole con(keys, [&] {
    if (++drawerRuns != 1) return;
    EXPECT_NE(site.journal().find("REFUND       2 ADULT"), std::string::npos) << site.journal();
    EXPECT_EQ(site.record16("SEAT1.DAT", 20), 5);
    EXPECT_EQ(site.record16("HOUR1.DAT", 21), 3);
    EXPECT_EQ(site.record16("refund.dat", 1), 2);
    EXPECT_FLOAT_EQ(site.recordFloat("station1.dat", 1), 91.0f);
    EXPECT_EQ(site.printed().find("ADULT"), std::string::npos) << "the ticket printed first";
  });
  EXPECT_EQ(runRefunds(con), 0);
  EXPECT_EQ(drawerRuns, 2);
  EXPECT_NE(site.printed().find("ADULT"), std::string::npos) << site.printed();
}

// A refund cut off at each of its writes in turn (every later write lost, as when the program
// is killed there), then the refund program started again: the refund is in the journal and
// every counter, once, or in none of them; a refund booked but cut off is told with the money
// to hand back, and no form prints for it.
TEST(RefundFaults, ARefundCutOffAtAnyWriteIsBookedWholeOrNotAtAll) {
  bool wholeSeen = false, noneSeen = false;
  for (int cut = 1; cut < 60; ++cut) {
    SCOPED_TRACE("writes lost from number " + std::to_string(cut));
    Site site;
    std::string shown;
    {
      FaultInjector faults;
      faults.failFrom(Sys::Pwrite, cut, EIO);
      shown = messageOfRefund();
    }
    if (shown.find("PRESS ANY KEY") == std::string::npos) break;  // past its last write
    EXPECT_EQ(site.printed(), "") << "a form printed for a refund not booked whole";
    MemConsole again(kEvening);
    EXPECT_THROW(runRefunds(again), ScriptExhausted);  // it waits at the choice or a message
    const std::string told = rows23and24(again);
    const bool booked = !site.journal().empty();
    (booked ? wholeSeen : noneSeen) = true;
    if (booked) {
      EXPECT_EQ(site.journal().find("REFUND"), site.journal().rfind("REFUND")) << site.journal();
      EXPECT_NE(told.find("THE LAST REFUND (2 TICKETS) WAS CUT SHORT: it is booked; its form was "
                          "not printed; the customer gets $ 9.00 back"),
                std::string::npos)
          << told;
    }
    EXPECT_EQ(site.record16("SEAT1.DAT", 20), booked ? 5 : 7);
    EXPECT_EQ(site.record16("HOUR1.DAT", 21), booked ? 3 : 5);
    EXPECT_EQ(site.record16("refund.dat", 1), booked ? 2 : 0);
    EXPECT_FLOAT_EQ(site.recordFloat("station1.dat", 1), booked ? 91.0f : 100.0f);
    EXPECT_EQ(site.printed(), "");
    // Settled once: the next start finds nothing to tell.
    MemConsole third(kEvening);
    EXPECT_THROW(runRefunds(third), ScriptExhausted);
    EXPECT_EQ(rows23and24(third).find("CUT SHORT"), std::string::npos) << rows23and24(third);
  }
  EXPECT_TRUE(wholeSeen && noneSeen) << "the cuts should fall both before and after the journal";
}

}  // namespace
}  // namespace box
