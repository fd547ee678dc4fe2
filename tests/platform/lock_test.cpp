// Locks between real processes: each test forks the stations it needs.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "site_dir.h"

namespace box {
namespace {

using test::SiteDir;

// A forked station. The body gets the read end of the parent's pipe and the write end of its
// own, and returns the exit status.
struct Station {
  pid_t pid = -1;
  int fromChild = -1;
  int toChild = -1;

  static Station start(const std::function<int(int in, int out)>& body) {
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      close(up[0]);
      close(down[1]);
      _exit(body(down[0], up[1]));
    }
    close(up[1]);
    close(down[0]);
    return Station{pid, up[0], down[1]};
  }

  // Waits up to ms for the station to send `n` bytes; false on a timeout.
  bool receive(void* buf, std::size_t n, int ms = 5000) const {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
      pollfd pfd{fromChild, POLLIN, 0};
      if (poll(&pfd, 1, ms) <= 0) return false;
      const ssize_t got = read(fromChild, p, n);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool ready(int ms = 5000) const {
    char c;
    return receive(&c, 1, ms);
  }
  void tell() const {
    const char c = 'g';
    (void)!::write(toChild, &c, 1);
  }
  int wait() {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    close(fromChild);
    close(toChild);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  void kill() {
    ::kill(pid, SIGKILL);
    wait();
  }
};

void signal(int out) {
  const char c = 'r';
  (void)!::write(out, &c, 1);
}
void awaitWord(int in) {
  char c;
  (void)!::read(in, &c, 1);
}

class Locks : public SiteDir {
 protected:
  void SetUp() override {
    SiteDir::SetUp();
    std::filesystem::create_directory("data");
  }
};

TEST_F(Locks, WholeFileLockRefusesOthersShowsToTheProbeAndDiesWithItsHolder) {
  Station holder = Station::start([](int in, int out) {
    auto f = File::open("data\\vendr1.dat", OpenMode::Record);
    if (!f || !f->lockWhole(LockWait::Try)) return 1;
    signal(out);
    awaitWord(in);  // holds until killed
    return 0;
  });
  ASSERT_TRUE(holder.ready());

  auto second = File::open("DATA\\VENDR1.DAT", OpenMode::Record);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->lockWhole(LockWait::Try), ErrorCode::PermissionDenied);
  EXPECT_EQ(second->lockRecords(3, 3, LockWait::Try), ErrorCode::PermissionDenied);

  // A third station probes; the probe takes no lock of its own.
  Station probe = Station::start([](int, int) {
    Result<bool> held = lockConflict("data\\vendr1.dat");
    return !held ? 2 : (*held ? 1 : 0);
  });
  EXPECT_EQ(probe.wait(), 1);
  EXPECT_EQ(*lockConflict("data\\vendr1.dat"), true);
  EXPECT_EQ(*lockConflict("data\\missing.dat"), false);

  holder.kill();
  EXPECT_EQ(*lockConflict("data\\vendr1.dat"), false);
  EXPECT_TRUE(second->lockWhole(LockWait::Try));
}

TEST_F(Locks, RecordRangeWaitBlocksWithoutCpuWhileOtherRangesAreGranted) {
  Station holder = Station::start([](int in, int out) {
    auto f = File::open("data\\ticknum.dat", OpenMode::Record);
    if (!f || !f->lockRecords(10, 45, LockWait::Try)) return 1;
    signal(out);
    awaitWord(in);
    return f->unlockRecords(10, 45) ? 0 : 2;
  });
  ASSERT_TRUE(holder.ready());

  Station waiter = Station::start([](int, int out) {
    auto f = File::open("data\\ticknum.dat", OpenMode::Record);
    if (!f) return 1;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    signal(out);
    if (!f->lockRecords(10, 45, LockWait::Wait)) return 2;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto us = [](const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; };
    const long cpu =
        us(after.ru_utime) - us(before.ru_utime) + us(after.ru_stime) - us(before.ru_stime);
    (void)!::write(out, &cpu, sizeof cpu);
    return 0;
  });
  ASSERT_TRUE(waiter.ready());

  // Feature 2's block is free at once, while feature 1's is held.
  auto other = File::open("data\\ticknum.dat", OpenMode::Record);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->lockRecords(50, 85, LockWait::Try));
  EXPECT_EQ(other->lockRecords(45, 45, LockWait::Try), ErrorCode::PermissionDenied);

  long cpuUs = -1;
  EXPECT_FALSE(waiter.receive(&cpuUs, sizeof cpuUs, 300)) << "granted while still held";
  holder.tell();
  EXPECT_EQ(holder.wait(), 0);
  ASSERT_TRUE(waiter.receive(&cpuUs, sizeof cpuUs));
  EXPECT_EQ(waiter.wait(), 0);
  // A busy loop would burn the whole 300 ms; a kernel wait uses next to nothing.
  EXPECT_LT(cpuUs, 50'000);
}

// A program is told just before a lock wait blocks (the terminal shows its screen then), and
// not when the lock is granted at once. Here the holder gives its lock up at that moment.
TEST_F(Locks, AWaitThatWouldBlockIsAnnouncedFirstAndAGrantedLockIsNot) {
  auto holder = File::open("data\\ticknum.dat", OpenMode::Record);
  auto waiter = File::open("data\\ticknum.dat", OpenMode::Record);
  ASSERT_TRUE(holder && waiter);
  ASSERT_TRUE(holder->lockRecords(10, 45, LockWait::Try));
  int announced = 0;
  setBeforeBlockingWait([&] {
    ++announced;
    EXPECT_TRUE(holder->close());
  });
  EXPECT_TRUE(waiter->lockRecords(10, 45, LockWait::Wait));
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(waiter->lockRecords(50, 85, LockWait::Wait));
  EXPECT_EQ(announced, 1);
  setBeforeBlockingWait({});
}

TEST_F(Locks, UnlockReleasesExactlyWhatNoOtherLockStillCovers) {
  auto a = File::open("data\\seat1.dat", OpenMode::Record);
  auto b = File::open("data\\seat1.dat", OpenMode::Record);
  ASSERT_TRUE(a && b);

  // Releasing a record range inside a held whole-file lock leaves the whole file locked.
  ASSERT_TRUE(a->lockWhole(LockWait::Try));
  ASSERT_TRUE(a->lockRecords(10, 45, LockWait::Try));
  ASSERT_TRUE(a->unlockRecords(10, 45));
  EXPECT_EQ(b->lockRecords(10, 10, LockWait::Try), ErrorCode::PermissionDenied);
  EXPECT_EQ(b->lockRecords(100, 100, LockWait::Try), ErrorCode::PermissionDenied);

  // Unlocking the whole file leaves no record range behind.
  ASSERT_TRUE(a->lockRecords(10, 45, LockWait::Try));
  ASSERT_TRUE(a->unlockWhole());
  EXPECT_FALSE(a->holdsLocks());
  EXPECT_TRUE(b->lockWhole(LockWait::Try));
  ASSERT_TRUE(b->unlockWhole());

  // Two ranges: releasing one keeps the other, including the record they share.
  ASSERT_TRUE(a->lockRecords(10, 20, LockWait::Try));
  ASSERT_TRUE(a->lockRecords(20, 30, LockWait::Try));
  ASSERT_TRUE(a->unlockRecords(10, 20));
  EXPECT_TRUE(b->lockRecords(10, 19, LockWait::Try));
  EXPECT_EQ(b->lockRecords(20, 20, LockWait::Try), ErrorCode::PermissionDenied);
  EXPECT_EQ(a->unlockRecords(10, 20), ErrorCode::InvalidArgument);  // not held any more
}

TEST_F(Locks, OnlyTheLockingFileReleasesItsLocks) {
  auto a = File::open("data\\log.dat", OpenMode::Record);
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->lockWhole(LockWait::Try));
  {
    // Another open of the same file in this program closes without touching a's lock.
    auto peek = File::open("data\\log.dat", OpenMode::Input);
    ASSERT_TRUE(peek);
    EXPECT_TRUE(peek->close());
  }
  EXPECT_EQ(*lockConflict("data\\log.dat"), true);
  {
    File moved = std::move(*a);
    EXPECT_EQ(*lockConflict("data\\log.dat"), true);
  }  // the destructor of the File that holds it releases it
  EXPECT_EQ(*lockConflict("data\\log.dat"), false);
}

TEST_F(Locks, AppendsOfTwoStationsUnderTheLockStayInGroups) {
  constexpr int kGroups = 40;
  constexpr int kLines = 5;
  auto writer = [](char who) {
    return [who](int, int) {
      for (int g = 0; g < kGroups; ++g) {
        auto f = File::open("data\\journal.log", OpenMode::Append);
        if (!f || !f->lockWhole(LockWait::Wait)) return 1;
        for (int l = 0; l < kLines; ++l) {
          char line[32];
          std::snprintf(line, sizeof line, "%c %03d %d\r\n", who, g, l);
          if (!f->write(line)) return 2;
          sched_yield();  // invite the other station in between
        }
        if (!f->sync() || !f->close()) return 3;
      }
      return 0;
    };
  };
  Station a = Station::start(writer('A'));
  Station b = Station::start(writer('B'));
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);

  std::istringstream in(get("data/JOURNAL.LOG"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), std::size_t{2 * kGroups * kLines});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& first = lines[i - i % kLines];
    EXPECT_EQ(lines[i].substr(0, 5), first.substr(0, 5)) << "line " << i;
    EXPECT_EQ(lines[i][6] - '0', static_cast<int>(i % kLines)) << "line " << i;
  }
}

}  // namespace
}  // namespace box
