/*
 * Puts CommitPrinter through printer faults and checks what the cashier is asked, what each answer
 * leads to and which bytes get through. LPT1 is pointed at something that fails in the wanted way:
 * a full device, a missing path, a pseudo-terminal or a pipe whose other end closes. The console's
 * answer function plays the cashier: it inspects the prompt, may repoint LPT1 to mend the fault,
 * and returns the key. Because a retry has to follow the new LPT1, the printer must open its port
 * again after a fault.
 */
#include "terminal/printfault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "answer_console.h"

namespace box {
namespace {

using test::AnswerConsole;

// A file that was never made reads as an empty string, so a missing capture fails the comparison
// and does not throw.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrinterFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/box-printfault-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Only the path is set here; the file appears when a printer first opens it.
    capture_ = dir_ / "lpt1.out";
  }
  void TearDown() override {
    unsetenv("LPT1");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static void pointPrinterAt(const std::string& path) { setenv("LPT1", path.c_str(), 1); }

  std::filesystem::path dir_;
  std::filesystem::path capture_;
};

TEST_F(PrinterFaults, OutOfPaperPromptsAndYesSendsThePieceOnceTheFaultClears) {
  // /dev/full opens normally and then fails each write with "no space left", the error that brings
  // up the paper prompt.
  pointPrinterAt("/dev/full");
  AnswerConsole con;
  con.answer = [&](AnswerConsole& c) {
    EXPECT_EQ(c.text(14, 53, 25), "   LOAD PRINTER PAPER!   ");
    EXPECT_EQ(c.text(15, 53, 25), std::string(25, '\xc4'));
    EXPECT_EQ(c.text(16, 53, 25), "       Retry? Y/N        ");
    EXPECT_EQ(c.cell(14, 53).fg, 15);
    EXPECT_EQ(c.cell(14, 53).bg, 6);
    EXPECT_EQ(c.cell(15, 77).fg, 7);
    EXPECT_EQ(c.cell(15, 77).bg, 6);
    // The text starts at column 53 with seven blanks, so "Retry?" fills columns 60 to 65 and Y/N
    // columns 67 to 69. Only the choice blinks; the blanks at 66 and 70 on either side do not.
    EXPECT_FALSE(c.cell(16, 66).blink);
    EXPECT_TRUE(c.cell(16, 67).blink);
    EXPECT_TRUE(c.cell(16, 69).blink);
    EXPECT_EQ(c.cell(16, 69).fg, 15);
    EXPECT_FALSE(c.cell(16, 70).blink);
    EXPECT_FALSE(c.screen().cursorVisible());
    pointPrinterAt(capture_.string());  // paper loaded
    return 'y';
  };
  CommitPrinter printer(con, false);
  EXPECT_EQ(printer.send("TICKET 100\r\n"), PieceOutcome::Printed);
  printer.close();
  EXPECT_EQ(con.keysAsked, 1);
  EXPECT_EQ(con.beeps, 1);
  EXPECT_EQ(slurp(capture_), "TICKET 100\r\n");
}

TEST_F(PrinterFaults, OtherKeysAskAgainAndNoAbandons) {
  pointPrinterAt("/dev/full");
  AnswerConsole con;
  int asked = 0;
  // The keys given are x, then Enter, then N; the first two are no answer, so three questions are
  // asked.
  con.answer = [&](AnswerConsole&) { return ++asked < 3 ? (asked == 1 ? 'x' : kKeyEnter) : 'N'; };
  CommitPrinter printer(con, false);
  EXPECT_EQ(printer.send("TICKET\r\n"), PieceOutcome::Abandoned);
  EXPECT_EQ(con.keysAsked, 3);
  EXPECT_EQ(con.beeps, 3);  // the prompt is shown afresh for every wrong key
}

TEST_F(PrinterFaults, YesWhilePrinterStillMissingAsksAgain) {
  pointPrinterAt("/dev/full");
  AnswerConsole con;
  con.answer = [&](AnswerConsole& c) {
    if (c.keysAsked == 1) {
      pointPrinterAt((dir_ / "no-such-dir" / "lp").string());
      return 'Y';
    }
    // The retry failed on opening the port this time, yet the question is still the one about
    // paper.
    EXPECT_EQ(c.text(14, 53, 25), "   LOAD PRINTER PAPER!   ");
    return 'n';
  };
  CommitPrinter printer(con, false);
  EXPECT_EQ(printer.send("TICKET\r\n"), PieceOutcome::Abandoned);
  EXPECT_EQ(con.keysAsked, 2);
}

TEST_F(PrinterFaults, PseudoTerminalWithItsOtherSideClosedIsOffline) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  pointPrinterAt(ptsname(master));
  AnswerConsole con;
  con.answer = [&](AnswerConsole& c) {
    EXPECT_EQ(c.text(14, 53, 25), "   PRINTER IS OFFLINE!   ");
    return 'N';
  };
  CommitPrinter printer(con, false);
  // This first send opens the port while the master side is still there, so the next send meets a
  // line that goes dead under an open port, not one that fails to open.
  ASSERT_TRUE(printer.sendPlain("1CH\r\n"));  // the port is open now
  ::close(master);
  EXPECT_EQ(printer.send("TICKET\r\n"), PieceOutcome::Abandoned);
  EXPECT_EQ(con.keysAsked, 1);
}

TEST_F(PrinterFaults, RetryNeverResendsBytesThePrinterTook) {
  const auto fifo = dir_ / "lpt1.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for reading would wait for a writer, so it is opened non-blocking; it must also
  // be open before the printer opens the writing end.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The call returns the size really set. The test needs exactly 4096, since the last check counts
  // on that many bytes being taken.
  ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  pointPrinterAt(fifo.string());

  // Longer than the pipe and than one atomic pipe write, so the printer takes part of it.
  std::string piece;
  for (int i = 0; piece.size() < 6000; ++i) piece += "line " + std::to_string(i) + "\r\n";

  // The printer goes away while the piece is half sent.
  std::thread unplug([&] {
    int queued = 0;
    // Nothing reads the pipe, so the queue only grows. Closing at 4096 means the pipe is full and
    // at least 1904 bytes of the piece are still unsent.
    while (ioctl(reader, FIONREAD, &queued) == 0 && queued < 4096)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(reader);
  });
  AnswerConsole con;
  con.answer = [&](AnswerConsole& c) {
    EXPECT_EQ(c.text(14, 53, 25), "   PRINTER IS OFFLINE!   ");
    pointPrinterAt(capture_.string());
    return 'Y';
  };
  CommitPrinter printer(con, false);
  const PieceOutcome out = printer.send(piece);
  // The thread is joined before the checks; destroying a std::thread that is still joinable ends
  // the whole program.
  unplug.join();
  printer.close();
  EXPECT_EQ(out, PieceOutcome::Printed);
  // The first 4096 bytes went into the pipe and count as printed, so the capture must hold only
  // the rest: no byte twice and none missing.
  EXPECT_EQ(slurp(capture_), piece.substr(4096));
}

// No-print mode passes over every fault; otherwise a failure that is not asked about (the
// device is gone) ends the printing. Neither asks.
TEST_F(PrinterFaults, NoPrintModeSkipsAndOtherFailuresEndThePrintingWithoutAQuestion) {
  AnswerConsole con;  // any question fails the test
  pointPrinterAt("/dev/full");
  CommitPrinter quiet(con, true);
  EXPECT_EQ(quiet.send("TICKET\r\n"), PieceOutcome::Skipped);

  pointPrinterAt("/dev/box-no-such-printer");  // device unavailable
  CommitPrinter quietMissing(con, true);
  // In no-print mode even a missing device does not hold up the sale.
  EXPECT_TRUE(quietMissing.openForSale());
  EXPECT_EQ(quietMissing.send("TICKET\r\n"), PieceOutcome::Skipped);
  CommitPrinter missing(con, false);
  // Sending straight away, without openForSale, ends in Failed with no question; it is openForSale
  // that asks about a missing printer.
  EXPECT_EQ(missing.send("TICKET\r\n"), PieceOutcome::Failed);
  EXPECT_EQ(con.keysAsked, 0);
}

// Opened before the sale is booked: a printer that is not there is asked about until it is
// (Y) or until the cashier gives the sale up (N).
TEST_F(PrinterFaults, APrinterThatCannotBeOpenedIsAskedAboutUntilYesFindsItOrNo) {
  // The directory does not exist yet, so the port file cannot be created; making the directory is
  // what plugs the printer in.
  const auto port = dir_ / "unplugged" / "lp";
  pointPrinterAt(port.string());
  AnswerConsole con;
  con.answer = [&](AnswerConsole& c) {
    EXPECT_EQ(c.text(14, 53, 25), "   PRINTER IS OFFLINE!   ");
    // keysAsked already counts the question being answered. Question 1 gets N and ends givenUp;
    // question 2 gets Y with the directory still missing; question 3 makes the directory before
    // its Y, so that retry succeeds.
    if (c.keysAsked == 3) std::filesystem::create_directories(port.parent_path());
    return c.keysAsked == 1 ? 'N' : 'Y';
  };
  CommitPrinter givenUp(con, false);
  EXPECT_FALSE(givenUp.openForSale());
  CommitPrinter found(con, false);
  EXPECT_TRUE(found.openForSale());
  EXPECT_EQ(con.keysAsked, 3);  // Y with the port still missing asked again
  EXPECT_EQ(found.send("TICKET\r\n"), PieceOutcome::Printed);
  found.close();
  EXPECT_EQ(slurp(port), "TICKET\r\n");
}

}  // namespace
}  // namespace box
