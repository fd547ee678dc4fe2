// Several stations at once, as real processes: the locks are the operating system's.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data_dir.h"
#include "datafiles/counters.h"
#include "datafiles/journal.h"
#include "datafiles/termlock.h"

namespace box {
namespace {

// Fixture that keeps track of the child processes a test starts. A test either collects them with
// waitAll or leaves them to TearDown, which kills the rest.
class Stations : public test::DataDir {
 protected:
  // Runs `body` in a child process; its exit status is 0 when it returns true.
  template <class Body>
  pid_t spawn(Body body) {
    const pid_t pid = fork();
    // _exit ends the child without running destructors, exit handlers or the remaining tests,
    // which belong to the parent.
    if (pid == 0) _exit(body() ? 0 : 1);
    children_.push_back(pid);
    return pid;
  }
  // Waits for all children even after one has failed, so none is left unreaped. A child ended by a
  // signal counts as failed.
  bool waitAll() {
    bool ok = true;
    for (pid_t p : children_) {
      int status = 0;
      waitpid(p, &status, 0);
      ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Reaped process ids may be given to other processes, so they must not stay in the list that
    // TearDown kills.
    children_.clear();
    return ok;
  }
  // A failed ASSERT leaves the test at once, perhaps with children still blocked on a lock. They
  // are stopped and reaped before the base class takes down the directory.
  void TearDown() override {
    for (pid_t p : children_) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    DataDir::TearDown();
  }
  std::vector<pid_t> children_;
};

// One-byte signals between processes. It must be created before spawn so that the child inherits
// both ends. The parent keeps its own write end open, so a child that dies silently shows up as a
// timeout, not as end of file.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  void say(char c) const { (void)!write(fd[1], &c, 1); }
  // The next byte within `ms`, or 0.
  char hear(int ms) const {
    pollfd p{fd[0], POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return 0;
    char c = 0;
    return read(fd[0], &c, 1) == 1 ? c : 0;
  }
};

// The unit under test is everything between open and close. Two stations write five groups of ten
// lines each, 100 in all, and the groups may alternate in any order but may not mix.
TEST_F(Stations, JournalGroupsOfTwoWritersStayUninterrupted) {
  constexpr int kGroups = 5, kLines = 10;
  for (int station = 1; station <= 2; ++station) {
    spawn([station] {
      for (int g = 0; g < kGroups; ++g) {
        // Opened anew for every group, so the other station gets a chance between groups. A busy
        // journal has to make open wait, because a failure would end the child with an error.
        Result<Journal> j = Journal::open("data\\day.jnl");
        if (!j) return false;
        for (int i = 0; i < kLines; ++i) {
          if (!j->append("S" + std::to_string(station) + " G" + std::to_string(g) + " L" +
                         std::to_string(i) + "\r\n"))
            return false;
          usleep(200);  // printing a ticket takes a while; the other station must wait
        }
        if (!j->close()) return false;
      }
      return true;
    });
  }
  ASSERT_TRUE(waitAll());
  std::istringstream in(get("data/DAY.JNL"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u * kGroups * kLines);
  for (std::size_t i = 0; i < lines.size(); i += kLines) {
    // The part before " L", such as "S1 G0", is taken from the first line of a block of ten; the
    // other nine must share it and count up. getline removes only the LF, hence the "\r" in the
    // expected text.
    const std::string group = lines[i].substr(0, lines[i].find(" L"));
    for (int k = 0; k < kLines; ++k)
      EXPECT_EQ(lines[i + static_cast<std::size_t>(k)], group + " L" + std::to_string(k) + "\r")
          << "line " << i + static_cast<std::size_t>(k);
  }
}

TEST_F(Stations, SameFeatureWaitsForTicketNumbersOtherFeatureDoesNot) {
  Result<TicketReservation> held = reserveTicketNumbers(3);
  ASSERT_TRUE(held.isOk());
  // Changed in memory only. The other process can see 500 once commitTicketNumbers has written it
  // back and released the feature.
  held->numbers[0] = 500.0f;
  Pipe same, other;
  spawn([&] {
    Result<TicketReservation> r = reserveTicketNumbers(3);
    if (!r) return false;
    same.say(r->numbers[0] == 500.0f ? 'A' : 'x');  // it sees what the holder wrote back
    return commitTicketNumbers(*r).isOk();
  });
  spawn([&] {
    Result<TicketReservation> r = reserveTicketNumbers(4);
    if (!r) return false;
    other.say('B');
    return commitTicketNumbers(*r).isOk();
  });
  // This order matters: B shows that feature 4 is not blocked, the silence shows that feature 3
  // is, and only after the commit may A arrive.
  EXPECT_EQ(other.hear(5000), 'B');
  EXPECT_EQ(same.hear(300), 0) << "feature 3 is still held here";
  ASSERT_TRUE(commitTicketNumbers(*held).isOk());
  EXPECT_EQ(same.hear(5000), 'A');
  EXPECT_TRUE(waitAll());
}

TEST_F(Stations, TerminalLockRefusesASecondCopyUntilItsHolderDies) {
  Pipe ready;
  const pid_t holder = spawn([&] {
    Result<TerminalLock> lock = TerminalLock::acquire();
    if (!lock) return false;
    ready.say('L');
    // pause returns after a handled signal, so the loop keeps the process, and with it the lock,
    // alive until it is killed.
    for (;;) pause();
  });
  ASSERT_EQ(ready.hear(5000), 'L');
  EXPECT_EQ(TerminalLock::acquire().code(), ErrorCode::PermissionDenied);
  // The fallback is the opposite of the expected answer, so an error fails the check as well.
  EXPECT_TRUE(terminalLoggedIn().valueOr(false));

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  // The holder was reaped just above and must not be waited for or killed again.
  children_.clear();
  EXPECT_FALSE(terminalLoggedIn().valueOr(true));
  Result<TerminalLock> mine = TerminalLock::acquire();
  ASSERT_TRUE(mine.isOk());
  EXPECT_TRUE(mine->held());
  EXPECT_TRUE(mine->release().isOk());
  EXPECT_FALSE(terminalLoggedIn().valueOr(true));
}

}  // namespace
}  // namespace box
