/*
 * Runs a FUSE share over a backing directory in a separate process, and steers and measures it
 * through a block of shared memory. The constructor enters a private mount namespace, maps a
 * counts file as a ShareBoard, starts the share program with that file's path and waits for its
 * word that it mounted. After that, orders are written to the board and counters read from it. If
 * a step fails, whyNot_ holds the reason and board_ stays null; the control methods then do
 * nothing and the counts read zero.
 */
#include "slowshare.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

namespace box::test {

std::uint64_t RequestCounts::total() const {
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < kReqKinds; ++k)
    if (k != static_cast<std::size_t>(Req::Forget)) sum += n[k];
  return sum;
}

std::string RequestCounts::byKind() const {
  std::string out;
  for (std::size_t k = 0; k < kReqKinds; ++k) {
    if (n[k] == 0) continue;
    if (!out.empty()) out += ", ";
    // One index picks both count and name, so kReqNames must keep the order of Req.
    out += std::string(kReqNames[k]) + " " + std::to_string(n[k]);
  }
  return out.empty() ? "none" : out;
}

RequestCounts RequestCounts::operator-(const RequestCounts& earlier) const {
  RequestCounts d;
  // The older snapshot belongs on the right: 12 requests now less 9 then leaves 3.
  for (std::size_t k = 0; k < kReqKinds; ++k) d.n[k] = n[k] - earlier.n[k];
  return d;
}

RequestCounts& RequestCounts::operator+=(const RequestCounts& other) {
  for (std::size_t k = 0; k < kReqKinds; ++k) n[k] += other.n[k];
  return *this;
}

namespace {

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeText(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // The stream buffers the text, so a refusal by the kernel shows only at the flush. The short id
  // maps also go out in one write, as /proc demands.
  return static_cast<bool>(out.flush());
}

}  // namespace

// Moves the process into its own mount namespace once and remembers the outcome: an empty string
// is success, and a failure is returned again without a new try. Call it before starting threads,
// because unshare refuses a user namespace to a process with several threads, and threads already
// running keep the old mounts.
std::string enterPrivateMounts() {
  static bool entered = false;
  static std::string why;
  if (entered || !why.empty()) return why;
  if (::unshare(CLONE_NEWNS) != 0) {
    // Without the right to mount, a user namespace of our own may still give it.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // errno is still that of the first unshare, since getuid and getgid cannot fail. The ids are
    // read beforehand because a new user namespace shows the overflow ids until its maps are
    // written.
    if (errno != EPERM || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      why = errnoText("no private mount namespace (unshare)");
      return why;
    }
    (void)writeText("/proc/self/setgroups", "deny");
    // An unprivileged process may write gid_map only once setgroups is denied, hence the order.
    // For uid 1000 the map is "0 1000 1": that one user appears as root inside.
    if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
      why = "no private mount namespace: the user namespace's id maps could not be written";
      return why;
    }
  }
  // Nothing mounted here reaches the machine's own mounts.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why = errnoText("mounts could not be made private");
    return why;
  }
  entered = true;
  return why;
}

SlowShare::SlowShare(const std::string& daemon, const std::filesystem::path& backing,
                     std::chrono::microseconds delay)
    : backing_(std::filesystem::absolute(backing)) {
  if (::access(daemon.c_str(), X_OK) != 0) {
    whyNot_ = "no share program " + daemon + " (built without libfuse3)";
    return;
  }
  // Opened only to learn whether it can be.
  const int probe = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (probe < 0) {
    whyNot_ = errnoText("/dev/fuse cannot be opened");
    return;
  }
  ::close(probe);
  // Must come before the fork, so that the share program inherits the namespace and its mount is
  // visible to this process.
  if (std::string why = enterPrivateMounts(); !why.empty()) {
    whyNot_ = why;
    return;
  }

  // mkdtemp writes the final name into this array, so it cannot be a string constant.
  char tmpl[] = "/tmp/box-share-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    whyNot_ = errnoText("mkdtemp");
    return;
  }
  mountPoint_ = std::filesystem::path(tmpl) / "share";
  boardFile_ = std::filesystem::path(tmpl) / "counts";
  std::error_code ec;
  std::filesystem::create_directory(mountPoint_, ec);

  const int bfd = ::open(boardFile_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The new length is filled with zeros, so the counters start at 0; touching a mapping of an
  // empty file would end in SIGBUS.
  if (bfd < 0 || ::ftruncate(bfd, sizeof(ShareBoard)) != 0) {
    whyNot_ = errnoText("counts file");
    if (bfd >= 0) ::close(bfd);
    return;
  }
  // MAP_SHARED carries changes between the processes, and the mapping outlasts the descriptor.
  void* map = ::mmap(nullptr, sizeof(ShareBoard), PROT_READ | PROT_WRITE, MAP_SHARED, bfd, 0);
  ::close(bfd);
  if (map == MAP_FAILED) {
    whyNot_ = errnoText("mmap");
    return;
  }
  auto* board = static_cast<ShareBoard*>(map);

  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    whyNot_ = errnoText("pipe");
    ::munmap(map, sizeof(ShareBoard));
    return;
  }
  // Built before the fork, so the child has no memory to allocate before it runs the program.
  const std::string delayText = std::to_string(delay.count());
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(ready[1], 3);  // the share says on fd 3 whether it mounted
    ::execl(daemon.c_str(), daemon.c_str(), backing_.c_str(), mountPoint_.c_str(),
            boardFile_.c_str(), delayText.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string said;
  pollfd p{ready[0], POLLIN, 0};
  // Reads until end of file, which can come only because the parent has closed its own writing
  // end. The 10 seconds apply to each wait. A failed fork or exec ends here with nothing said.
  while (::poll(&p, 1, 10000) > 0) {
    char buf[256];
    const ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  if (said != "mounted\n") {
    whyNot_ = said.empty() ? "the share did not start" : said;
    while (!whyNot_.empty() && whyNot_.back() == '\n') whyNot_.pop_back();
    // After a failed fork pid_ is -1, and kill would take that as every process it may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    ::munmap(map, sizeof(ShareBoard));
    return;
  }
  // Set last, so a board that is not null means the share has mounted.
  board_ = board;
}

SlowShare::~SlowShare() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // The share unmounts and ends at once; one that hangs is ended hard.
    for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives 0 only while the child still runs, after some 5 seconds (500 times 10 ms). If the loop
    // has already reaped it, this call returns -1 and the kill is skipped.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  if (board_ != nullptr) ::munmap(board_, sizeof(ShareBoard));
  // Follows the unmount, as remove_all would otherwise walk into the share itself. The parent
  // directory holds both the mount point and the counts file.
  if (!mountPoint_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(mountPoint_.parent_path(), ec);
  }
}

void SlowShare::setDelay(std::chrono::microseconds delay) {
  if (board_ != nullptr) board_->delayUs = static_cast<std::uint64_t>(delay.count());
}

void SlowShare::holdWrites() {
  if (board_ != nullptr) board_->holdWrites = 1;
}

bool SlowShare::losePower(std::uint64_t seed) {
  if (board_ == nullptr) return false;
  // The seed is in place before the raised number announces the cut.
  board_->cutSeed = seed;
  const std::uint64_t asked = ++board_->cutsAsked;
  // The cut is made at the next request: a look at the share's root asks one.
  struct stat st {};
  // Waits about a second for the cut with this number: if cutsAsked goes from 2 to 3, cutsDone
  // must reach 3.
  for (int i = 0; i < 500 && board_->cutsDone.load() < asked; ++i) {
    (void)::stat(mountPoint_.c_str(), &st);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return board_->cutsDone.load() >= asked;
}

std::uint64_t SlowShare::mostAtOnce() const {
  return board_ == nullptr ? 0 : board_->mostWaiting.load();
}

void SlowShare::resetMostAtOnce() {
  if (board_ != nullptr) board_->mostWaiting = 0;
}

RequestCounts SlowShare::counts() const {
  RequestCounts c;
  if (board_ == nullptr) return c;
  // Counters are loaded one by one while the share runs on, so the snapshot is exact only when it
  // is quiet.
  for (std::size_t k = 0; k < kReqKinds; ++k) c.n[k] = board_->count[k].load();
  return c;
}

bool SlowShare::waitQuiet(int quietMs, int timeoutMs) const {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  RequestCounts last = counts();
  auto since = Clock::now();
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const RequestCounts now = counts();
    // Any kind counts as activity, even Forget, and restarts the quiet time. With quietMs 50 the
    // answer is true at the first look at least 50 ms after the last change seen, so timeoutMs has
    // to be the larger of the two.
    if (now.n != last.n) {
      last = now;
      since = Clock::now();
    } else if (Clock::now() - since >= std::chrono::milliseconds(quietMs)) {
      return true;
    }
  }
  return false;
}

}  // namespace box::test
