/*
 * Runs openCashDrawer against capture files and compares the exact bytes that reach each port. The
 * fixture makes a temporary directory and points LPT1 and COM1 at files in it, so the pulse sent
 * through the printer and the one sent by the drawer utility can be told apart. A table then
 * varies build, printer name and mode, and a last test makes the printer port refuse the write.
 */
#include "terminal/drawer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "answer_console.h"
#include "sale_site.h"

namespace box {
namespace {

using test::slurp;
using test::spit;

class Drawer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/box-drawer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("LPT1", (dir_ / "lpt1.out").c_str(), 1);
    // The real drawer utility stands beside the test program; its pulse lands in a capture
    // file in place of the serial port.
    setenv("COM1", (dir_ / "com1.out").c_str(), 1);
    unsetenv("KICKDRW_PORT");
  }
  void TearDown() override {
    unsetenv("LPT1");
    unsetenv("COM1");
    // With an error code passed in, a failed clean-up does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(Drawer, PulseAndUtilityByBuildPrinterAndMode) {
  // The length is given because the third byte is zero; without it the string would end after two
  // bytes.
  const std::string escp("\x1b\x70\x00\x19\x7d", 5);
  const std::string idp("\x1b\x07\r\n\x1c\r\n");
  struct Case {
    TerminalBuild build;
    const char* printer;
    const char* mode;
    std::string pulse;
    // True where the utility must run as well, seen as the escp bytes in com1.out and one suspend
    // and one resume of the console.
    bool utility;
  } cases[] = {
      {TerminalBuild::Receipt, "EPSON TM-T85", "Y", escp, false},
      {TerminalBuild::Receipt, "GENERIC", "n", escp, false},  // only "N" or blank stop it
      {TerminalBuild::Receipt, "GENERIC", "N", "", false},
      {TerminalBuild::Receipt, "GENERIC", "", "", false},
      {TerminalBuild::Receipt, "CITIZEN IDP3541", "Y", idp, false},
      {TerminalBuild::Receipt, "EPSON TM-T85", "S", escp, true},
      {TerminalBuild::Receipt, "EPSON TM-T85", "s", escp, true},
      {TerminalBuild::Boca, "EPSON TM-T85", "Y", "1CH\r\n", false},
      {TerminalBuild::Boca, "BOCA/FGL", "S", "1CH\r\n", true},
      {TerminalBuild::Pa2002, "PA 2002", "Y", "1CH\r\n", false},
      {TerminalBuild::Pa2002, "PA 2002", "N", "", false},
  };
  for (const Case& c : cases) {
    // Both captures go before each case, so bytes left by the case before cannot pass for this
    // one's.
    std::filesystem::remove(dir_ / "lpt1.out");
    std::filesystem::remove(dir_ / "com1.out");
    test::AnswerConsole con;
    CommitPrinter printer(con, false);
    EXPECT_TRUE(openCashDrawer(printer, con, buildTraits(c.build), c.printer, c.mode));
    printer.close();
    const std::string label = std::string(c.printer) + " / '" + c.mode + "'";
    EXPECT_EQ(slurp(dir_ / "lpt1.out"), c.pulse) << label;
    EXPECT_EQ(slurp(dir_ / "com1.out"), c.utility ? escp : "") << label;
    EXPECT_EQ(con.suspends, c.utility ? 1 : 0) << label;
    EXPECT_EQ(con.resumes, con.suspends) << label;
  }
}

TEST_F(Drawer, APrinterThatRefusesThePulseIsReportedNotAsked) {
  // On Linux /dev/full can be opened but fails every write for lack of space, so the pulse itself
  // is what fails.
  setenv("LPT1", "/dev/full", 1);
  test::AnswerConsole con;  // a question would fail the test
  CommitPrinter printer(con, false);
  EXPECT_FALSE(openCashDrawer(printer, con, buildTraits(TerminalBuild::Receipt), "GENERIC", "Y"));
}

}  // namespace
}  // namespace box
