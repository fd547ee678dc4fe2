/*
 * Passes system calls on to the kernel, and lets a FaultInjector count them and fail chosen ones
 * first. The injector's constructor puts it in gInjector, where injected() finds it and asks
 * onCall; a nonzero answer becomes errno and the wrapper returns its failure value. Opens that may
 * write are also checked by file name in onWritingOpen. Neither the pointer nor the counters are
 * locked; together() runs its jobs one after another while an injector exists.
 */
#include "platform/syscalls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>

namespace box {
namespace {

FaultInjector* gInjector = nullptr;

// Counts the call and, when the injector says so, fails it with its errno.
bool injected(Sys kind) {
  if (gInjector == nullptr) return false;
  const int err = gInjector->onCall(kind);
  if (err == 0) return false;
  errno = err;
  return true;
}

}  // namespace

namespace sys {

int open(const char* path, int flags, mode_t mode) {
  if (injected(Sys::Open)) return -1;
  // Anything but O_RDONLY may write. The open is already counted here, and one failed by an Open
  // rule never reaches the name check, so it does not raise refusedWrites_.
  if (gInjector != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
    if (const int err = gInjector->onWritingOpen(path); err != 0) {
      errno = err;
      return -1;
    }
  }
  return ::open(path, flags, mode);
}
int openBeneath(const char* path, int flags, mode_t mode) {
  if (injected(Sys::Open)) return -1;
  if (gInjector != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
    if (const int err = gInjector->onWritingOpen(path); err != 0) {
      errno = err;
      return -1;
    }
  }
#ifdef SYS_openat2
  struct open_how how {};
  // Through unsigned first, so that a set top bit is not spread over the upper half of the 64-bit
  // field; openat2 rejects flags it does not know.
  how.flags = static_cast<__u64>(static_cast<unsigned>(flags));
  // Unlike open, openat2 fails with EINVAL when a mode comes with flags that create nothing.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
#else
  (void)path;
  (void)flags;
  (void)mode;
  errno = ENOSYS;
  return -1;
#endif
}
int close(int fd) {
  if (injected(Sys::Close)) {
    ::close(fd);  // the descriptor is gone either way, as after a real failed close
    return -1;
  }
  return ::close(fd);
}
ssize_t read(int fd, void* buf, std::size_t n) {
  if (injected(Sys::Read)) return -1;
  return ::read(fd, buf, n);
}
ssize_t pread(int fd, void* buf, std::size_t n, off_t off) {
  if (injected(Sys::Pread)) return -1;
  return ::pread(fd, buf, n, off);
}
ssize_t write(int fd, const void* buf, std::size_t n) {
  if (injected(Sys::Write)) return -1;
  return ::write(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t off) {
  if (injected(Sys::Pwrite)) return -1;
  return ::pwrite(fd, buf, n, off);
}
int fstat(int fd, struct stat* st) {
  if (injected(Sys::Fstat)) return -1;
  struct statx x {};
  // The empty path with AT_EMPTY_PATH makes statx describe fd itself. Only ENOSYS falls back to
  // plain fstat; other errors go to the caller.
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &x) != 0) {
    if (errno != ENOSYS) return -1;
    return ::fstat(fd, st);
  }
  *st = {};
  // statx gives device numbers in two parts; makedev joins them into the form that stat fills in.
  st->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st->st_ino = x.stx_ino;
  st->st_mode = x.stx_mode;
  st->st_nlink = x.stx_nlink;
  st->st_uid = x.stx_uid;
  st->st_gid = x.stx_gid;
  st->st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
  st->st_size = static_cast<off_t>(x.stx_size);
  st->st_blksize = static_cast<blksize_t>(x.stx_blksize);
  st->st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
  st->st_atim = {static_cast<time_t>(x.stx_atime.tv_sec), x.stx_atime.tv_nsec};
  st->st_mtim = {static_cast<time_t>(x.stx_mtime.tv_sec), x.stx_mtime.tv_nsec};
  st->st_ctim = {static_cast<time_t>(x.stx_ctime.tv_sec), x.stx_ctime.tv_nsec};
  return 0;
}
int stat(const char* path, struct stat* st) {
  if (injected(Sys::Stat)) return -1;
  return ::stat(path, st);
}
int fcntlLock(int fd, int cmd, struct flock* lock) {
  if (injected(Sys::Fcntl)) return -1;
  return ::fcntl(fd, cmd, lock);
}
int fdatasync(int fd) {
  if (injected(Sys::Fdatasync)) return -1;
  return ::fdatasync(fd);
}
int unlink(const char* path) {
  if (injected(Sys::Unlink)) return -1;
  return ::unlink(path);
}
DIR* opendir(const char* path) {
  if (injected(Sys::Opendir)) return nullptr;
  return ::opendir(path);
}
struct dirent* readdir(DIR* dir) {
  // At the end of the folder the real call leaves errno alone, so a caller sets errno to 0
  // beforehand to tell the end from a failure.
  if (injected(Sys::Readdir)) return nullptr;
  return ::readdir(dir);
}
// Neither counted nor failed: Sys has no entry for it.
int closedir(DIR* dir) { return ::closedir(dir); }
int poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
  if (injected(Sys::Poll)) return -1;
  return ::poll(fds, n, timeoutMs);
}
int ioctl(int fd, unsigned long request, void* arg) {
  if (injected(Sys::Ioctl)) return -1;
  return ::ioctl(fd, request, arg);
}
int tcgetattr(int fd, struct termios* t) {
  if (injected(Sys::Tcgetattr)) return -1;
  return ::tcgetattr(fd, t);
}
int tcsetattr(int fd, int when, const struct termios* t) {
  if (injected(Sys::Tcsetattr)) return -1;
  return ::tcsetattr(fd, when, t);
}
int ftruncate(int fd, off_t length) {
  if (injected(Sys::Ftruncate)) return -1;
  return ::ftruncate(fd, length);
}
int rename(const char* from, const char* to) {
  if (injected(Sys::Rename)) return -1;
  return ::rename(from, to);
}
int access(const char* path, int mode) {
  if (injected(Sys::Access)) return -1;
  return ::access(path, mode);
}

}  // namespace sys

FaultInjector::FaultInjector() {
  // A second injector would take over the pointer, and whichever was destroyed first would switch
  // off both.
  assert(gInjector == nullptr);
  gInjector = this;
}

FaultInjector::~FaultInjector() { gInjector = nullptr; }

bool FaultInjector::active() { return gInjector != nullptr; }

void FaultInjector::failOnce(Sys kind, int nth, int err) {
  // Replaces an earlier rule of the same kind and starts seen at 0, so earlier calls do not count
  // towards nth.
  rules_[static_cast<std::size_t>(kind)] = Rule{nth, 0, err, false};
}

void FaultInjector::failFrom(Sys kind, int nth, int err) {
  rules_[static_cast<std::size_t>(kind)] = Rule{nth, 0, err, true};
}

namespace {
std::string upperName(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}
}  // namespace

void FaultInjector::refuseWrites(std::string_view fileName, int err) {
  // Refusals add up, unlike rules; for a name given twice the first entry wins until clear().
  refusals_.push_back(Refusal{upperName(fileName), err});
}

void FaultInjector::clear() {
  rules_ = {};
  refusals_.clear();
}

int FaultInjector::onWritingOpen(const char* path) {
  std::string_view p(path);
  const auto slash = p.find_last_of('/');
  // Only the last part of the path counts: "data/Stock.dat" is compared as STOCK.DAT.
  const std::string name = upperName(slash == std::string_view::npos ? p : p.substr(slash + 1));
  for (const Refusal& r : refusals_) {
    if (r.name == name) {
      ++refusedWrites_;
      return r.err;
    }
  }
  return 0;
}

long FaultInjector::totalCalls() const {
  long n = 0;
  for (long c : calls_) n += c;
  return n;
}

// Leaves the progress of the rules (seen) and refusedWrites_ as they are.
void FaultInjector::resetCounts() { calls_ = {}; }

// With failOnce and nth 2, the first call makes seen 1 and passes, the second makes it 2 and
// fails, and the third finds no rule. With failFrom the rule stays, so the third fails too.
int FaultInjector::onCall(Sys kind) {
  const auto k = static_cast<std::size_t>(kind);
  ++calls_[k];
  Rule& r = rules_[k];
  if (r.at == 0) return 0;
  ++r.seen;
  if (r.seen < r.at) return 0;
  // Copied out first, because r refers to the stored rule that the next line may wipe.
  const int err = r.err;
  if (!r.sticky) r = Rule{};
  return err;
}

}  // namespace box
