// The real terminal program on a pseudo-terminal: the start-up failures that end it.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/keys.h"
#include "datafiles/demosite.h"
#include "platform/clock.h"
#include "support/pty_harness.h"
#include "support/temp_site.h"

namespace box {
namespace {

using test::PtyProcess;

// Each test gets a demo site in a new folder, which the started programs take as their working
// directory. Copies started within one test therefore meet on the same files.
class TerminalProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/terme2eXXXXXX";
    dir = ::mkdtemp(tmpl);
    ASSERT_TRUE(writeDemoSite(dir.string(), systemClock().now()).isOk());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  test::PtyOptions options() const {
    test::PtyOptions o;
    o.cwd = dir.string();
    // Printer and serial output go to files inside the site, so no real device is touched and
    // TearDown removes them with the rest.
    o.env = {{"LPT1", (dir / "lpt1.out").string()}, {"COM1", (dir / "com1.out").string()}};
    return o;
  }
  std::filesystem::path dir;
};

TEST_F(TerminalProgram, SecondCopyShowsAlreadyRunningAndEndsAfterAKey) {
  PtyProcess first(BOX_BIN_DIR "/vendr1", options());
  // The second copy may start only when the first has drawn its status line; started earlier, it
  // could win the race and run itself.
  ASSERT_TRUE(first.waitForText(25, 1, "  Terminal #1 ", 10000)) << first.dump();

  // Another build on the same site is refused too, not just a second copy of the same program.
  for (const char* build : {"/vendr1", "/vendrb1"}) {
    PtyProcess second(std::string(BOX_BIN_DIR) + build, options());
    ASSERT_TRUE(second.waitForText(3, 17, "*** TERMINAL ALREADY RUNNING OR SHARE ERROR ***", 10000))
        << second.dump();
    EXPECT_TRUE(second.waitForText(6, 14, "SHARE.EXE is not loaded", 1000)) << second.dump();
    // -1 means that the program was still running when the wait ended.
    EXPECT_EQ(second.waitExit(300), -1);  // waits for the key
    EXPECT_FALSE(second.cursorVisible());
    second.sendKey('x');
    EXPECT_EQ(second.waitExit(10000), 1);  // the terminal did not run
  }
  // The first copy still runs.
  EXPECT_EQ(first.waitExit(100), -1);
}

TEST_F(TerminalProgram, WithoutJournalPointerShowsNotInitialisedAndEndsAfterAKey) {
  // File names are case-sensitive here, so both spellings go; removing one that does not exist is
  // no error.
  std::filesystem::remove(dir / "data" / "log.dat");
  std::filesystem::remove(dir / "data" / "LOG.DAT");
  PtyProcess p(BOX_BIN_DIR "/vendr1", options());
  ASSERT_TRUE(p.waitForText(3, 17, "*** SYSTEM NOT INITIALIZED FOR TICKET SALES ***", 10000))
      << p.dump();
  EXPECT_TRUE(p.waitForText(15, 27, " PRESS ANY KEY TO EXIT TO DOS ", 1000)) << p.dump();
  EXPECT_EQ(p.waitExit(300), -1);
  EXPECT_FALSE(p.cursorVisible());
  p.sendKey(' ');
  EXPECT_EQ(p.waitExit(10000), 1);
}

TEST_F(TerminalProgram, AJournalPointerOutsideTheSiteEndsAtNotInitialisedWithTheReason) {
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"..\\..\\escape.JNL", "leaves the site"},
      {"data\\TICKNUM.DAT", "is one of the data files"},
      {"/tmp/escape.JNL", "is not inside the site"},
      {"data\\PRN.JNL", "is a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "data" / "log.dat");
    std::filesystem::remove(dir / "data" / "LOG.DAT");
    // The journal's name comes first, then the sales date. Both spellings were removed above so
    // that no other pointer file is left to be found.
    test::TempSite::put(dir / "data" / "log.dat", std::string(c.name) + "\r\n12-24-2026\r\n");
    // Kept for the comparison at the end: one case names this very file as the journal, and a
    // refused pointer must not change a byte of it.
    const std::string ticknum = test::TempSite::get(dir / "data" / "TICKNUM.DAT");
    PtyProcess p(BOX_BIN_DIR "/vendr1", options());
    ASSERT_TRUE(p.waitForText(3, 17, "*** SYSTEM NOT INITIALIZED FOR TICKET SALES ***", 10000))
        << p.dump();
    // The bottom row gives the file, the name as written and the reason, such as: data\log.dat:
    // journal "data\PRN.JNL" is a device.
    EXPECT_TRUE(p.waitForText(
        25, 1, "data\\log.dat: journal \"" + std::string(c.name) + "\" " + c.reason, 1000))
        << p.dump();
    p.sendKey(' ');
    EXPECT_EQ(p.waitExit(10000), 1);
    EXPECT_EQ(test::TempSite::get(dir / "data" / "TICKNUM.DAT"), ticknum);
  }
}

}  // namespace
}  // namespace box
