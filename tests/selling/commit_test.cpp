#include "terminal/commit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "datafiles/salerecord.h"
#include "platform/syscalls.h"
#include "sale_site.h"

namespace box {
namespace {

using test::getInt;
using test::getSingle;
using test::putInt;
using test::putSingle;
using test::slurp;
using test::spit;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The counter files of feature 1's sales as they stand, put back (with an empty journal)
// before each try of a booking cut off at another write.
class SavedCounters {
 public:
  SavedCounters() {
    for (std::size_t i = 0; i < kFiles.size(); ++i) bytes_[i] = slurp(kFiles[i]);
  }
  void putBack() const {
    for (std::size_t i = 0; i < kFiles.size(); ++i) spit(kFiles[i], bytes_[i]);
    spit("data/DAY0305.JNL", "");
  }

 private:
  static constexpr std::array<const char*, 4> kFiles = {"data/ticknum.dat", "data/SEAT1.DAT",
                                                        "data/HOUR1.DAT", "data/station1.dat"};
  std::array<std::string, 4> bytes_;
};

// Columns of a ticket line, counted from 1.
std::string cols(const std::string& line, int from, int to) {
  return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

// Runs `work` in a child process; returns its pid. The child reports on `ready` when set.
template <class F>
pid_t inChild(F work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = work();
    } catch (...) {
    }
    _exit(rc);
  }
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Rows 8-22 of the screen, a line each.
std::string screenText(const test::AnswerConsole& c) {
  std::string out;
  for (int row = 8; row <= 22; ++row) out += c.text(row, 1, 80) + "\n";
  return out;
}

// A refund line: "REFUND" at column 43, the count at 54, the category at 58, the amount at 69
// and the terminal at 79.
void expectRefundLine(const std::string& l, const char* count, const char* category,
                      const char* amount) {
  ASSERT_EQ(l.size(), 79u) << l;
  EXPECT_EQ(cols(l, 43, 53), "REFUND     ") << l;
  EXPECT_EQ(cols(l, 54, 57), std::string(count) + " ") << l;
  EXPECT_EQ(l.substr(57, std::strlen(category)), category) << l;
  EXPECT_EQ(l.substr(68, std::strlen(amount)), amount) << l;
  EXPECT_EQ(cols(l, 79, 79), "1") << l;
}

class Commit : public test::SaleSite {};

TEST_F(Commit, TwoAdultsAndAChildPrintJournalAndBookOnce) {
  const std::string seatsBefore = slurp("data/SEAT1.DAT");
  const std::string hoursBefore = slurp("data/HOUR1.DAT");

  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));

  EXPECT_EQ(slurp(printerOut_), plainTicket("ADULT", " $ 6.50", 100) +
                                    plainTicket("ADULT", " $ 6.50", 101) +
                                    plainTicket("CHILD", " $ 4.00", 102));

  const auto j = lines(journal());
  ASSERT_EQ(j.size(), 3u) << journal();
  const char* numbers[] = {"******100", "******101", "******102"};
  const char* names[] = {"ADULT", "ADULT", "CHILD"};
  const char* prices[] = {"$ 6.50", "$ 6.50", "$ 4.00"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(j[i].size(), 79u) << j[i];
    EXPECT_EQ(cols(j[i], 1, 11), "19:05:00   ");
    EXPECT_EQ(cols(j[i], 12, 29), "STAR HOLLOW   7:30");
    EXPECT_EQ(cols(j[i], 43, 51), numbers[i]);
    EXPECT_EQ(cols(j[i], 58, 62), names[i]);
    EXPECT_EQ(cols(j[i], 69, 74), prices[i]);
    EXPECT_EQ(cols(j[i], 75, 79), "    1");
  }

  // Ticket numbers: categories 1 and 3 moved on, everything else written back unchanged.
  EXPECT_EQ(getSingle("data/ticknum.dat", 10), 102.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 30), 103.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 20), 200.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 40), 400.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 35), 500.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 45), 600.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 50), 9000.0f);

  // Only the seven records of showing 3 changed.
  std::string seats = slurp("data/SEAT1.DAT");
  std::string hours = slurp("data/HOUR1.DAT");
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 30 + 3);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 31), 4 + 2);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 33), 6 + 1);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 32), 5);
  putInt("data/SEAT1.DAT", 30, 30);
  putInt("data/HOUR1.DAT", 31, 4);
  putInt("data/HOUR1.DAT", 33, 6);
  EXPECT_EQ(slurp("data/SEAT1.DAT"), seatsBefore);
  EXPECT_EQ(slurp("data/HOUR1.DAT"), hoursBefore);

  EXPECT_EQ(getSingle("data/station1.dat", 1), 117.0f);
  EXPECT_EQ(getSingle("data/station1.dat", 10), 17.0f);
  EXPECT_EQ(getSingle("data/station1.dat", 30), 0.0f);  // no multi-feature sale open
  EXPECT_EQ(ctx_->state.lastSale, 17.0f);
  EXPECT_EQ(ctx_->state.ticketCount, (std::array<std::int16_t, 6>{}));
  EXPECT_TRUE(ctx_->state.committedInThisRun);
  EXPECT_EQ(ctx_->state.sale, SaleState::Idle);
}

// A run that starts on its stored showing has had no F10 to fill in the show time.
TEST_F(Commit, TicketsAndJournalCarryTheCurrentShowingsTimeWithoutF10) {
  ctx_->state.showTimeText.clear();
  enter(1, 0, 0);

  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));

  EXPECT_EQ(slurp(printerOut_), plainTicket("ADULT", " $ 6.50", 100));
  const auto j = lines(journal());
  ASSERT_EQ(j.size(), 1u) << journal();
  EXPECT_EQ(cols(j[0], 12, 29), "STAR HOLLOW   7:30");
}

TEST_F(Commit, NothingCountedWritesNothing) {
  enter(0, 0, 0);
  const std::string ticknum = slurp("data/ticknum.dat");
  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  EXPECT_FALSE(std::filesystem::exists(printerOut_));
  EXPECT_FALSE(std::filesystem::exists("data/DAY0305.JNL"));
  EXPECT_EQ(slurp("data/ticknum.dat"), ticknum);
  EXPECT_EQ(getSingle("data/station1.dat", 1), 100.0f);
  EXPECT_FALSE(ctx_->state.committedInThisRun);
}

TEST_F(Commit, AnOpenMultiFeatureSaleAddsToItsSubtotal) {
  putInt("data/station1.dat", 29, 1);
  ASSERT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  EXPECT_EQ(getSingle("data/station1.dat", 30), 22.0f);
  EXPECT_EQ(getSingle("data/station1.dat", 1), 117.0f);
  EXPECT_EQ(getSingle("data/station1.dat", 10), 17.0f);
  EXPECT_TRUE(ctx_->state.multiSaleOpen);
  EXPECT_EQ(ctx_->state.multiSubtotal, 22.0f);
}

// The sum is kept ticket by ticket in single precision, as the journal's prices add up.
TEST_F(Commit, SaleAmountIsSummedTicketByTicketInSinglePrecision) {
  ctx_->state.theatre.categoryPrice[0] = 0.1f;
  enter(3, 0, 0);
  ASSERT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  EXPECT_EQ(ctx_->state.lastSale, (0.0f + 0.1f) + 0.1f + 0.1f);
}

// A booking the seat counter cannot hold stops the sale after its tickets printed: nothing
// is booked, but the printed numbers are used up.
// A booking that would pass 32,767 is refused before the drawer opens or a ticket prints.
TEST_F(Commit, AnOverflowingSeatCountPrintsAndWritesNothing) {
  putInt("data/SEAT1.DAT", 30, 32766);
  const std::string numbers = slurp("data/ticknum.dat");
  const std::string hours = slurp("data/HOUR1.DAT");
  const std::string station = slurp("data/station1.dat");
  console_.answer = [](test::AnswerConsole& c) {
    EXPECT_EQ(c.text(10, 15, 18), "Runtime Error # 6 ");
    return ' ';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::restart());
  EXPECT_EQ(console_.keysAsked, 1);
  EXPECT_EQ(slurp(printerOut_), "");
  EXPECT_EQ(journal(), "");
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 32766);
  EXPECT_EQ(slurp("data/HOUR1.DAT"), hours);
  EXPECT_EQ(slurp("data/station1.dat"), station);
  EXPECT_EQ(slurp("data/ticknum.dat"), numbers);
}

TEST_F(Commit, WhatEachBuildSendsAroundTheTickets) {
  struct Case {
    TerminalBuild build;
    const char* printer;
    std::string before;    // the drawer pulse
    std::string after;     // the end of the sale's printer stream
    const char* taxShown;  // line 42 on the options block after the commit
  } cases[] = {
      {TerminalBuild::Receipt, "EPSON TM-T85", std::string("\x1b\x70\x00\x19\x7d", 5),
       "\x1b\x6d\x1b\x40", "y "},
      {TerminalBuild::Receipt, "CITIZEN 231 THERMAL", std::string("\x1b\x70\x00\x19\x7d", 5),
       "\x1b\x6d\x1b\x40", "y "},
      {TerminalBuild::Boca, "EPSON TM-T85", "1CH\r\n", "<p>", "Y"},
      {TerminalBuild::Pa2002, "EPSON TM-T85", "1CH\r\n", "<p>", "Y"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(printerOut_);
    spit("data/printer1.dat", std::string(c.printer) + "\r\n1\r\nY\r\n");
    TerminalContext ctx(console_, buildTraits(c.build), {});
    ctx.state = ctx_->state;
    ctx.state.theatre.taxOption = "y ";
    ctx.state.ticketCount = {1, 0, 0, 0, 0, 0};
    ASSERT_EQ(commitSale(ctx), Continuation::at(Step::AfterSaleRefresh));
    const std::string out = slurp(printerOut_);
    EXPECT_EQ(out.substr(0, c.before.size()), c.before) << c.printer;
    ASSERT_GE(out.size(), c.after.size());
    EXPECT_EQ(out.substr(out.size() - c.after.size()), c.after) << c.printer;
    EXPECT_EQ(ctx.state.theatre.taxOption, c.taxShown) << c.printer;
  }
}

// ---- printer faults ----

// Tickets long enough (advertising lines) that a pipe of 8 KiB takes the first ticket whole
// and the second only in part.
class PrinterStopsInTicketTwo : public Commit {
 protected:
  void SetUp() override {
    Commit::SetUp();
    spit("data/admsg1.TXT", std::string(1500, 'a') + "\r\n" + std::string(1500, 'b') + "\r\n" +
                                std::string(1500, 'c') + "\r\n");
    ctx_->state.theatre.adMessageOption = "Y";
    enter(3, 0, 0);
    fifo_ = dir_ / "lpt1.fifo";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
    ASSERT_EQ(fcntl(reader_, F_SETPIPE_SZ, 8192), 8192);
    setenv("LPT1", fifo_.c_str(), 1);
    // The printer stops once the first ticket (under 5000 bytes) is in and the pipe has
    // stopped taking bytes: the commit then waits in the middle of ticket 2.
    unplug_ = std::thread([this] {
      int queued = 0, before = -1, still = 0;
      while (ioctl(reader_, FIONREAD, &queued) == 0 && (queued <= 5000 || still < 100)) {
        still = queued == before ? still + 1 : 0;
        before = queued;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::close(reader_);
    });
  }
  void TearDown() override {
    if (unplug_.joinable()) unplug_.join();
    Commit::TearDown();
  }
  std::filesystem::path fifo_;
  int reader_ = -1;
  std::thread unplug_;
};

// What did not print is not sold: N takes back the tickets the printer did not take whole
// (the second one stopped half way), and while the cashier decides no other station waits
// for a lock of this one.
TEST_F(PrinterStopsInTicketTwo, NoTakesBackWhatDidNotPrintAndHoldsNoLockWhileAsking) {
  std::string told;
  console_.answer = [&told](test::AnswerConsole& c) {
    if (c.keysAsked == 1) {
      EXPECT_EQ(c.text(14, 53, 25), "   PRINTER IS OFFLINE!   ");
      for (const char* f :
           {"data\\ticknum.dat", "data\\DAY0305.JNL", "data\\SEAT1.DAT", "data\\HOUR1.DAT"})
        EXPECT_FALSE(*lockConflict(f)) << f;
      return 'N';
    }
    told = screenText(c);
    return ' ';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::restart());
  unplug_.join();
  EXPECT_EQ(console_.keysAsked, 2);

  const auto j = lines(journal());
  ASSERT_EQ(j.size(), 4u) << journal();
  EXPECT_EQ(cols(j[0], 43, 51), "******100");
  EXPECT_EQ(cols(j[2], 43, 51), "******102");
  expectRefundLine(j[3], "  2", "ADULT", "$13.00");
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 31);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 31), 4 + 1);
  EXPECT_EQ(getSingle("data/station1.dat", 1), 100.0f + 6.5f);
  EXPECT_EQ(getSingle("data/station1.dat", 10), 6.5f);
  EXPECT_EQ(getInt("data/REFUND.DAT", 1), 2);
  // Numbers are never given back.
  EXPECT_EQ(getSingle("data/ticknum.dat", 10), 103.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 30), 102.0f);

  EXPECT_NE(told.find("2 TICKETS NOT PRINTED WERE TAKEN BACK"), std::string::npos) << told;
  EXPECT_NE(told.find("ADULT        #101 - #102"), std::string::npos) << told;
  EXPECT_NE(told.find("GIVE BACK $ 13.00"), std::string::npos) << told;
}

// The time sold is read as each row goes out: a stub printed after the cashier has loaded
// paper carries the later time, the main part the earlier one.
TEST_F(Commit, TimeSoldIsTakenWhenItsRowIsSent) {
  TerminalContext ctx(console_, buildTraits(TerminalBuild::Boca), {});
  ctx.state = ctx_->state;
  ctx.state.theatre.stubOption = "Y";
  ctx.state.theatre.timeSoldOption = "Y";
  ctx.state.theatre.adMessageOption = "Y";
  ctx.state.ticketCount = {1, 0, 0, 0, 0, 0};
  console_.answer = [](test::AnswerConsole& c) {
    EXPECT_EQ(c.text(14, 53, 25), "   LOAD PRINTER PAPER!   ");
    c.fakeClock().advanceMs(61'000);
    return 'Y';
  };
  {
    FaultInjector faults;
    // The main part goes out; the stub meets the end of the paper.
    faults.failOnce(Sys::Write, 2, ENOSPC);
    ASSERT_EQ(commitSale(ctx), Continuation::at(Step::AfterSaleRefresh));
  }
  EXPECT_EQ(console_.keysAsked, 1);
  const std::string out = slurp(printerOut_);
  EXPECT_NE(out.find("<RC030,310>19:05:00<LT3><RC215,001><HXR415><F9><HW1,1>\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<RR><F9><HW1,1><RC340,025>19:06:01\r\n"), std::string::npos) << out;
}

// Given up before any ticket printed, the whole sale is taken back: a refund line for each
// category, every counter back where it was, the numbers used up.
TEST_F(Commit, NoAtThePaperPromptBeforeAnyTicketTakesTheWholeSaleBack) {
  setenv("LPT1", "/dev/full", 1);
  std::string told;
  console_.answer = [&told](test::AnswerConsole& c) {
    if (c.keysAsked == 1) {
      EXPECT_EQ(c.text(14, 53, 25), "   LOAD PRINTER PAPER!   ");
      return 'n';
    }
    told = screenText(c);
    return ' ';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::restart());
  const auto j = lines(journal());
  ASSERT_EQ(j.size(), 5u) << journal();
  expectRefundLine(j[3], "  2", "ADULT", "$13.00");
  expectRefundLine(j[4], "  1", "CHILD", "$ 4.00");
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 30);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 31), 4);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 33), 6);
  EXPECT_EQ(getSingle("data/station1.dat", 1), 100.0f);
  EXPECT_EQ(getSingle("data/station1.dat", 10), 0.0f);
  EXPECT_EQ(getInt("data/REFUND.DAT", 1), 2);
  EXPECT_EQ(getInt("data/REFUND.DAT", 10), 1);
  EXPECT_EQ(getSingle("data/ticknum.dat", 10), 102.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 30), 103.0f);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "SALE1.DAT") &&
               slurp("data/SALE1.DAT").substr(0, 1) != "-")
      << "the note is left open";

  const std::string rows[] = {"3 TICKETS NOT PRINTED WERE TAKEN BACK", "ADULT        #100 - #101",
                              "CHILD        #102", "GIVE BACK $ 17.00", " PRESS ANY KEY "};
  for (const std::string& r : rows) EXPECT_NE(told.find(r), std::string::npos) << r << "\n" << told;
}

// The refund lines of a take-back carry the category as the refund program writes it for the
// station's printer: as read for a receipt printer, upper case without leading blanks for the
// FGL refund tickets.
TEST_F(Commit, TakenBackLinesNameTheCategoryAsRefundsDoForThePrinter) {
  struct Case {
    TerminalBuild build;
    const char* printer;
    const char* named;  // from column 58
  } cases[] = {{TerminalBuild::Receipt, "GENERIC", " Adult"},
               {TerminalBuild::Boca, "BOCA/FGL", "ADULT "},
               {TerminalBuild::Pa2002, "PA 2002", "ADULT "}};
  setenv("LPT1", "/dev/full", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    spit("data/DAY0305.JNL", "");
    spit("data/printer1.dat", std::string(c.printer) + "\r\n1\r\nN\r\n");
    TerminalContext ctx(console_, buildTraits(c.build), {});
    ctx.state = ctx_->state;
    ctx.state.theatre.categoryName[0] = " Adult";
    ctx.state.ticketCount = {1, 0, 0, 0, 0, 0};
    console_.answer = [](test::AnswerConsole& con) { return con.keysAsked % 2 == 1 ? 'N' : ' '; };
    ASSERT_EQ(commitSale(ctx), Continuation::restart());
    const auto j = lines(journal());
    ASSERT_EQ(j.size(), 2u) << journal();
    EXPECT_EQ(j[1].substr(57, 6), c.named) << j[1];
  }
}

// A take-back the station cannot book now (here the refund tally may not be written) is told
// as not done yet, stays due in the note, and is booked by the next start.
TEST_F(Commit, ATakeBackThatCannotBeBookedNowIsBookedByTheNextStart) {
  setenv("LPT1", "/dev/full", 1);
  std::string told;
  console_.answer = [&told](test::AnswerConsole& c) {
    if (c.keysAsked == 1) return 'N';
    told = screenText(c);
    return ' ';
  };
  {
    FaultInjector faults;
    faults.refuseWrites("REFUND.DAT", EACCES);
    EXPECT_EQ(commitSale(*ctx_), Continuation::restart());
  }
  EXPECT_NE(told.find("3 TICKETS DID NOT PRINT AND ARE NOT TAKEN BACK YET"), std::string::npos)
      << told;
  EXPECT_NE(told.find("REFUND.DAT"), std::string::npos) << told;
  EXPECT_EQ(lines(journal()).size(), 3u);
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 33);

  Result<RecoveredSale> r = recoverSale(1, &console_.fakeClock());
  ASSERT_TRUE(r.isOk());
  EXPECT_EQ(r->what, SaleRecovery::TakenBack);
  EXPECT_EQ(r->tickets, 3);
  EXPECT_EQ(r->amount, 17.0f);
  EXPECT_EQ(lines(journal()).size(), 5u);
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 30);
  EXPECT_EQ(getSingle("data/station1.dat", 1), 100.0f);
  EXPECT_EQ(getInt("data/REFUND.DAT", 1), 2);
}

// A printer that fails without a question (a device that is gone) ends the printing: the
// tickets from the one it failed in are taken back, and only the cashier's key is asked for.
TEST_F(Commit, APrinterFailingWithoutAQuestionEndsThePrintingAndTakesTheRestBack) {
  std::string told;
  console_.answer = [&told](test::AnswerConsole& c) {
    told = screenText(c);
    return ' ';
  };
  {
    FaultInjector faults;
    faults.failOnce(Sys::Write, 2, ENOENT);  // the second ticket: device unavailable
    EXPECT_EQ(commitSale(*ctx_), Continuation::restart());
  }
  EXPECT_EQ(console_.keysAsked, 1);
  EXPECT_EQ(slurp(printerOut_), plainTicket("ADULT", " $ 6.50", 100));
  const auto j = lines(journal());
  ASSERT_EQ(j.size(), 5u) << journal();
  expectRefundLine(j[3], "  1", "ADULT", "$ 6.50");
  expectRefundLine(j[4], "  1", "CHILD", "$ 4.00");
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 31);
  EXPECT_EQ(getSingle("data/station1.dat", 1), 106.5f);
  EXPECT_NE(told.find("2 TICKETS NOT PRINTED WERE TAKEN BACK"), std::string::npos) << told;
  EXPECT_NE(told.find("GIVE BACK $ 10.50"), std::string::npos) << told;
}

// A printer that cannot be opened at all is asked about before anything is booked: N goes
// back to the sale as it was entered, Y once it is plugged in sells it.
TEST_F(Commit, APrinterThatCannotBeOpenedIsAskedAboutBeforeTheSaleIsBooked) {
  const std::filesystem::path port = dir_ / "unplugged" / "lp";
  setenv("LPT1", port.c_str(), 1);
  setKey(*ctx_, KeySlot::F7, true);
  setKey(*ctx_, KeySlot::F1, true);
  const std::string before[] = {slurp("data/ticknum.dat"), slurp("data/SEAT1.DAT"),
                                slurp("data/HOUR1.DAT"), slurp("data/station1.dat")};
  console_.answer = [](test::AnswerConsole& c) {
    EXPECT_EQ(c.text(14, 53, 25), "   PRINTER IS OFFLINE!   ");
    EXPECT_EQ(c.text(16, 53, 25), "       Retry? Y/N        ");
    EXPECT_FALSE(std::filesystem::exists("data/DAY0305.JNL")) << "booked before the printer";
    return 'N';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::SaleLoop));
  EXPECT_EQ(console_.keysAsked, 1);
  EXPECT_EQ(ctx_->state.sale, SaleState::Entering);
  EXPECT_EQ(ctx_->state.ticketCount, (std::array<std::int16_t, 6>{2, 0, 1, 0, 0, 0}));
  EXPECT_TRUE(keyOn(*ctx_, KeySlot::F7) && keyOn(*ctx_, KeySlot::F1));
  EXPECT_FALSE(ctx_->state.committedInThisRun);
  EXPECT_EQ(console_.text(14, 54, 8), "SPACEBAR");
  EXPECT_FALSE(std::filesystem::exists("data/DAY0305.JNL"));
  EXPECT_FALSE(std::filesystem::exists("data/SALE1.DAT"));
  const std::string after[] = {slurp("data/ticknum.dat"), slurp("data/SEAT1.DAT"),
                               slurp("data/HOUR1.DAT"), slurp("data/station1.dat")};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << i;

  console_.answer = [&port](test::AnswerConsole& c) {
    if (c.keysAsked == 2) return 'x';                         // asks again
    std::filesystem::create_directories(port.parent_path());  // plugged in
    return 'Y';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  EXPECT_EQ(console_.keysAsked, 3);
  EXPECT_EQ(slurp(port), plainTicket("ADULT", " $ 6.50", 100) +
                             plainTicket("ADULT", " $ 6.50", 101) +
                             plainTicket("CHILD", " $ 4.00", 102));
  EXPECT_EQ(lines(journal()).size(), 3u);
}

TEST_F(Commit, YesAfterPaperIsLoadedCompletesTheSaleOnce) {
  setenv("LPT1", "/dev/full", 1);
  console_.answer = [this](test::AnswerConsole&) {
    setenv("LPT1", printerOut_.c_str(), 1);
    return 'Y';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  EXPECT_EQ(console_.keysAsked, 1);
  EXPECT_EQ(slurp(printerOut_), plainTicket("ADULT", " $ 6.50", 100) +
                                    plainTicket("ADULT", " $ 6.50", 101) +
                                    plainTicket("CHILD", " $ 4.00", 102));
  EXPECT_EQ(lines(journal()).size(), 3u);
  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 33);
  EXPECT_EQ(getSingle("data/station1.dat", 1), 117.0f);
  EXPECT_EQ(getSingle("data/ticknum.dat", 10), 102.0f);
}

// The drawer pulse failed: the tickets get the default feed of five lines instead of one.
TEST_F(Commit, ADrawerThatCannotBeOpenedLeavesTheDefaultFeed) {
  spit("data/printer1.dat", "GENERIC\r\n1\r\nY\r\n");
  setenv("LPT1", "/dev/full", 1);
  console_.answer = [this](test::AnswerConsole&) {
    setenv("LPT1", printerOut_.c_str(), 1);
    return 'Y';
  };
  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  EXPECT_EQ(console_.keysAsked, 1);  // the drawer asks nothing; the first ticket does
  const std::string fourMore = "\r\n\r\n\r\n\r\n";
  EXPECT_EQ(slurp(printerOut_), plainTicket("ADULT", " $ 6.50", 100) + fourMore +
                                    plainTicket("ADULT", " $ 6.50", 101) + fourMore +
                                    plainTicket("CHILD", " $ 4.00", 102) + fourMore);
}

// In no-print mode printer faults pass silently and the sale stands.
TEST_F(Commit, NoPrintModePassesOverAnEmptyOrMissingPrinter) {
  int sold = 0;
  for (const std::string& port : {std::string("/dev/full"), (dir_ / "unplugged" / "lp").string()}) {
    SCOPED_TRACE(port);
    setenv("LPT1", port.c_str(), 1);
    ctx_->state.noPrint = true;
    enter(2, 0, 1);
    EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
    sold += 3;
    EXPECT_EQ(console_.keysAsked, 0);
    EXPECT_EQ(lines(journal()).size(), static_cast<std::size_t>(sold));
    EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 30 + sold);
  }
}

// The journal lines carry the time they are written: a sale that waited 5 s for another
// station's lock of the seats file stamps them 5 s after the space bar.
TEST_F(Commit, JournalLinesCarryTheTimeAfterTheLockWait) {
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t other = inChild([&] {
    Result<File> f = File::openLocked("data\\SEAT1.DAT", OpenMode::Record, LockWait::Wait);
    if (!f) return 1;
    char c;
    if (::write(ready[1], "x", 1) != 1 || ::read(go[0], &c, 1) != 1) return 1;
    return f->close().isOk() ? 0 : 1;
  });
  char x;
  ASSERT_EQ(::read(ready[0], &x, 1), 1);
  int waits = 0;
  setBeforeBlockingWait([&] {
    if (waits++ > 0) return;
    console_.fakeClock().advanceMs(5000);  // the other station keeps the file 5 s
    EXPECT_EQ(::write(go[1], "x", 1), 1);
  });
  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  setBeforeBlockingWait({});
  EXPECT_EQ(exitCode(other), 0);
  EXPECT_EQ(waits, 1);
  const auto j = lines(journal());
  ASSERT_EQ(j.size(), 3u);
  for (const std::string& l : j) EXPECT_EQ(cols(l, 1, 8), "19:05:05");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

// ---- other stations ----

TEST_F(Commit, AJournalLockedElsewhereIsWaitedForAndEachTicketPrintsOnce) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = inChild([&] {
    Result<File> j = File::open("data\\DAY0305.JNL", OpenMode::Append);
    if (!j || !j->lockWhole(LockWait::Wait)) return 1;
    (void)j->write("OTHER STATION\r\n");
    (void)!::write(ready[1], "x", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)j->write("OTHER STATION DONE\r\n");
    return j->close().isOk() ? 0 : 1;
  });
  char x;
  ASSERT_EQ(::read(ready[0], &x, 1), 1);
  EXPECT_EQ(commitSale(*ctx_), Continuation::at(Step::AfterSaleRefresh));
  EXPECT_EQ(exitCode(other), 0);
  const auto j = lines(journal());
  ASSERT_EQ(j.size(), 5u);
  EXPECT_EQ(j[0], "OTHER STATION");
  EXPECT_EQ(j[1], "OTHER STATION DONE");
  EXPECT_EQ(cols(j[4], 43, 51), "******102");
  EXPECT_EQ(slurp(printerOut_), plainTicket("ADULT", " $ 6.50", 100) +
                                    plainTicket("ADULT", " $ 6.50", 101) +
                                    plainTicket("CHILD", " $ 4.00", 102));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(Commit, TwoStationsSellingTheSameShowingLoseAndDoubleNothing) {
  constexpr int kSales = 20;
  const auto sellMany = [&](const std::string& printer) {
    setenv("LPT1", printer.c_str(), 1);
    for (int i = 0; i < kSales; ++i) {
      enter(2, 0, 1);
      if (commitSale(*ctx_) != Continuation::at(Step::AfterSaleRefresh)) return 1;
    }
    return 0;
  };
  const pid_t other = inChild([&] { return sellMany((dir_ / "lpt1.other").string()); });
  EXPECT_EQ(sellMany(printerOut_.string()), 0);
  EXPECT_EQ(exitCode(other), 0);

  EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 30 + 2 * kSales * 3);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 31), 4 + 2 * kSales * 2);
  EXPECT_EQ(getInt("data/HOUR1.DAT", 33), 6 + 2 * kSales);
  EXPECT_EQ(getSingle("data/ticknum.dat", 10), 100.0f + 2 * kSales * 2);
  EXPECT_EQ(getSingle("data/ticknum.dat", 30), 102.0f + 2 * kSales);

  // Every number once, and each sale's three lines together.
  const auto j = lines(journal());
  ASSERT_EQ(j.size(), static_cast<std::size_t>(2 * kSales * 3));
  std::set<std::string> seen;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string category = cols(j[i], 58, 62);
    EXPECT_EQ(category, i % 3 == 2 ? "CHILD" : "ADULT") << i;
    EXPECT_TRUE(seen.insert(category + cols(j[i], 43, 51)).second) << j[i];
  }
}

// A file the station may not write (here made read-only in a mount namespace of a child's
// own): the sale stops before the drawer or a ticket, names the file, and writes nothing.
TEST_F(Commit, AFileTheStationMayNotWriteRefusesTheSaleAndNamesIt) {
  spit("data/DAY0305.JNL", "");
  struct Case {
    const char* file;   // under the site directory
    const char* named;  // as the screen names it
  } cases[] = {
      {"data/DAY0305.JNL", "CANNOT WRITE DATA\\DAY0305.JNL"},
      {"data/ticknum.dat", "CANNOT WRITE DATA\\TICKNUM.DAT"},
      {"data/SEAT1.DAT", "CANNOT WRITE DATA\\SEAT1.DAT"},
      {"data/station1.dat", "CANNOT WRITE DATA\\STATION1.DAT"},
  };
  const char* shared[] = {"data/DAY0305.JNL", "data/ticknum.dat", "data/SEAT1.DAT",
                          "data/HOUR1.DAT", "data/station1.dat"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::map<std::string, std::string> before;
    for (const char* f : shared) before[f] = slurp(f);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = inChild([&] {
      const std::string path = (dir_ / c.file).string();
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return 77;
      std::string shown;
      console_.answer = [&shown](test::AnswerConsole& con) {
        for (int row = 10; row <= 14; ++row) shown += con.text(row, 1, 80) + "\n";
        return ' ';
      };
      const Continuation k = commitSale(*ctx_);
      (void)!::write(out[1], shown.data(), shown.size());
      return k == Continuation::restart() && console_.keysAsked == 1 ? 0 : 1;
    });
    ::close(out[1]);
    std::string shown;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
      shown.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    const int rc = exitCode(child);
    if (rc == 77) GTEST_SKIP() << "no right to make a mount namespace for the read-only file";
    EXPECT_EQ(rc, 0) << shown;
    EXPECT_NE(shown.find(std::string(14, ' ') + c.named), std::string::npos) << shown;
    EXPECT_NE(shown.find("THE FILE IS READ-ONLY OR ACCESS IS DENIED"), std::string::npos) << shown;
    EXPECT_EQ(slurp(printerOut_), "") << "the drawer or a ticket went out";
    for (const char* f : shared) EXPECT_EQ(slurp(f), before[f]) << f << " was written";
  }
}

// A station cut off at each write of a booking in turn (every later write lost, as when it is
// killed there), then started again: the sale is either kept whole or not at all, journal and
// counters agree, and the next sale goes on from there.
TEST_F(Commit, ABookingCutOffAtAnyWriteIsSettledWholeOrNotAtAll) {
  SaleOrder order;
  order.feature = 1;
  order.showing = 3;
  order.counts = {2, 0, 1, 0, 0, 0};
  order.prices = {6.5f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
  order.categoryNames = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
  order.featureTitle = "STAR HOLLOW";
  order.showTimeText = "7:30";
  order.journalName = "data\\DAY0305.JNL";
  order.salesDate = "03-05-2024";
  FakeClock clock(DateTime{2024, 3, 5, 19, 5, 0, 0});
  order.clock = &clock;
  const SavedCounters pristine;
  bool wholeSeen = false, noneSeen = false;
  for (int cut = 1; cut <= 40; ++cut) {
    SCOPED_TRACE("writes lost from number " + std::to_string(cut));
    pristine.putBack();
    std::filesystem::remove(dir_ / "data" / "SALE1.DAT");
    bool cutShort = false;
    {
      FaultInjector faults;
      faults.failFrom(Sys::Pwrite, cut, EIO);
      SaleFault fault;
      cutShort = !bookSaleRecords(order, fault).isOk();
    }
    if (!cutShort) break;  // past the last write: nothing left to cut
    ASSERT_TRUE(recoverSale().isOk());
    for (int sales = 0; sales < 2; ++sales) {
      const std::size_t n = lines(journal()).size();
      ASSERT_TRUE(n % 3 == 0) << journal();
      const int kept = static_cast<int>(n / 3);
      if (sales == 0) (kept == 1 ? wholeSeen : noneSeen) = true;
      EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 30 + 3 * kept);
      EXPECT_EQ(getInt("data/HOUR1.DAT", 31), 4 + 2 * kept);
      EXPECT_EQ(getInt("data/HOUR1.DAT", 33), 6 + kept);
      EXPECT_EQ(getSingle("data/ticknum.dat", 10), 100.0f + 2 * kept);
      EXPECT_EQ(getSingle("data/ticknum.dat", 30), 102.0f + kept);
      EXPECT_EQ(getSingle("data/station1.dat", 1), 100.0f + 17.0f * kept);
      // The next sale books on top and carries the next numbers.
      SaleFault fault;
      if (sales == 0) {
        ASSERT_TRUE(bookSaleRecords(order, fault).isOk());
      }
    }
    const auto j = lines(journal());
    std::set<std::string> numbers;
    for (const std::string& l : j)
      EXPECT_TRUE(numbers.insert(cols(l, 43, 51) + cols(l, 58, 62)).second) << l;
  }
  EXPECT_TRUE(wholeSeen && noneSeen) << "the cuts should fall both before and after the journal";
}

// A take-back cut off at each of its writes in turn (every later write lost, as when the
// station is killed there), then started again: the start books or finishes it whole, once,
// or, cut off before it was even noted, says the printing was cut short. Either way the
// journal and the counters agree.
TEST_F(Commit, ATakeBackCutOffAtAnyWriteIsSettledWholeAtTheNextStart) {
  FakeClock clock(DateTime{2024, 3, 5, 19, 5, 0, 0});
  SaleOrder sale;
  sale.feature = 1;
  sale.showing = 3;
  sale.counts = {2, 0, 1, 0, 0, 0};
  sale.prices = {6.5f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
  sale.categoryNames = {"ADULT", "SENIOR", "CHILD", "MATINEE", "GROUP", "STAFF"};
  sale.featureTitle = "STAR HOLLOW";
  sale.showTimeText = "7:30";
  sale.journalName = "data\\DAY0305.JNL";
  sale.salesDate = "03-05-2024";
  sale.clock = &clock;
  // The second adult and the child did not print.
  SaleOrder back = sale;
  back.movement = Movement::TakeBack;
  back.counts = {1, 0, 1, 0, 0, 0};
  back.firstNumbers = {101, 0, 102, 0, 0, 0};
  const SavedCounters pristine;
  bool takenBack = false, cut = false;
  for (int at = 1; at <= 40; ++at) {
    SCOPED_TRACE("writes lost from number " + std::to_string(at));
    pristine.putBack();
    std::filesystem::remove(dir_ / "data" / "REFUND.DAT");
    std::filesystem::remove(dir_ / "data" / "SALE1.DAT");
    SaleFault fault;
    ASSERT_TRUE(bookSaleRecords(sale, fault).isOk());
    bool cutShort = false;
    {
      FaultInjector faults;
      faults.failFrom(Sys::Pwrite, at, EIO);
      cutShort = !bookSaleRecords(back, fault).isOk();
    }
    if (!cutShort) break;  // past the last write
    Result<RecoveredSale> r = recoverSale(1, &clock);
    ASSERT_TRUE(r.isOk());
    const auto j = lines(journal());
    if (r->what == SaleRecovery::TakenBack) {
      takenBack = true;
      EXPECT_EQ(r->tickets, 2);
      EXPECT_EQ(r->amount, 10.5f);
      EXPECT_EQ(r->takeBack.firstNumbers[2], 102.0f);
      ASSERT_EQ(j.size(), 5u) << journal();
      expectRefundLine(j[3], "  1", "ADULT", "$ 6.50");
      expectRefundLine(j[4], "  1", "CHILD", "$ 4.00");
    } else {
      ASSERT_EQ(r->what, SaleRecovery::PrintingCut);
      cut = true;
      ASSERT_EQ(j.size(), 3u) << journal();
    }
    const int kept = j.size() == 5u ? 1 : 3;  // tickets the journal keeps sold
    EXPECT_EQ(getInt("data/SEAT1.DAT", 30), 30 + kept);
    EXPECT_EQ(getInt("data/HOUR1.DAT", 31), 4 + (kept == 1 ? 1 : 2));
    EXPECT_EQ(getInt("data/HOUR1.DAT", 33), 6 + (kept == 1 ? 0 : 1));
    EXPECT_EQ(getSingle("data/station1.dat", 1), 100.0f + (kept == 1 ? 6.5f : 17.0f));
    EXPECT_EQ(getInt("data/REFUND.DAT", 1), kept == 1 ? 1 : 0);
    EXPECT_EQ(getInt("data/REFUND.DAT", 10), kept == 1 ? 1 : 0);
    EXPECT_EQ(getSingle("data/ticknum.dat", 10), 102.0f);
    EXPECT_EQ(getSingle("data/ticknum.dat", 30), 103.0f);
    // Settled once: a second start finds nothing.
    Result<RecoveredSale> again = recoverSale(1, &clock);
    ASSERT_TRUE(again.isOk());
    EXPECT_EQ(again->what, SaleRecovery::None);
  }
  EXPECT_TRUE(takenBack && cut) << "the cuts should fall both before and after the note";
}

}  // namespace
}  // namespace box
