// The share of tests/support/slowshare.h: a FUSE file system passing through to a directory,
// each request answered after a set delay and counted by kind.
//
//   slowshare BACKING MOUNTPOINT COUNTS-FILE DELAY-US
//
// COUNTS-FILE is a ShareBoard, made and sized by the caller; the delay is read from it at
// every request, so a caller may change it while the share is mounted. Once mounted the
// program writes "mounted\n" to descriptor 3, or why it could not mount, and closes it.
// SIGTERM unmounts and ends it.
//
// Every node is held by an O_PATH descriptor of the underlying file; every open is an
// underlying descriptor of its own, and the locks of that open are open-file-description
// locks on it. A lock that has to wait waits on a thread of its own, so the share answers
// other requests meanwhile, and the wait ends with EINTR when the kernel interrupts the
// request (the waiting program got a signal or was killed).
//
// With holdWrites set on the board, the share holds every write in memory, as a file server's
// cache does, until a flush of its file (fsync) puts the file's held writes on the disk; reads
// and sizes see them meanwhile. A power cut (cutsAsked) lets each held write reach the disk or
// not, as its seed chooses, and forgets them all.
#define FUSE_USE_VERSION 312

#include <dirent.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../slowshare.h"

using box::test::Req;
using box::test::ShareBoard;

namespace {

ShareBoard* board = nullptr;

// ---- writes held until their file is flushed ----

struct HeldWrite {
  off_t at = 0;
  std::string bytes;
};
struct HeldFile {
  int fd = -1;  // an open of its own, to put the writes on the disk
  std::vector<HeldWrite> writes;
  off_t end = 0;  // as far as the held writes reach
};
using Inode = std::pair<dev_t, ino_t>;
std::mutex heldMutex;
std::map<Inode, HeldFile> held;

Inode inodeOf(int fd) {
  struct stat st {};
  (void)fstat(fd, &st);
  return {st.st_dev, st.st_ino};
}

// Puts the held writes on the disk, each one or only those `keep` lets through, and forgets
// them. Called with heldMutex held.
template <class Keep>
void putOnDisk(HeldFile& h, Keep keep) {
  for (const HeldWrite& w : h.writes)
    if (keep()) (void)!pwrite(h.fd, w.bytes.data(), w.bytes.size(), w.at);
  if (h.fd >= 0) close(h.fd);
  h = HeldFile{};
}

void flushHeld(int fd) {
  std::lock_guard<std::mutex> lock(heldMutex);
  const auto it = held.find(inodeOf(fd));
  if (it == held.end()) return;
  putOnDisk(it->second, [] { return true; });
  held.erase(it);
}

// A file cut to `size` (0 for an open with O_TRUNC): the held writes past it are gone, as the
// bytes they would have written are; those before it stay held. Its own request, on the disk
// at once as the server's other changes to names and sizes are.
void cutHeld(int fd, off_t size) {
  std::lock_guard<std::mutex> lock(heldMutex);
  const auto it = held.find(inodeOf(fd));
  if (it == held.end()) return;
  HeldFile& h = it->second;
  std::vector<HeldWrite> kept;
  h.end = 0;
  for (HeldWrite& w : h.writes) {
    if (w.at >= size) continue;
    if (w.at + static_cast<off_t>(w.bytes.size()) > size)
      w.bytes.resize(static_cast<std::size_t>(size - w.at));
    h.end = std::max<off_t>(h.end, w.at + static_cast<off_t>(w.bytes.size()));
    kept.push_back(std::move(w));
  }
  h.writes = std::move(kept);
  if (h.writes.empty()) {
    if (h.fd >= 0) close(h.fd);
    held.erase(it);
  }
}

// The size a client is told: as far as the disk's file or its held writes reach.
void withHeld(struct stat& st) {
  std::lock_guard<std::mutex> lock(heldMutex);
  const auto it = held.find({st.st_dev, st.st_ino});
  if (it != held.end() && it->second.end > st.st_size) st.st_size = it->second.end;
}

// A power cut asked for and not made yet is made before the next request is answered.
void cutPowerIfAsked() {
  if (board->cutsDone.load() >= board->cutsAsked.load()) return;
  std::lock_guard<std::mutex> lock(heldMutex);
  const std::uint64_t asked = board->cutsAsked.load();
  if (board->cutsDone.load() >= asked) return;
  std::mt19937_64 rng(board->cutSeed.load());
  for (auto& [inode, h] : held) putOnDisk(h, [&rng] { return (rng() & 1) != 0; });
  held.clear();
  board->cutsDone = asked;
}

// Counts a request and waits the share's delay before it is answered.
void arrive(Req kind) {
  cutPowerIfAsked();
  board->count[static_cast<std::size_t>(kind)].fetch_add(1);
  const std::uint64_t us = board->delayUs.load();
  if (us == 0) return;
  const std::uint64_t now = board->waiting.fetch_add(1) + 1;
  std::uint64_t most = board->mostWaiting.load();
  while (now > most && !board->mostWaiting.compare_exchange_weak(most, now)) {
  }
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  board->waiting.fetch_sub(1);
}

struct Node {
  int fd = -1;  // O_PATH
  dev_t dev = 0;
  ino_t ino = 0;
  std::uint64_t lookups = 0;
};

Node root;
std::mutex nodesMutex;
std::map<std::pair<dev_t, ino_t>, Node*> nodes;

Node* nodeOf(fuse_ino_t ino) { return ino == FUSE_ROOT_ID ? &root : reinterpret_cast<Node*>(ino); }

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The entry of `name` in `parent`, looked up once more; 0 or an errno.
int makeEntry(fuse_ino_t parent, const char* name, fuse_entry_param& e) {
  const int fd = openat(nodeOf(parent)->fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
    const int err = errno;
    close(fd);
    return err;
  }
  Node* n = nullptr;
  {
    std::lock_guard<std::mutex> lock(nodesMutex);
    auto it = nodes.find({st.st_dev, st.st_ino});
    if (it != nodes.end()) {
      n = it->second;
      close(fd);
    } else {
      n = new Node{fd, st.st_dev, st.st_ino, 0};
      nodes[{st.st_dev, st.st_ino}] = n;
    }
    ++n->lookups;
  }
  e = fuse_entry_param{};
  e.ino = reinterpret_cast<fuse_ino_t>(n);
  withHeld(st);
  e.attr = st;
  e.attr_timeout = 0;
  e.entry_timeout = 0;
  return 0;
}

void replyEntry(fuse_req_t req, fuse_ino_t parent, const char* name) {
  fuse_entry_param e;
  if (const int err = makeEntry(parent, name, e); err != 0) {
    fuse_reply_err(req, err);
  } else {
    fuse_reply_entry(req, &e);
  }
}

void forgetOne(fuse_ino_t ino, std::uint64_t n) {
  Node* node = nodeOf(ino);
  if (node == &root) return;
  std::lock_guard<std::mutex> lock(nodesMutex);
  node->lookups -= std::min(n, node->lookups);
  if (node->lookups == 0) {
    nodes.erase({node->dev, node->ino});
    close(node->fd);
    delete node;
  }
}

void replyAttr(fuse_req_t req, fuse_ino_t ino) {
  struct stat st {};
  if (fstatat(nodeOf(ino)->fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  withHeld(st);
  fuse_reply_attr(req, &st, 0);
}

void opInit(void*, fuse_conn_info* conn) {
  conn->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO |
                                       FUSE_CAP_WRITEBACK_CACHE);
  if (conn->capable & FUSE_CAP_POSIX_LOCKS) conn->want |= FUSE_CAP_POSIX_LOCKS;
}

void opLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  arrive(Req::Lookup);
  replyEntry(req, parent, name);
}

void opForget(fuse_req_t req, fuse_ino_t ino, std::uint64_t n) {
  board->count[static_cast<std::size_t>(Req::Forget)].fetch_add(1);
  forgetOne(ino, n);
  fuse_reply_none(req);
}

void opForgetMulti(fuse_req_t req, std::size_t count, fuse_forget_data* list) {
  board->count[static_cast<std::size_t>(Req::Forget)].fetch_add(1);
  for (std::size_t i = 0; i < count; ++i) forgetOne(list[i].ino, list[i].nlookup);
  fuse_reply_none(req);
}

void opGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  arrive(Req::Getattr);
  replyAttr(req, ino);
}

void opSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int set, fuse_file_info* fi) {
  arrive(Req::Setattr);
  const std::string path = procPath(nodeOf(ino)->fd);
  int rc = 0;
  if ((set & FUSE_SET_ATTR_MODE) != 0) rc = chmod(path.c_str(), attr->st_mode);
  if (rc == 0 && (set & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) != 0) {
    const uid_t uid = (set & FUSE_SET_ATTR_UID) != 0 ? attr->st_uid : static_cast<uid_t>(-1);
    const gid_t gid = (set & FUSE_SET_ATTR_GID) != 0 ? attr->st_gid : static_cast<gid_t>(-1);
    rc = fchownat(nodeOf(ino)->fd, "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
  }
  if (rc == 0 && (set & FUSE_SET_ATTR_SIZE) != 0) {
    rc = fi != nullptr ? ftruncate(static_cast<int>(fi->fh), attr->st_size)
                       : truncate(path.c_str(), attr->st_size);
    if (rc == 0) cutHeld(nodeOf(ino)->fd, attr->st_size);
  }
  if (rc == 0 && (set & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME)) != 0) {
    timespec tv[2];
    tv[0].tv_nsec = tv[1].tv_nsec = UTIME_OMIT;
    if ((set & FUSE_SET_ATTR_ATIME_NOW) != 0)
      tv[0].tv_nsec = UTIME_NOW;
    else if ((set & FUSE_SET_ATTR_ATIME) != 0)
      tv[0] = attr->st_atim;
    if ((set & FUSE_SET_ATTR_MTIME_NOW) != 0)
      tv[1].tv_nsec = UTIME_NOW;
    else if ((set & FUSE_SET_ATTR_MTIME) != 0)
      tv[1] = attr->st_mtim;
    rc = utimensat(AT_FDCWD, path.c_str(), tv, 0);
  }
  if (rc != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  replyAttr(req, ino);
}

void opReadlink(fuse_req_t req, fuse_ino_t ino) {
  arrive(Req::Readlink);
  char buf[PATH_MAX + 1];
  const ssize_t n = readlinkat(nodeOf(ino)->fd, "", buf, PATH_MAX);
  if (n < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  buf[n] = '\0';
  fuse_reply_readlink(req, buf);
}

void opMknod(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, dev_t rdev) {
  arrive(Req::Mknod);
  if (mknodat(nodeOf(parent)->fd, name, mode, rdev) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  replyEntry(req, parent, name);
}

void opMkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
  arrive(Req::Mkdir);
  if (mkdirat(nodeOf(parent)->fd, name, mode) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  replyEntry(req, parent, name);
}

void opSymlink(fuse_req_t req, const char* link, fuse_ino_t parent, const char* name) {
  arrive(Req::Symlink);
  if (symlinkat(link, nodeOf(parent)->fd, name) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  replyEntry(req, parent, name);
}

void opLink(fuse_req_t req, fuse_ino_t ino, fuse_ino_t parent, const char* name) {
  arrive(Req::Link);
  const std::string path = procPath(nodeOf(ino)->fd);
  if (linkat(AT_FDCWD, path.c_str(), nodeOf(parent)->fd, name, AT_SYMLINK_FOLLOW) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  replyEntry(req, parent, name);
}

void opUnlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
  arrive(Req::Unlink);
  fuse_reply_err(req, unlinkat(nodeOf(parent)->fd, name, 0) != 0 ? errno : 0);
}

void opRmdir(fuse_req_t req, fuse_ino_t parent, const char* name) {
  arrive(Req::Rmdir);
  fuse_reply_err(req, unlinkat(nodeOf(parent)->fd, name, AT_REMOVEDIR) != 0 ? errno : 0);
}

void opRename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newparent,
              const char* newname, unsigned int flags) {
  arrive(Req::Rename);
  const int rc = flags != 0
                     ? renameat2(nodeOf(parent)->fd, name, nodeOf(newparent)->fd, newname, flags)
                     : renameat(nodeOf(parent)->fd, name, nodeOf(newparent)->fd, newname);
  fuse_reply_err(req, rc != 0 ? errno : 0);
}

void openedFile(fuse_file_info* fi, int fd) {
  fi->fh = static_cast<std::uint64_t>(fd);
  fi->direct_io = 1;  // no page cache: every read and write is a request
  fi->keep_cache = 0;
}

void opOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  arrive(Req::Open);
  const std::string path = procPath(nodeOf(ino)->fd);
  const int fd = open(path.c_str(), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  if ((fi->flags & O_TRUNC) != 0) cutHeld(fd, 0);
  openedFile(fi, fd);
  fuse_reply_open(req, fi);
}

void opCreate(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode,
              fuse_file_info* fi) {
  arrive(Req::Create);
  const int fd =
      openat(nodeOf(parent)->fd, name, (fi->flags & ~O_NOFOLLOW) | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_entry_param e;
  if (const int err = makeEntry(parent, name, e); err != 0) {
    close(fd);
    fuse_reply_err(req, err);
    return;
  }
  if ((fi->flags & O_TRUNC) != 0) cutHeld(fd, 0);  // a file there already
  openedFile(fi, fd);
  fuse_reply_create(req, &e, fi);
}

void opRead(fuse_req_t req, fuse_ino_t, std::size_t size, off_t off, fuse_file_info* fi) {
  arrive(Req::Read);
  const int fd = static_cast<int>(fi->fh);
  std::vector<char> buf(size);
  {
    // The disk read and the held writes laid over it at one moment: a flush between them
    // would leave neither in the answer.
    std::lock_guard<std::mutex> lock(heldMutex);
    ssize_t n = pread(fd, buf.data(), size, off);
    if (n < 0) {
      fuse_reply_err(req, errno);
      return;
    }
    const Inode inode = inodeOf(fd);
    if (const auto it = held.find(inode); it != held.end()) {
      struct stat st {};
      (void)fstat(fd, &st);
      const off_t end = std::max(st.st_size, it->second.end);
      const std::size_t len = off >= end ? 0 : std::min<std::size_t>(size, end - off);
      if (static_cast<std::size_t>(n) < len)
        std::fill(buf.begin() + n, buf.begin() + static_cast<std::ptrdiff_t>(len), '\0');
      n = static_cast<ssize_t>(len);
      for (const HeldWrite& w : it->second.writes) {
        const off_t from = std::max(w.at, off);
        const off_t to = std::min<off_t>(w.at + static_cast<off_t>(w.bytes.size()), off + n);
        if (from < to)
          std::copy_n(w.bytes.data() + (from - w.at), to - from, buf.begin() + (from - off));
      }
    }
    fuse_reply_buf(req, buf.data(), static_cast<std::size_t>(n));
  }
}

void opWrite(fuse_req_t req, fuse_ino_t, const char* buf, std::size_t size, off_t off,
             fuse_file_info* fi) {
  arrive(Req::Write);
  if (board->holdWrites.load() != 0) {
    const int fd = static_cast<int>(fi->fh);
    std::lock_guard<std::mutex> lock(heldMutex);
    HeldFile& h = held[inodeOf(fd)];
    // An open of its own: the client's open carries its locks, and goes with its release.
    if (h.fd < 0) h.fd = open(procPath(fd).c_str(), O_WRONLY | O_CLOEXEC);
    if (h.fd < 0) {
      const int err = errno;
      if (h.writes.empty()) held.erase(inodeOf(fd));
      fuse_reply_err(req, err);
      return;
    }
    h.writes.push_back({off, std::string(buf, size)});
    h.end = std::max<off_t>(h.end, off + static_cast<off_t>(size));
    fuse_reply_write(req, size);
    return;
  }
  const ssize_t n = pwrite(static_cast<int>(fi->fh), buf, size, off);
  if (n < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_reply_write(req, static_cast<std::size_t>(n));
}

void opFlush(fuse_req_t req, fuse_ino_t, fuse_file_info*) {
  arrive(Req::Flush);
  fuse_reply_err(req, 0);
}

void opRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  arrive(Req::Release);
  close(static_cast<int>(fi->fh));  // drops the open's locks
  fuse_reply_err(req, 0);
}

void opFsync(fuse_req_t req, fuse_ino_t, int datasync, fuse_file_info* fi) {
  arrive(Req::Fsync);
  const int fd = static_cast<int>(fi->fh);
  flushHeld(fd);
  fuse_reply_err(req, (datasync != 0 ? fdatasync(fd) : fsync(fd)) != 0 ? errno : 0);
}

struct DirHandle {
  DIR* dir = nullptr;
  off_t offset = 0;
  dirent* pending = nullptr;  // read but not yet sent
};

void opOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  arrive(Req::Opendir);
  const int fd = openat(nodeOf(ino)->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd < 0 ? nullptr : fdopendir(fd);
  if (d == nullptr) {
    const int err = errno;
    if (fd >= 0) close(fd);
    fuse_reply_err(req, err);
    return;
  }
  fi->fh = reinterpret_cast<std::uint64_t>(new DirHandle{d, 0, nullptr});
  fuse_reply_open(req, fi);
}

void opReaddir(fuse_req_t req, fuse_ino_t, std::size_t size, off_t off, fuse_file_info* fi) {
  arrive(Req::Readdir);
  auto* h = reinterpret_cast<DirHandle*>(fi->fh);
  if (off != h->offset) {
    seekdir(h->dir, off);
    h->pending = nullptr;
    h->offset = off;
  }
  std::vector<char> buf(size);
  std::size_t used = 0;
  for (;;) {
    if (h->pending == nullptr) {
      errno = 0;
      h->pending = readdir(h->dir);
      if (h->pending == nullptr) {
        if (errno != 0 && used == 0) {
          fuse_reply_err(req, errno);
          return;
        }
        break;
      }
    }
    struct stat st {};
    st.st_ino = h->pending->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(h->pending->d_type));
    const std::size_t need = fuse_add_direntry(req, buf.data() + used, size - used,
                                               h->pending->d_name, &st, h->pending->d_off);
    if (need > size - used) break;  // sent with the next request
    used += need;
    h->offset = h->pending->d_off;
    h->pending = nullptr;
  }
  fuse_reply_buf(req, buf.data(), used);
}

void opReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  arrive(Req::Releasedir);
  auto* h = reinterpret_cast<DirHandle*>(fi->fh);
  closedir(h->dir);
  delete h;
  fuse_reply_err(req, 0);
}

void opStatfs(fuse_req_t req, fuse_ino_t) {
  arrive(Req::Statfs);
  struct statvfs st {};
  if (fstatvfs(root.fd, &st) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_reply_statfs(req, &st);
}

// ---- locks ----

flock underlyingLock(const flock* lock) {
  flock fl = *lock;
  fl.l_pid = 0;  // open-file-description locks
  return fl;
}

void opGetlk(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, flock* lock) {
  arrive(Req::Getlk);
  flock fl = underlyingLock(lock);
  if (fcntl(static_cast<int>(fi->fh), F_OFD_GETLK, &fl) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  if (fl.l_type != F_UNLCK) fl.l_pid = 0;  // another open file, of no process we could name
  fuse_reply_lock(req, &fl);
}

// A lock that waits: the thread that waits, and whether the kernel gave the request up.
struct LockWait {
  fuse_req_t req = nullptr;
  int fd = -1;
  flock fl{};
  pthread_t thread{};
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool interrupted = false;
};

void wakeSignal(int) {}

// Called by the session while the wait runs, when the kernel interrupts its request: the
// waiting thread is signalled out of its fcntl until it has answered. A signal may reach it
// just before it enters the call, so it is sent again until the wait has finished.
void interruptWait(fuse_req_t, void* data) {
  auto* w = static_cast<LockWait*>(data);
  std::unique_lock<std::mutex> lock(w->mutex);
  w->interrupted = true;
  if (pthread_equal(w->thread, pthread_self())) return;  // interrupted before it began
  while (!w->finished) {
    pthread_kill(w->thread, SIGUSR1);
    w->done.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void waitForLock(LockWait* w) {
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->thread = pthread_self();
  }
  fuse_req_interrupt_func(w->req, interruptWait, w);
  int err = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(w->mutex);
      if (w->interrupted) {
        err = EINTR;
        break;
      }
    }
    if (fcntl(w->fd, F_OFD_SETLKW, &w->fl) == 0) break;
    if (errno != EINTR) {
      err = errno;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->finished = true;
    w->done.notify_all();
  }
  fuse_req_interrupt_func(w->req, nullptr, nullptr);
  fuse_reply_err(w->req, err);
  delete w;
}

void opSetlk(fuse_req_t req, fuse_ino_t, fuse_file_info* fi, flock* lock, int sleep) {
  arrive(sleep != 0 ? Req::Setlkw : Req::Setlk);
  const int fd = static_cast<int>(fi->fh);
  flock fl = underlyingLock(lock);
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) {
    fuse_reply_err(req, 0);
    return;
  }
  const int err = errno;
  if (sleep == 0 || (err != EAGAIN && err != EACCES)) {
    fuse_reply_err(req, err);
    return;
  }
  auto* w = new LockWait;
  w->req = req;
  w->fd = fd;
  w->fl = fl;
  std::thread(waitForLock, w).detach();
}

}  // namespace

int main(int argc, char** argv) {
  FILE* ready = fdopen(3, "w");
  const auto fail = [&](const std::string& why) {
    if (ready != nullptr) {
      std::fprintf(ready, "%s\n", why.c_str());
      std::fclose(ready);
    }
    std::fprintf(stderr, "slowshare: %s\n", why.c_str());
    return 1;
  };
  if (argc != 5) return fail("usage: slowshare BACKING MOUNTPOINT COUNTS-FILE DELAY-US");
  umask(0);  // the kernel has applied the caller's umask already

  const int bfd = open(argv[3], O_RDWR | O_CLOEXEC);
  void* map = bfd < 0
                  ? MAP_FAILED
                  : mmap(nullptr, sizeof(ShareBoard), PROT_READ | PROT_WRITE, MAP_SHARED, bfd, 0);
  if (map == MAP_FAILED) return fail(std::string("counts file: ") + std::strerror(errno));
  close(bfd);
  board = static_cast<ShareBoard*>(map);
  board->magic = ShareBoard::kMagic;
  board->delayUs = std::strtoull(argv[4], nullptr, 10);

  root.fd = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root.fd < 0) return fail(std::string(argv[1]) + ": " + std::strerror(errno));

  struct sigaction sa {};
  sa.sa_handler = wakeSignal;  // no SA_RESTART: a lock wait returns EINTR
  sigaction(SIGUSR1, &sa, nullptr);

  fuse_lowlevel_ops ops{};
  ops.init = opInit;
  ops.lookup = opLookup;
  ops.forget = opForget;
  ops.forget_multi = opForgetMulti;
  ops.getattr = opGetattr;
  ops.setattr = opSetattr;
  ops.readlink = opReadlink;
  ops.mknod = opMknod;
  ops.mkdir = opMkdir;
  ops.symlink = opSymlink;
  ops.link = opLink;
  ops.unlink = opUnlink;
  ops.rmdir = opRmdir;
  ops.rename = opRename;
  ops.open = opOpen;
  ops.create = opCreate;
  ops.read = opRead;
  ops.write = opWrite;
  ops.flush = opFlush;
  ops.release = opRelease;
  ops.fsync = opFsync;
  ops.opendir = opOpendir;
  ops.readdir = opReaddir;
  ops.releasedir = opReleasedir;
  ops.statfs = opStatfs;
  ops.getlk = opGetlk;
  ops.setlk = opSetlk;

  char name[] = "slowshare";
  char o[] = "-o";
  char opts[] = "fsname=slowshare,subtype=slowshare";
  char* fargv[] = {name, o, opts};
  fuse_args args = FUSE_ARGS_INIT(3, fargv);
  fuse_session* se = fuse_session_new(&args, &ops, sizeof ops, nullptr);
  if (se == nullptr) return fail("fuse_session_new failed");
  if (fuse_set_signal_handlers(se) != 0) return fail("signal handlers");
  if (fuse_session_mount(se, argv[2]) != 0) return fail(std::string("cannot mount ") + argv[2]);
  std::fputs("mounted\n", ready);
  std::fclose(ready);
  ready = nullptr;

  fuse_loop_config* cfg = fuse_loop_cfg_create();
  fuse_loop_cfg_set_max_threads(cfg, 64);
  fuse_loop_cfg_set_idle_threads(cfg, 16);
  const int rc = fuse_session_loop_mt(se, cfg);
  fuse_loop_cfg_destroy(cfg);
  fuse_session_unmount(se);
  fuse_remove_signal_handlers(se);
  fuse_session_destroy(se);
  return rc == 0 ? 0 : 1;
}
