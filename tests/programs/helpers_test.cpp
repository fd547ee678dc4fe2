// The small outside programs: blanker, drawer kick, terminal start and the editor notices.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "console/memconsole.h"
#include "site_fixture.h"
#include "siteprog/siteprogs.h"

namespace box {
namespace {

// These tests run the helper programs in process with their surroundings replaced. The blanker
// gets a scripted console, the drawer kick writes to a file named by an environment variable, and
// the terminal start calls lambdas that log what it asked for. The checks then read the screen,
// the file or the log.
TEST(Blanker, BlankUntilAKey) {
  MemConsole con;
  con.screen().locate(5, 5);
  con.screen().print("SALE");
  con.pushKey('q');
  runBlanker(con);
  // The waking key is read by the blanker itself, so it does not reach the program that runs next.
  EXPECT_EQ(con.keysRead(), std::vector<int>{'q'});
  EXPECT_EQ(con.pendingSteps(), 0u);
  EXPECT_EQ(con.rowText(5), std::string(80, ' '));
}

TEST(Blanker, NothingShowsWhileWaiting) {
  // With no key scripted, the first wait throws, which freezes the screen in the state a user
  // would see during the wait.
  MemConsole con;
  // The key never comes: the screen as the blanker left it when the script ran out.
  EXPECT_THROW(runBlanker(con), ScriptExhausted);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const Cell& cell = con.cell(r, c);
      // The foreground must be 0 as well as the background, so the colours of earlier text are
      // gone too.
      ASSERT_TRUE(cell.ch == ' ' && cell.bg == 0 && cell.fg == 0) << r << "," << c;
    }
  }
  EXPECT_FALSE(con.cursorVisible());
}

TEST(DrawerKick, PortSetting) {
  struct Case {
    const char* setting;
    int port;
  };
  // An empty setting means port 1, and case and surrounding blanks do not matter. Port 0 stands
  // for a setting that names no usable port, such as COM3.
  for (const Case& c : {Case{"", 1}, Case{"COM1", 1}, Case{"com2", 2}, Case{" 2 ", 2}, Case{"1", 1},
                        Case{"COM3", 0}, Case{"LPT1", 0}, Case{"x", 0}}) {
    EXPECT_EQ(drawerPortNumber(c.setting), c.port) << c.setting;
  }
}

class DrawerKickSite : public test::SiteTest {};

TEST_F(DrawerKickSite, SendsThePulseToTheNamedPort) {
  const std::string com2 = (dir_ / "drawer.cap").string();
  // The variable COM2 redirects the port to a file, so the bytes sent can be read back.
  setenv("COM2", com2.c_str(), 1);
  EXPECT_TRUE(kickDrawer(2));
  // The length is given because the third byte is zero, where a plain string constructor would
  // stop.
  EXPECT_EQ(get("drawer.cap"), std::string("\x1B\x70\x00\x19\x7D", 5));
  // The folder does not exist, so the port cannot be opened and the kick must report failure.
  setenv("COM2", (dir_ / "no-such-dir/drawer").c_str(), 1);
  EXPECT_FALSE(kickDrawer(2));
  unsetenv("COM2");
}

// The lambdas hold this, so a FakeStart must stay where it was built: a copy would still look up
// and log in the original.
struct FakeStart {
  std::vector<std::string> installed;
  std::vector<std::string> log;
  TerminalStart start{
      [this](std::string_view name) {
        for (const auto& p : installed) {
          if (p == name) return "/opt/box/" + p;
        }
        // An empty path is how the lookup says that a program is not installed.
        return std::string();
      },
      [this](const std::string& path) -> Result<int> {
        log.push_back("run " + path);
        return 0;
      },
      [this](const std::string& path) -> Status {
        log.push_back("replace " + path);
        return ErrorCode::FileNotFound;  // a real replace does not come back
      },
      [this](std::string_view text) { log.push_back("tell " + std::string(text)); }};
};

TEST(TerminalStart, RunsTheChosenBuildThenTheMenu) {
  struct Case {
    const char* setting;
    const char* build;
  };
  // No setting chooses vendr1, and upper case finds the same build as lower case.
  for (const Case& c :
       {Case{"", "vendr1"}, Case{"vendrb1", "vendrb1"}, Case{"VENDRP1", "vendrp1"}}) {
    FakeStart f;
    f.installed = {"vendr1", "vendrb1", "vendrp1", "korvelt"};
    runTerminalStart(f.start, c.setting);
    // At least 2, because the fake replace fails and the start may log more after it.
    ASSERT_GE(f.log.size(), 2u) << c.setting;
    EXPECT_EQ(f.log[0], std::string("run /opt/box/") + c.build);
    EXPECT_EQ(f.log[1], "replace /opt/box/korvelt");
  }
}

// In both cases the message comes first and the replace directly after it, with no run in between,
// so the user still gets the menu.
TEST(TerminalStart, MissingOrUnknownBuildStillGoesBackToTheMenu) {
  FakeStart missing;
  missing.installed = {"korvelt"};
  runTerminalStart(missing.start, "vendrp1");
  ASSERT_EQ(missing.log.size(), 3u);
  EXPECT_EQ(missing.log[0], "tell golive1: the terminal program vendrp1 is not installed.");
  EXPECT_EQ(missing.log[1], "replace /opt/box/korvelt");

  FakeStart unknown;
  unknown.installed = {"vendr1", "korvelt"};
  EXPECT_EQ(runTerminalStart(unknown.start, "vendr9"), 1);
  EXPECT_EQ(unknown.log[0],
            "tell golive1: BOX_TERMINAL=vendr9 names no terminal; use vendr1, vendrb1 or vendrp1.");
  EXPECT_EQ(unknown.log[1], "replace /opt/box/korvelt");
}

}  // namespace
}  // namespace box
