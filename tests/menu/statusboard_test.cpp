// The status board against site directories, with a real process holding the terminal lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/screen.h"
#include "menu/statusboard.h"
#include "menu_fixture.h"
#include "platform/file.h"
#include "support/station_env.h"

namespace box {
namespace {

using StatusBoard = MenuSite;

// A process standing in for a running terminal (1 unless told): it holds the whole-file
// lock of the terminal lock file until it is killed.
class TerminalHolder {
 public:
  explicit TerminalHolder(const char* lockFile = "data\\vendr1.dat") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      Result<File> f = File::open(lockFile, OpenMode::Record);
      const char ok = f.isOk() && f->lockWhole(LockWait::Try).isOk() ? 'L' : 'E';
      (void)!write(fds[1], &ok, 1);
      for (;;) pause();
    }
    close(fds[1]);
    char c = 0;
    locked_ = read(fds[0], &c, 1) == 1 && c == 'L';
    close(fds[0]);
  }
  ~TerminalHolder() { stop(); }
  bool locked() const { return locked_; }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST_F(StatusBoard, FrameIsDrawnOnce) {
  runOnce();
  EXPECT_EQ(con.text(18, 6, 15), "TICKET TERMINAL");
  EXPECT_EQ(con.text(18, 32, 16), "VARNOQUIL STATUS");
  EXPECT_EQ(colours(18, 6), "15/1");
  EXPECT_EQ(con.text(19, 3, 21), "\xC9" + std::string(19, '\xCD') + "\xBB");
  EXPECT_EQ(con.text(23, 29, 22), "\xC8" + std::string(20, '\xCD') + "\xBC");
  EXPECT_EQ(con.text(21, 23, 1), "\xBA");
  EXPECT_EQ(con.text(19, 56, 1), "\xC9");
  EXPECT_EQ(con.text(23, 77, 1), "\xBC");
  EXPECT_EQ(colours(19, 3), "3/1");
  EXPECT_EQ(con.text(20, 9, 13), " TERMINAL #1 ");
  EXPECT_EQ(colours(20, 9), "0/7");
}

TEST_F(StatusBoard, NotInitialised) {
  con.pushKeys({kKeyF1});
  runOnce();
  EXPECT_EQ(con.text(21, 5, 17), "    NOT READY    ");
  EXPECT_EQ(colours(21, 5), "10/0");
  EXPECT_EQ(con.text(20, 30, 15), " TO INITIALIZE ");
  EXPECT_EQ(colours(20, 30), "14/1");
  EXPECT_EQ(con.text(21, 31, 5), "PRESS");
  EXPECT_EQ(con.text(21, 37, 4), " F5 ");
  EXPECT_EQ(colours(21, 37), "15/6");
  EXPECT_EQ(colours(20, 5), "8/6");
  EXPECT_EQ(con.text(22, 5, 6), "      ");  // no total
  EXPECT_TRUE(launcher.replaced.empty());   // F1 did nothing

  con.pushKeys({kKeyF5});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  EXPECT_EQ(launcher.children, std::vector<std::string>{"prepnet"});
}

TEST_F(StatusBoard, AJournalPointerOutsideTheSiteIsNotReady) {
  writeText("log.dat", {"..\\..\\escape.JNL", "12-24-2026"});
  con.pushKeys({kKeyF1, kKeyF5});
  EXPECT_EQ(runOnce(), MenuEnd::Restart);
  EXPECT_EQ(con.text(21, 5, 17), "    NOT READY    ");
  EXPECT_EQ(con.text(20, 30, 15), " TO INITIALIZE ");
  EXPECT_TRUE(launcher.replaced.empty());  // F1 did not start the terminal
  EXPECT_EQ(launcher.children, std::vector<std::string>{"prepnet"});
}

TEST_F(StatusBoard, AvailableAndInitialised) {
  writeJournalPointer("12-24-2026");
  writeFloatRecord("station1.dat", 1, 1234.5f);
  con.pushKeys({kKeyF5});
  runOnce();
  EXPECT_EQ(con.text(21, 5, 17), "    AVAILABLE    ");
  EXPECT_EQ(con.text(20, 30, 20), " SYSTEM INITIALIZED ");
  EXPECT_EQ(con.text(21, 35, 10), "12-24-2026");
  EXPECT_EQ(colours(21, 35), "15/1");
  EXPECT_EQ(con.text(22, 5, 17), " TOTAL $ 1234.50 ");
  EXPECT_EQ(colours(22, 12), "15/0");
  EXPECT_EQ(colours(22, 5), "10/0");
  EXPECT_EQ(colours(20, 5), "15/6");
  EXPECT_TRUE(launcher.children.empty());  // F5 did nothing

  con.pushKeys({kKeyF1});
  EXPECT_EQ(runOnce(), MenuEnd::Replaced);
  EXPECT_EQ(launcher.replaced, std::vector<std::string>{"golive1"});
}

TEST(StatusBoardFields, EachRefreshLeavesNoFragmentOfTheLast) {
  BoardReading open;
  open.salesDate = "12-25-2026";
  open.total = 1234.5f;
  BoardReading logged = open;
  logged.loggedIn = true;
  BoardReading closed;
  closed.ready = false;
  // The day opened and closed by another PC while the board is up, in both orders.
  const BoardReading* orders[][3] = {{&open, &closed, &open}, {&logged, &closed, &logged}};
  for (const auto& order : orders) {
    Screen s;
    for (const BoardReading* r : order) {
      drawStatusBoard(s, *r);
      if (!r->ready) {
        EXPECT_EQ(s.text(20, 30, 20), " TO INITIALIZE      ");
        EXPECT_EQ(s.text(21, 30, 20), " PRESS  F5          ");
        EXPECT_EQ(s.text(22, 5, 17), std::string(17, ' '));
      } else {
        EXPECT_EQ(s.text(20, 30, 20),
                  r->loggedIn ? "  TERMINALS IN USE  " : " SYSTEM INITIALIZED ");
        EXPECT_EQ(s.text(21, 30, 20), "     12-25-2026     ");
        EXPECT_EQ(s.text(22, 5, 17), " TOTAL $ 1234.50 ");
      }
    }
  }
}

TEST_F(StatusBoard, MissingTerminalTotalShowsZeroAndCreatesNoFile) {
  writeJournalPointer("12-24-2026");
  runOnce();
  // A terminal that has not sold yet has sold nothing.
  EXPECT_EQ(con.text(22, 5, 7), " TOTAL ");
  EXPECT_EQ(con.text(22, 12, 10), "$    0.00 ");
  EXPECT_FALSE(std::filesystem::exists(path("station1.dat")));
  EXPECT_FALSE(std::filesystem::exists(path("STATION1.DAT")));
  EXPECT_FALSE(std::filesystem::exists(path("VENDR1.DAT")));
}

TEST_F(StatusBoard, RunningTerminalIsLoggedInUntilItEnds) {
  writeJournalPointer("12-24-2026");
  TerminalHolder terminal;
  ASSERT_TRUE(terminal.locked());

  con.pushKeys({kKeyF1});
  runOnce();
  EXPECT_EQ(con.text(21, 5, 17), "  * LOGGED IN *  ");
  EXPECT_EQ(con.text(20, 30, 20), "  TERMINALS IN USE  ");
  EXPECT_EQ(colours(20, 5), "8/6");
  EXPECT_TRUE(launcher.replaced.empty());

  // The probe took no lock: the terminal still holds its own.
  EXPECT_EQ(lockConflict("data\\vendr1.dat").valueOr(false), true);

  // The terminal ends while the menu is shown: the next refresh, at most 2 seconds on,
  // offers F1 again.
  con.pushKeys({MemConsole::Advance{1000}});
  runOnce();
  terminal.stop();
  con.pushKeys({MemConsole::Advance{2000}, kKeyF1});
  EXPECT_EQ(runOnce(), MenuEnd::Replaced);
  EXPECT_EQ(con.text(21, 5, 17), "    AVAILABLE    ");
  EXPECT_EQ(launcher.replaced, std::vector<std::string>{"golive1"});
}

TEST_F(StatusBoard, ProbeErrorRetriesWhileKeysStayUsable) {
  // The data directory cannot be reached: `data` is a file.
  std::filesystem::remove_all(std::filesystem::current_path() / "data");
  std::ofstream(std::filesystem::current_path() / "data") << "not a directory";
  con.pushKeys({kKeyDown, MemConsole::Advance{1000}, kKeyDown, MemConsole::Advance{3000}});
  const int waitsBefore = con.refreshes();
  runOnce();
  EXPECT_EQ(con.text(21, 5, 17), std::string(17, ' '));  // nothing known yet
  EXPECT_EQ(con.cell(10, 30).bg, kLightGrey);            // item 3 lit
  // The probe is tried again after short pauses, not once per 2 seconds and not in a spin.
  const int waits = con.refreshes() - waitsBefore;
  EXPECT_GT(waits, 6);
  EXPECT_LT(waits, 40);
}

}  // namespace
}  // namespace box

namespace box {
namespace {

using StatusBoardOfTerminalTwo = MenuSite;

// On the PC of terminal 2 the board follows terminal 2: its lock and its total, not terminal 1's.
TEST_F(StatusBoardOfTerminalTwo, ShowsTerminalTwosStateAndTotal) {
  test::ScopedStation station("2");
  writeJournalPointer("12-24-2026");
  writeFloatRecord("station1.dat", 1, 1234.5f);
  writeFloatRecord("STATION2.DAT", 1, 99.5f);
  TerminalHolder terminalOne;
  ASSERT_TRUE(terminalOne.locked());
  runOnce();
  EXPECT_EQ(con.text(20, 9, 13), " TERMINAL #2 ");
  EXPECT_EQ(con.text(21, 5, 17), "    AVAILABLE    ");
  EXPECT_EQ(con.text(22, 5, 17), " TOTAL $   99.50 ");

  TerminalHolder terminalTwo("data\\VENDR2.DAT");
  ASSERT_TRUE(terminalTwo.locked());
  con.pushKeys({MemConsole::Advance{2000}, kKeyF1});
  runOnce();
  EXPECT_EQ(con.text(21, 5, 17), "  * LOGGED IN *  ");
  EXPECT_EQ(con.text(20, 30, 20), "  TERMINALS IN USE  ");
  EXPECT_TRUE(launcher.replaced.empty());

  terminalTwo.stop();
  con.pushKeys({MemConsole::Advance{2000}, kKeyF1});
  EXPECT_EQ(runOnce(), MenuEnd::Replaced);
  EXPECT_EQ(launcher.replaced, std::vector<std::string>{"golive1"});
}

}  // namespace
}  // namespace box
