// Every system call of the file and device layer goes through these wrappers, so a test can
// make any one of them fail with a chosen errno (a full disk, a lost network drive, a printer
// that went away) without a broken machine.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct flock;

namespace box {

enum class Sys : int {
  Open,
  Close,
  Read,
  Pread,
  Write,
  Pwrite,
  Fstat,
  Stat,
  Fcntl,
  Fdatasync,
  Unlink,
  Opendir,
  Readdir,
  Poll,
  Ioctl,
  Tcgetattr,
  Tcsetattr,
  Ftruncate,
  Rename,
  Access,
  Count_
};
inline constexpr std::size_t kSysCount = static_cast<std::size_t>(Sys::Count_);
// The calls by name, in the order above, for the benchmarks' counts.
inline constexpr std::array<std::string_view, kSysCount> kSysNames = {
    "open",  "close",     "read",      "pread",     "write",   "pwrite",  "fstat",
    "stat",  "fcntl",     "fdatasync", "unlink",    "opendir", "readdir", "poll",
    "ioctl", "tcgetattr", "tcsetattr", "ftruncate", "rename",  "access"};

namespace sys {
// Thin wrappers: same contract as the call they are named after (-1 and errno on failure).
// None of them retries on EINTR; the callers decide.
int open(const char* path, int flags, mode_t mode = 0);
// open, with the path resolved only beneath the current directory (openat2 RESOLVE_BENEATH):
// a name or link leading out of it fails with EXDEV. ENOSYS where the kernel lacks openat2.
// Counted and failed as an open.
int openBeneath(const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buf, std::size_t n);
ssize_t pread(int fd, void* buf, std::size_t n, off_t off);
ssize_t write(int fd, const void* buf, std::size_t n);
ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t off);
// The file's attributes as the file server has them now, never a cached answer (statx with
// AT_STATX_FORCE_SYNC): one request to a network share. Also for a folder held by O_PATH.
int fstat(int fd, struct stat* st);
int stat(const char* path, struct stat* st);
int fcntlLock(int fd, int cmd, struct flock* lock);  // F_OFD_SETLK, F_OFD_SETLKW, F_OFD_GETLK
int fdatasync(int fd);
int unlink(const char* path);
DIR* opendir(const char* path);    // nullptr and errno on failure
struct dirent* readdir(DIR* dir);  // nullptr at the end, or with errno set on failure
int closedir(DIR* dir);
int poll(struct pollfd* fds, nfds_t n, int timeoutMs);
int ioctl(int fd, unsigned long request, void* arg);
int tcgetattr(int fd, struct termios* t);
int tcsetattr(int fd, int when, const struct termios* t);
int ftruncate(int fd, off_t length);
int rename(const char* from, const char* to);
int access(const char* path, int mode);
}  // namespace sys

// Test double: while one exists, it counts every wrapped call and fails the ones it was told
// to. Only one may exist at a time; it is inherited by a forked child like any other memory.
class FaultInjector {
 public:
  FaultInjector();
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;
  // Whether one exists now.
  static bool active();

  // The nth call of `kind` from now on (1 = the next one) fails with `err`, once.
  void failOnce(Sys kind, int nth, int err);
  // The nth call of `kind` from now on and every later one fail with `err`.
  void failFrom(Sys kind, int nth, int err);
  // Every open for writing of a file of this name (the last part of the path, any case)
  // fails with `err`, as for a read-only file; opens for reading go through.
  void refuseWrites(std::string_view fileName, int err);
  // Stop failing anything (counts are kept).
  void clear();
  // The opens refused by refuseWrites so far.
  long refusedWrites() const { return refusedWrites_; }

  long calls(Sys kind) const { return calls_[static_cast<std::size_t>(kind)]; }
  long totalCalls() const;
  void resetCounts();

  // Called by the wrappers: counts the call and tells the errno to fail with, or 0.
  int onCall(Sys kind);
  // Called by the open wrapper for an open that may write: the errno to fail with, or 0.
  int onWritingOpen(const char* path);

 private:
  struct Rule {
    long at = 0;  // call number (counted since the rule was set) that fails; 0 = no rule
    long seen = 0;
    int err = 0;
    bool sticky = false;
  };
  std::array<long, kSysCount> calls_{};
  std::array<Rule, kSysCount> rules_{};
  struct Refusal {
    std::string name;  // upper case
    int err = 0;
  };
  std::vector<Refusal> refusals_;
  long refusedWrites_ = 0;
};

}  // namespace box
