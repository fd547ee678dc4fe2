#include "platform/together.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/dosname.h"
#include "platform/syscalls.h"

namespace box {
namespace {

std::atomic<Overlap> gHow{Overlap::OnShares};

// File system types whose every call may be a round trip: network shares, and FUSE file
// systems other than a local disk's (sshfs, the test share).
bool remoteType(std::string_view type) {
  static constexpr std::string_view kRemote[] = {"nfs",  "nfs4", "cifs", "smb3", "smbfs",
                                                 "ceph", "9p",   "afs",  "coda", "fuse"};
  for (std::string_view r : kRemote)
    if (type == r) return true;
  return type.starts_with("fuse.");
}

// A mount point of /proc/self/mountinfo with its octal escapes (\040 for a blank) undone.
std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Whether the data folder (data of the current directory) lies on a share, by the mount
// that holds it: asked of the kernel's mount table, never of the file server. Once per
// process.
bool dataOnShare() {
  static const bool remote = [] {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    // DOS names find data without regard to case: so is the mount point of a data folder
    // mounted on its own matched.
    const std::string data = upperAscii(std::string(cwd) + "/data");
    std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (table == nullptr) return false;
    std::size_t longest = 0;
    bool found = false;
    char* line = nullptr;
    std::size_t cap = 0;
    while (::getline(&line, &cap, table) > 0) {
      // id parent major:minor root mount-point options... - type source options
      std::string_view l(line);
      std::size_t at = 0;
      std::string_view fields[5];
      for (std::string_view& f : fields) {
        const std::size_t end = l.find(' ', at);
        if (end == std::string_view::npos) break;
        f = l.substr(at, end - at);
        at = end + 1;
      }
      const std::size_t dash = l.find(" - ", at);
      if (dash == std::string_view::npos) continue;
      std::string_view type = l.substr(dash + 3);
      type = type.substr(0, type.find(' '));
      const std::string point = upperAscii(unescaped(fields[4]));
      if (point.empty()) continue;
      const bool holds =
          point == "/" || data == point || (data.starts_with(point) && data[point.size()] == '/');
      if (holds && point.size() >= longest) {
        longest = point.size();
        found = remoteType(type);
      }
    }
    std::free(line);
    std::fclose(table);
    return found;
  }();
  return remote;
}

// Helper threads that take the jobs of a group after the first, which the caller runs
// itself; the caller also runs any job no helper has taken yet, so a group never waits for a
// helper to wake. Helpers sleep on a condition variable between groups.
class Helpers {
 public:
  void run(std::initializer_list<Job> jobs) {
    const int n = static_cast<int>(jobs.size());
    {
      std::lock_guard<std::mutex> hold(m_);
      spawn(n - 1);
      jobs_ = jobs.begin();
      count_ = n;
      next_ = 1;
      finished_ = 1;
    }
    work_.notify_all();
    jobs.begin()[0]();
    for (;;) {
      int i;
      {
        std::lock_guard<std::mutex> hold(m_);
        if (next_ >= count_) break;
        i = next_++;
      }
      jobs_[i]();
      std::lock_guard<std::mutex> hold(m_);
      ++finished_;
    }
    std::unique_lock<std::mutex> hold(m_);
    done_.wait(hold, [&] { return finished_ == count_; });
    count_ = 0;
    jobs_ = nullptr;
  }

  // Around a fork: no helper holds the lock while the child's copy is made.
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  // Helpers with every signal blocked, so that signals still reach the program's own thread.
  void spawn(int wanted) {
    if (spawned_ >= wanted) return;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    // A helper that cannot be started leaves its jobs to the caller, who runs any job left.
    try {
      while (spawned_ < wanted) {
        std::thread(&Helpers::help, this).detach();
        ++spawned_;
      }
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  void help() {
    std::unique_lock<std::mutex> hold(m_);
    for (;;) {
      work_.wait(hold, [&] { return next_ < count_; });
      const int i = next_++;
      hold.unlock();
      jobs_[i]();
      hold.lock();
      if (++finished_ == count_) done_.notify_one();
    }
  }

  std::mutex m_;
  std::condition_variable work_;
  std::condition_variable done_;
  const Job* jobs_ = nullptr;
  int count_ = 0;
  int next_ = 0;
  int finished_ = 0;
  int spawned_ = 0;
};

// A forked child has none of the parent's helper threads: it starts its own when it needs
// them (the parent's are left as they are, never destroyed).
Helpers* gHelpers = nullptr;
Helpers* gLeftInParent = nullptr;  // still reachable: not a leak to the checkers

void beforeFork() {
  if (gHelpers != nullptr) gHelpers->lock();
}
void afterForkInParent() {
  if (gHelpers != nullptr) gHelpers->unlock();
}
void afterForkInChild() {
  if (gHelpers != nullptr) gLeftInParent = gHelpers;
  gHelpers = nullptr;
}

Helpers& helpers() {
  static const bool registered =
      ::pthread_atfork(beforeFork, afterForkInParent, afterForkInChild) == 0;
  (void)registered;
  if (gHelpers == nullptr) gHelpers = new Helpers;  // NOLINT: lives as long as its threads
  return *gHelpers;
}

}  // namespace

void setOverlap(Overlap how) { gHow = how; }

bool overlapping() {
  if (FaultInjector::active()) return false;
  switch (gHow.load()) {
    case Overlap::Always: return true;
    case Overlap::Never: return false;
    case Overlap::OnShares: break;
  }
  return dataOnShare();
}

void together(std::initializer_list<Job> jobs) {
  assert(jobs.size() <= static_cast<std::size_t>(kMaxTogether));
  if (jobs.size() <= 1 || !overlapping()) {
    for (const Job& job : jobs) job();
    return;
  }
  helpers().run(jobs);
}

}  // namespace box
