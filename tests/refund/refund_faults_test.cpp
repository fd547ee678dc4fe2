// Faults that never clear: a file the station may not write, a journal pointer that names no
// journal, a damaged feature number. A refund is booked whole or not at all, and says why.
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

std::string rows23and24(const Console& con) {
  return con.screen().rowText(23) + "\n" + con.screen().rowText(24);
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
      {"station1.dat", "data\\STATION1.DAT"},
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

// Runs one refund of 2 adults in a child process whose journal becomes unwritable either
// before the refund (`revokeLate` false) or during it. A child still running after 20 s is
// ended by its alarm.
ChildRun refundInChild(bool revokeLate) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    FaultInjector faults;
    if (!revokeLate) faults.refuseWrites("journal.txt", EACCES);
    MemConsole keys(kEvening);
    keys.pushKeys({'1', kKeyEnter, '2', kKeyEnter, 'x', kKeyF10});
    int rc = 0;
    if (revokeLate) {
      BreakingConsole con(keys, [&] { faults.refuseWrites("journal.txt", EACCES); });
      rc = runRefunds(con);
    } else {
      rc = runRefunds(keys);
    }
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
  const ChildRun run = refundInChild(false);
  ASSERT_TRUE(run.exited) << "the refund program did not end (spinning?)";
  ::testing::Test::RecordProperty("child_cpu_seconds", std::to_string(run.cpuSeconds));
  EXPECT_EQ(run.refusedOpens, 1);
  site.expectUntouched();
}

TEST(RefundFaults, AJournalRefusedAfterTheCheckIsToldAndTheDrawerOpensOnce) {
  Site site("S");
  const ChildRun run = refundInChild(true);
  ASSERT_TRUE(run.exited) << "the refund program did not end (spinning?)";
  ::testing::Test::RecordProperty("child_cpu_seconds", std::to_string(run.cpuSeconds));
  EXPECT_EQ(run.refusedOpens, 1);
  EXPECT_EQ(site.drawerRuns(), 1);
  // The refund stands in the counters; the journal has no line, and the cashier was told.
  EXPECT_EQ(site.record16("SEAT1.DAT", 20), 5);
  EXPECT_EQ(site.journal(), "");
}

TEST(RefundFaults, AJournalBrokenAfterTheCheckIsNamedOnScreen) {
  struct Case {
    const char* what;
    std::function<void(FaultInjector&)> breakIt;
    const char* shown;
  } cases[] = {
      {"made read-only", [](FaultInjector& f) { f.refuseWrites("journal.txt", EACCES); },
       "REFUND BOOKED IN PART: data\\journal.txt is read-only or may not be written"},
      {"disk full", [](FaultInjector& f) { f.failFrom(Sys::Pwrite, 1, ENOSPC); },
       "REFUND BOOKED IN PART: data\\journal.txt cannot be written: the disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site site("S");
    FaultInjector faults;
    MemConsole keys(kEvening);
    keys.pushKeys({'1', kKeyEnter, '2', kKeyEnter});
    BreakingConsole con(keys, [&] { c.breakIt(faults); });
    EXPECT_THROW(runRefunds(con), ScriptExhausted);
    EXPECT_NE(rows23and24(con).find(c.shown), std::string::npos) << rows23and24(con);
    faults.clear();
    EXPECT_EQ(site.journal(), "");
  }
}

}  // namespace
}  // namespace box
