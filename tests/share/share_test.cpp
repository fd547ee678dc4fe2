// The slow share itself: every call reaches it and is counted by kind, each request waits the
// set delay, and locks through it exclude between processes and reach the underlying file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/lock_watch.h"
#include "support/slowshare.h"
#include "support/temp_site.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::Req;
using test::RequestCounts;
using test::SlowShare;

class Share : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.made());
    share_ = std::make_unique<SlowShare>(BOX_BIN_DIR "/slowshare", site_.dir());
    if (!share_->mounted()) GTEST_SKIP() << "slow share not mounted: " << share_->whyNot();
  }
  std::string on(const std::string& name) const { return (share_->mountPoint() / name).string(); }
  std::string under(const std::string& name) const { return (site_.dir() / name).string(); }

  test::TempSite site_{"box-share"};
  std::unique_ptr<SlowShare> share_;
};

RequestCounts counts(std::initializer_list<std::pair<Req, std::uint64_t>> kinds) {
  RequestCounts c;
  for (const auto& [kind, n] : kinds) c.n[static_cast<std::size_t>(kind)] = n;
  return c;
}

flock lockOf(short type, off_t start, off_t len) {
  flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fl;
}

int tryLock(int fd, off_t start, off_t len) {
  flock fl = lockOf(F_WRLCK, start, len);
  return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// A child process that runs `body` and then waits to be told to end; its word to the parent
// comes through a pipe.
struct Child {
  pid_t pid = -1;
  int from = -1, to = -1;

  explicit Child(const std::function<char()>& body) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid = fork();
    if (pid == 0) {
      const char said = body();
      (void)!write(up[1], &said, 1);
      char c;
      (void)!read(down[0], &c, 1);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    from = up[0];
    to = down[1];
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(from);
    close(to);
  }
  // Its word, or 0 when it said nothing within `ms`.
  char word(int ms = 5000) const {
    pollfd p{from, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, ms) == 1 && read(from, &c, 1) != 1) c = 0;
    return c;
  }
  void end() const {
    const char c = 'e';
    (void)!write(to, &c, 1);
  }
  bool exited(int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(Share, EachCallIsCountedAsTheRequestsItMakes) {
  test::TempSite::put(under("data/OLD.DAT"), "abcdef");
  int fd = -1;
  char buf[8];
  struct stat st {};
  struct Case {
    const char* call;
    std::function<void()> run;
    RequestCounts expected;
  };
  // A name of two parts is looked up part by part, every time: no entry is cached.
  const Case cases[] = {
      {"open a new file", [&] { fd = open(on("data/NEW.DAT").c_str(), O_RDWR | O_CREAT, 0644); },
       counts({{Req::Lookup, 2}, {Req::Create, 1}})},
      {"pwrite", [&] { (void)!pwrite(fd, "abc", 3, 0); }, counts({{Req::Write, 1}})},
      {"pread", [&] { (void)!pread(fd, buf, 3, 0); }, counts({{Req::Read, 1}})},
      {"fstat", [&] { fstat(fd, &st); }, counts({{Req::Getattr, 1}})},
      {"fdatasync", [&] { fdatasync(fd); }, counts({{Req::Fsync, 1}})},
      {"lock", [&] { tryLock(fd, 0, 128); }, counts({{Req::Setlk, 1}})},
      {"close", [&] { close(fd); }, counts({{Req::Flush, 1}, {Req::Release, 1}})},
      {"stat", [&] { stat(on("data/OLD.DAT").c_str(), &st); },
       counts({{Req::Lookup, 2}, {Req::Getattr, 1}})},
      {"open an existing file", [&] { fd = open(on("data/OLD.DAT").c_str(), O_RDONLY); },
       counts({{Req::Lookup, 2}, {Req::Open, 1}})},
      {"a second read of the same bytes", [&] { (void)!pread(fd, buf, 6, 0); },
       counts({{Req::Read, 1}})},
      {"close again", [&] { close(fd); }, counts({{Req::Flush, 1}, {Req::Release, 1}})},
      {"a missing name", [&] { stat(on("data/NONE.DAT").c_str(), &st); },
       counts({{Req::Lookup, 2}})},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(share_->waitQuiet(50, 5000));
    const RequestCounts before = share_->counts();
    c.run();
    ASSERT_TRUE(share_->waitQuiet(50, 5000));
    const RequestCounts used = share_->counts() - before;
    EXPECT_EQ(used.byKind(), c.expected.byKind()) << c.call;
  }
  EXPECT_EQ(test::TempSite::get(under("data/NEW.DAT")), "abc") << "written through";
}

TEST_F(Share, ADirectoryListingIsAnOpenReadsAndARelease) {
  test::TempSite::put(under("data/A.DAT"), "");
  test::TempSite::put(under("data/B.DAT"), "");
  ASSERT_TRUE(share_->waitQuiet(50, 5000));
  const RequestCounts before = share_->counts();
  int names = 0;
  DIR* d = opendir(on("data").c_str());
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d)) names += e->d_name[0] != '.';
  closedir(d);
  ASSERT_TRUE(share_->waitQuiet(50, 5000));
  const RequestCounts used = share_->counts() - before;
  EXPECT_EQ(names, 2);
  EXPECT_EQ(used[Req::Opendir], 1u);
  EXPECT_EQ(used[Req::Releasedir], 1u);
  EXPECT_GE(used[Req::Readdir], 1u);
}

// The delay is a floor: a request can take longer on a busy machine, never less.
TEST_F(Share, EveryRequestWaitsTheDelay) {
  test::TempSite::put(under("F.DAT"), "x");
  share_->setDelay(std::chrono::milliseconds(40));
  struct stat st {};
  const RequestCounts before = share_->counts();
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(stat(on("F.DAT").c_str(), &st), 0);
  const auto took = std::chrono::steady_clock::now() - t0;
  const RequestCounts used = share_->counts() - before;
  EXPECT_EQ(used.total(), 2u) << used.byKind();
  EXPECT_GE(took, std::chrono::milliseconds(80));
}

TEST_F(Share, LocksExcludeBetweenProcessesAndReachTheUnderlyingFile) {
  test::TempSite::put(under("TICKNUM.DAT"), std::string(1024, '\0'));
  const std::string path = on("TICKNUM.DAT");
  // Another station holds records 2..3 (bytes 128..383) through the share.
  Child holder([&] {
    const int fd = open(path.c_str(), O_RDWR);
    return fd >= 0 && tryLock(fd, 128, 256) == 0 ? 'L' : 'x';
  });
  ASSERT_EQ(holder.word(), 'L');

  const int mine = open(path.c_str(), O_RDWR);
  ASSERT_GE(mine, 0);
  EXPECT_EQ(tryLock(mine, 256, 128), EAGAIN) << "an overlapping range is refused";
  EXPECT_EQ(tryLock(mine, 0, 128), 0) << "the records before it are free";
  flock probe = lockOf(F_WRLCK, 0, 0);
  ASSERT_EQ(fcntl(mine, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_WRLCK) << "the probe sees the other station's lock";
  EXPECT_EQ(probe.l_start, 128);
  EXPECT_EQ(probe.l_len, 256);

  // On the underlying file, as a station beside the share sees it.
  const int beside = open(under("TICKNUM.DAT").c_str(), O_RDWR);
  ASSERT_GE(beside, 0);
  EXPECT_EQ(tryLock(beside, 200, 1), EAGAIN);
  EXPECT_EQ(tryLock(beside, 0, 1), EAGAIN) << "the share's own lock of record 1 is there too";
  EXPECT_EQ(tryLock(beside, 512, 128), 0);
  EXPECT_EQ(tryLock(mine, 512, 1), EAGAIN) << "and a lock beside the share keeps the share out";
  close(beside);

  // A waiting lock waits in the kernel until the holder ends.
  close(mine);  // not to be inherited by the waiter, whose lock it would refuse
  Child waiter([&] {
    const int fd = open(path.c_str(), O_RDWR);
    flock fl = lockOf(F_WRLCK, 0, 0);
    return fd >= 0 && fcntl(fd, F_OFD_SETLKW, &fl) == 0 ? 'W' : 'x';
  });
  ASSERT_TRUE(share_->waitQuiet(50, 5000));
  EXPECT_TRUE(test::waitsForLock(waiter.pid));
  EXPECT_EQ(waiter.word(100), 0) << "not granted while the other station holds its records";
  holder.end();
  EXPECT_EQ(waiter.word(), 'W');
}

TEST_F(Share, AProcessKilledWhileItWaitsForALockEnds) {
  test::TempSite::put(under("SEAT1.DAT"), std::string(256, '\0'));
  const int mine = open(on("SEAT1.DAT").c_str(), O_RDWR);
  ASSERT_GE(mine, 0);
  ASSERT_EQ(tryLock(mine, 0, 0), 0);
  const RequestCounts before = share_->counts();
  Child waiter([&] {
    const int fd = open(on("SEAT1.DAT").c_str(), O_RDWR);
    flock fl = lockOf(F_WRLCK, 0, 0);
    return fd >= 0 && fcntl(fd, F_OFD_SETLKW, &fl) == 0 ? 'W' : 'x';
  });
  ASSERT_TRUE(share_->waitQuiet(50, 5000));
  EXPECT_EQ((share_->counts() - before)[Req::Setlkw], 1u);
  EXPECT_TRUE(test::waitsForLock(waiter.pid));
  kill(waiter.pid, SIGKILL);
  EXPECT_TRUE(waiter.exited(10000)) << "the wait was given up";
  // Its open is released with it: the lock is still this process's alone.
  flock probe = lockOf(F_WRLCK, 0, 0);
  const int other = open(on("SEAT1.DAT").c_str(), O_RDWR);
  ASSERT_EQ(fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_WRLCK);
  close(other);
  close(mine);
}

// A share holding writes as a file server's cache does: readers see them at once, only a flush
// of their file puts them on its disk, and a power cut keeps or loses each one not flushed.
TEST_F(Share, HeldWritesAreReadBackAndOnlyFlushedOnesSurviveAPowerCut) {
  test::TempSite::put(under("A.DAT"), "0000000000");
  share_->holdWrites();
  const auto read = [](const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    std::string out(64, '\0');
    const ssize_t n = fd < 0 ? -1 : pread(fd, out.data(), out.size(), 0);
    if (fd >= 0) close(fd);
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
  };

  int fd = open(on("A.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "abc", 3, 2), 3);
  ASSERT_EQ(pwrite(fd, "XY", 2, 12), 2);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 14) << "the size counts the held writes";
  close(fd);
  EXPECT_EQ(read(on("A.DAT")), std::string("00abc00000\0\0XY", 14)) << "read over what is held";
  EXPECT_EQ(test::TempSite::get(under("A.DAT")), "0000000000") << "a close puts nothing on disk";

  // A flushed write is on the disk; the one after it is held again.
  fd = open(on("B.DAT").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(pwrite(fd, "flushed", 7, 0), 7);
  ASSERT_EQ(fdatasync(fd), 0);
  ASSERT_EQ(pwrite(fd, "-later", 6, 7), 6);
  close(fd);
  EXPECT_EQ(test::TempSite::get(under("B.DAT")), "flushed");
  EXPECT_EQ(read(on("B.DAT")), "flushed-later");

  // The writes go with the file through a rename and are flushed under its new name; a cut
  // drops those past its new end.
  fd = open(on("T.TMP").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(pwrite(fd, "hello world", 11, 0), 11);
  close(fd);
  ASSERT_EQ(rename(on("T.TMP").c_str(), on("T.DAT").c_str()), 0);
  ASSERT_EQ(truncate(on("T.DAT").c_str(), 5), 0);
  EXPECT_EQ(read(on("T.DAT")), "hello");
  fd = open(on("T.DAT").c_str(), O_RDWR);
  ASSERT_EQ(fdatasync(fd), 0);
  close(fd);
  EXPECT_EQ(test::TempSite::get(under("T.DAT")), "hello");

  ASSERT_TRUE(share_->losePower(7));
  const std::string a = test::TempSite::get(under("A.DAT"));
  EXPECT_TRUE(a == "0000000000" || a == "00abc00000" || a == std::string("0000000000\0\0XY", 14) ||
              a == std::string("00abc00000\0\0XY", 14))
      << "each held write whole or not at all: \"" << a << "\"";
  const std::string b = test::TempSite::get(under("B.DAT"));
  EXPECT_TRUE(b == "flushed" || b == "flushed-later") << b;
  EXPECT_EQ(test::TempSite::get(under("T.DAT")), "hello");
  EXPECT_EQ(read(on("A.DAT")), a) << "nothing held after the cut";

  // Cut after cut, a write not flushed is sometimes kept and sometimes lost.
  int kept = 0, lost = 0;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    test::TempSite::put(under("C.DAT"), "old");
    fd = open(on("C.DAT").c_str(), O_RDWR);
    ASSERT_EQ(pwrite(fd, "new", 3, 0), 3);
    close(fd);
    ASSERT_TRUE(share_->losePower(seed));
    const std::string c = test::TempSite::get(under("C.DAT"));
    ASSERT_TRUE(c == "old" || c == "new") << c;
    (c == "new" ? kept : lost) += 1;
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(lost, 0);
}

}  // namespace
}  // namespace box
