#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

#include "platform/dosname.h"
#include "platform/keptfiles.h"
#include "platform/replacing.h"
#include "platform/syscalls.h"

namespace box {

// The errno -> code table. The README's "Devices and error codes" section shows it too.
ErrorCode codeFromErrno(int err, IoContext ctx) {
  const bool device = ctx == IoContext::DeviceOpen || ctx == IoContext::DeviceWrite;
  switch (err) {
    case 0: return ErrorCode::Ok;
    case ENOENT: return device ? ErrorCode::DeviceUnavailable : ErrorCode::FileNotFound;
    case ENXIO:
    case ENODEV:
      return ctx == IoContext::DeviceWrite ? ErrorCode::DeviceFault : ErrorCode::DeviceUnavailable;
    case ENOTDIR: return ErrorCode::PathNotFound;
    case EAGAIN:  // a refused non-blocking lock (EWOULDBLOCK is the same number)
      if (ctx == IoContext::DeviceWrite) return ErrorCode::DeviceTimeout;
      if (ctx == IoContext::DeviceOpen) return ErrorCode::DeviceUnavailable;
      return ErrorCode::PermissionDenied;
    case EACCES:
    case EPERM:
      // A refused lock is another station's hold; a refused open or write is a permission or
      // read-only file that no wait will clear.
      if (ctx == IoContext::Open || ctx == IoContext::Write || ctx == IoContext::Remove)
        return ErrorCode::AccessDenied;
      [[fallthrough]];
    case EBUSY:  // a network share's sharing violation: another station has the file open
    case ETXTBSY:
    case EDEADLK:
      if (ctx == IoContext::DeviceWrite) return ErrorCode::DeviceFault;
      if (ctx == IoContext::DeviceOpen) return ErrorCode::DeviceUnavailable;
      return ErrorCode::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return device ? ErrorCode::OutOfPaper : ErrorCode::DiskFull;
    case EIO:
    case EPIPE: return device ? ErrorCode::DeviceFault : ErrorCode::DeviceIo;
    case ETIMEDOUT: return device ? ErrorCode::DeviceTimeout : ErrorCode::DeviceIo;
    case EBADF: return ErrorCode::BadFile;
    case EINVAL: return ErrorCode::InvalidArgument;
    case ENAMETOOLONG:
    case ELOOP: return ErrorCode::BadFileName;
    case EMFILE:
    case ENFILE: return ErrorCode::TooManyFiles;
    case ENOMEM: return ErrorCode::OutOfMemory;
    // A drive that cannot lock (ENOLCK, EOPNOTSUPP) is a network drive without file sharing:
    // DOS reports that as a path/file access error, and so do an open of a
    // directory and a file handle the server forgot.
    case EROFS:
      if (!device) return ErrorCode::AccessDenied;
      return ErrorCode::DeviceUnavailable;
    // A name that leads out of the site by a link: never followed, so never written.
    case EXDEV: return device ? ErrorCode::DeviceUnavailable : ErrorCode::AccessDenied;
    case ENOLCK:
    case EOPNOTSUPP:
    case EISDIR:
    case ESTALE: return device ? ErrorCode::DeviceUnavailable : ErrorCode::PathAccess;
    default: return device ? ErrorCode::DeviceFault : ErrorCode::DeviceIo;
  }
}

namespace {

int retryOpen(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = sys::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string folderOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

bool within(const std::string& path, const std::string& dir) {
  if (path.empty() || dir.empty()) return false;
  if (dir == "/") return true;
  return path == dir || (path.starts_with(dir) && path[dir.size()] == '/');
}

// Where a link was met on the last component: it stays in the site when its target lies in
// the current directory or beside the link, in its own folder or below.
bool linkStaysInSite(const std::string& path) {
  const std::string target = realPath(path);
  return within(target, realPath(".")) || within(target, realPath(folderOf(path)));
}

// The open of every file of the site. A relative name is resolved beneath the current
// directory, the site, in the one call the open is anyway: a link leading out of it, absolute
// or climbing out with "..", fails (EXDEV) and is never followed. Where the kernel has no
// openat2, the last component is opened without following a link, and its target is looked at
// only when it is one.
int openBeneath(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = sys::openBeneath(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int openInSite(const std::string& path, int flags, mode_t mode) {
  // Whether this kernel resolves beneath a folder: not known until the first open tells, as a
  // system call filter may refuse openat2 with EPERM, which a real open gives too.
  enum class Beneath { Unknown, Works, Absent };
  static Beneath beneath = Beneath::Unknown;
  if (beneath != Beneath::Absent && !path.starts_with('/')) {
    const int fd = openBeneath(path.c_str(), flags, mode);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
      beneath = Beneath::Works;
      return fd;
    }
    if (beneath == Beneath::Works) return fd;
    const int err = errno;
    const int probe = openBeneath(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (probe >= 0) {
      sys::close(probe);
      beneath = Beneath::Works;
      errno = err;
      return -1;
    }
    beneath = Beneath::Absent;
  }
  const int fd = retryOpen(path.c_str(), flags | O_NOFOLLOW, mode);
  if (fd >= 0 || errno != ELOOP) return fd;
  if (!linkStaysInSite(path)) {
    errno = EXDEV;
    return -1;
  }
  return retryOpen(path.c_str(), flags, mode);
}

// An open that may create the file: tried first without creating it (the one call of every
// open of a file that is there), and created only when it is missing, so that this station
// knows the file is its own new one.
int openOrCreate(const std::string& path, int flags, mode_t mode, bool& created) {
  created = false;
  for (;;) {
    const int fd = openInSite(path, flags & ~O_CREAT, mode);
    if (fd >= 0 || errno != ENOENT || (flags & O_CREAT) == 0) return fd;
    const int made = openInSite(path, flags | O_CREAT | O_EXCL, mode);
    if (made >= 0) {
      created = true;
      return made;
    }
    if (errno != EEXIST) return made;  // made by another station meanwhile: open that one
  }
}

// Best effort: a user outside the group cannot give a file to it; the file is written all the
// same, with the group it has.
void giveGroup(int fd, gid_t gid) {
  if (::fchown(fd, static_cast<uid_t>(-1), gid) != 0) return;
}

// The rights of a file this station writes. A new file takes the group of its folder and
// read and write for that group when the folder is the group's to write, whatever the umask
// made of it; a private file loses every right of others (0600, or 0660 on a shared site).
// Failures are left: the file is written all the same, with the rights it has.
void giveSiteRights(int fd, const std::string& path, const struct stat& st, Sharing sharing,
                    bool created) {
  mode_t mode = st.st_mode & 07777;
  if (created) {
    struct stat folder {};
    if (sys::stat(folderOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_IWGRP) != 0) {
      if (st.st_gid != folder.st_gid) giveGroup(fd, folder.st_gid);
      mode |= S_IRGRP | S_IWGRP;
    }
  }
  if (sharing == Sharing::Private) mode &= created && (mode & S_IWGRP) == 0 ? ~077u : ~07u;
  if (mode != (st.st_mode & 07777) && (created || st.st_uid == ::geteuid()))
    (void)::fchmod(fd, mode);
}

// Byte ranges [first, last) of a lock table; last = kEnd for a lock to the end of the file.
using Span64 = std::pair<std::uint64_t, std::uint64_t>;
constexpr std::uint64_t kEnd = std::numeric_limits<std::uint64_t>::max();

Span64 toSpan(std::uint64_t start, std::uint64_t len) {
  return {start, len == 0 ? kEnd : start + len};
}

// The parts of `range` that no range of `held` covers.
std::vector<Span64> subtract(Span64 range, const std::vector<Span64>& held) {
  std::vector<Span64> out{range};
  for (const Span64& h : held) {
    std::vector<Span64> next;
    for (const Span64& r : out) {
      if (h.second <= r.first || h.first >= r.second) {
        next.push_back(r);
        continue;
      }
      if (r.first < h.first) next.push_back({r.first, h.first});
      if (h.second < r.second) next.push_back({h.second, r.second});
    }
    out = std::move(next);
  }
  return out;
}

// Records r1..r2 as a byte range: bytes (r1-1)*128 .. r2*128-1.
struct RecordRange {
  std::uint64_t start;
  std::uint64_t len;
};
RecordRange recordRange(int r1, int r2) {
  return {static_cast<std::uint64_t>(r1 - 1) * kRecordBytes,
          static_cast<std::uint64_t>(r2 - r1 + 1) * kRecordBytes};
}

struct flock makeLock(short type, std::uint64_t start, std::uint64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(len);
  fl.l_pid = 0;  // must be 0 for open-file-description locks
  return fl;
}

}  // namespace

File::~File() { releaseAll(); }

File::File(File&& other) noexcept
    : fd_(other.fd_),
      kept_(other.kept_),
      spoiled_(other.spoiled_),
      wrote_(other.wrote_),
      writable_(other.writable_),
      mode_(other.mode_),
      pos_(other.pos_),
      hostPath_(std::move(other.hostPath_)),
      locks_(std::move(other.locks_)) {
  other.fd_ = -1;
  other.kept_ = nullptr;
  other.locks_.clear();
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    releaseAll();
    fd_ = other.fd_;
    kept_ = other.kept_;
    spoiled_ = other.spoiled_;
    wrote_ = other.wrote_;
    writable_ = other.writable_;
    mode_ = other.mode_;
    pos_ = other.pos_;
    hostPath_ = std::move(other.hostPath_);
    locks_ = std::move(other.locks_);
    other.fd_ = -1;
    other.kept_ = nullptr;
    other.locks_.clear();
  }
  return *this;
}

namespace {

// The open of one mode on a host path: -1 and errno on failure. Only an open allowed to
// create (`mayCreate`) makes a missing file, and says so in `created`. Close-on-exec: a child
// or a restarted program must not inherit our open files, because an inherited descriptor
// would keep our locks alive after we released them.
int openInMode(const std::string& path, OpenMode mode, bool mayCreate, bool& created,
               bool& writable) {
  const int base = O_CLOEXEC | O_NOCTTY;
  created = false;
  writable = true;
  int flags = 0;
  switch (mode) {
    case OpenMode::Input: {
      // Read-write when allowed: only a write lock excludes a DOS station's lock on a server.
      const int fd = openInSite(path, base | O_RDWR, 0);
      if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) return fd;
      writable = false;
      return openInSite(path, base | O_RDONLY, 0);
    }
    case OpenMode::Output: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::Append:
      flags = O_WRONLY | O_CREAT;
      break;  // no O_APPEND: the end is read
              // under the lock
    case OpenMode::Record: flags = O_RDWR | O_CREAT; break;
  }
  if (!mayCreate) return openInSite(path, base | (flags & ~O_CREAT), 0);
  return openOrCreate(path, base | flags, 0666, created);
}

}  // namespace

Result<File> File::open(std::string_view dosName, OpenMode mode, Sharing sharing) {
  // A file this program keeps open is taken again without a word to the server.
  const std::string key =
      keepingFilesOpen() && mode != OpenMode::Output ? KeptAccess::key(dosName, mode) : "";
  File f;
  bool missing = false;
  if (!key.empty() && KeptAccess::take(key, f, missing)) return f;
  if (missing && mode == OpenMode::Input) return ErrorCode::FileNotFound;
  f.mode_ = mode;
  bool created = false;
  bool writable = true;
  const int fd = openDosName(dosName, f.hostPath_, [&](const std::string& path, bool foundBefore) {
    return openInMode(path, mode, !foundBefore, created, writable);
  });
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && mode == OpenMode::Input) KeptAccess::noteMissing(key, f.hostPath_);
    return codeFromErrno(err, IoContext::Open);
  }
  f.fd_ = fd;
  f.writable_ = writable;
  // A descriptor that may write is no folder (that open fails); one that only reads is
  // looked at. On either error f's destructor closes the descriptor.
  if (!writable || created || sharing == Sharing::Private) {
    struct stat st {};
    if (sys::fstat(fd, &st) < 0) return codeFromErrno(errno, IoContext::Open);
    if (S_ISDIR(st.st_mode)) return ErrorCode::PathAccess;
    if (created || sharing == Sharing::Private)
      giveSiteRights(fd, f.hostPath_, st, sharing, created);
  }
  if (!key.empty()) KeptAccess::keep(key, f);
  return f;
}

Result<File> File::openHost(std::string hostPath, OpenMode mode, Sharing sharing) {
  File f;
  f.hostPath_ = std::move(hostPath);
  f.mode_ = mode;
  bool created = false;
  const int fd = openInMode(f.hostPath_, mode, true, created, f.writable_);
  if (fd < 0) return codeFromErrno(errno, IoContext::Open);
  f.fd_ = fd;
  struct stat st {};
  if (sys::fstat(fd, &st) < 0) return codeFromErrno(errno, IoContext::Open);
  if (S_ISDIR(st.st_mode)) return ErrorCode::PathAccess;
  if (created || sharing == Sharing::Private) giveSiteRights(fd, f.hostPath_, st, sharing, created);
  return f;
}

void File::keepWithoutFolderCheck() { KeptAccess::checksItself(*this); }

void File::forgetInChild() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  kept_ = nullptr;
  locks_.clear();
}

void File::doNotKeep() {
  if (kept_ != nullptr) KeptAccess::pathGone(hostPath_);
}

void File::spoil(int err) {
  // A lock another station holds, or a wait cut short, leaves the open as good as it was.
  if (err != EAGAIN && err != EACCES && err != EINTR) spoiled_ = true;
}

int File::endDescriptor() {
  const int fd = fd_;
  fd_ = -1;
  if (kept_ != nullptr && KeptAccess::giveBack(*this)) return 0;
  return sys::close(fd);
}

Result<File> File::openLocked(std::string_view dosName, OpenMode mode, LockWait wait,
                              Sharing sharing) {
  Result<File> f = open(dosName, mode, sharing);
  if (!f) return f;
  if (Status st = f->lockWhole(wait); !st) {
    (void)f->close();
    return st;
  }
  return f;
}

namespace {
std::function<void()>& blockingWaitHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void setBeforeBlockingWait(std::function<void()> hook) { blockingWaitHook() = std::move(hook); }

void beforeBlockingWait() {
  if (blockingWaitHook()) blockingWaitHook()();
}

Status File::lockRange(std::uint64_t start, std::uint64_t len, LockWait wait) {
  if (fd_ < 0) return ErrorCode::BadFile;
  // A descriptor opened read-only (a file this station may not write) can hold only a read
  // lock; that still keeps out the writers of this system.
  struct flock fl = makeLock(writable_ ? F_WRLCK : F_RDLCK, start, len);
  int rc;
  do {
    rc = sys::fcntlLock(fd_, F_OFD_SETLK, &fl);
  } while (rc < 0 && errno == EINTR);
  // Held by another station: the wait is blocked in the kernel, the screen shown first.
  if (rc < 0 && wait == LockWait::Wait && (errno == EAGAIN || errno == EACCES)) {
    beforeBlockingWait();
    do {
      rc = sys::fcntlLock(fd_, F_OFD_SETLKW, &fl);
    } while (rc < 0 && errno == EINTR);  // a signal interrupts the wait, not the intent
  }
  if (rc < 0) {
    spoil(errno);
    return codeFromErrno(errno, IoContext::Lock);
  }
  locks_.push_back(LockEntry{start, len});
  return Status::ok();
}

Status File::unlockEntry(std::size_t index) {
  const Span64 range = toSpan(locks_[index].start, locks_[index].len);
  std::vector<Span64> others;
  for (std::size_t i = 0; i < locks_.size(); ++i) {
    if (i != index) others.push_back(toSpan(locks_[i].start, locks_[i].len));
  }
  locks_.erase(locks_.begin() + static_cast<std::ptrdiff_t>(index));
  Status result;
  for (const Span64& part : subtract(range, others)) {
    struct flock fl =
        makeLock(F_UNLCK, part.first, part.second == kEnd ? 0 : part.second - part.first);
    if (sys::fcntlLock(fd_, F_OFD_SETLK, &fl) < 0 && result.isOk()) {
      spoiled_ = true;
      result = codeFromErrno(errno, IoContext::Lock);
    }
  }
  return result;
}

Status File::lockWhole(LockWait wait) { return lockRange(0, 0, wait); }

Result<bool> File::lockedElsewhere() {
  if (fd_ < 0) return ErrorCode::BadFile;
  struct flock fl = makeLock(writable_ ? F_WRLCK : F_RDLCK, 0, 0);
  if (sys::fcntlLock(fd_, F_OFD_GETLK, &fl) < 0) {
    spoil(errno);
    return codeFromErrno(errno, IoContext::Lock);
  }
  return fl.l_type != F_UNLCK;
}

// The whole file covers every range this File locked; nothing to do when it holds none.
Status File::unlockAll() {
  if (locks_.empty()) return Status::ok();
  locks_.clear();
  struct flock fl = makeLock(F_UNLCK, 0, 0);
  if (sys::fcntlLock(fd_, F_OFD_SETLK, &fl) < 0) {
    spoiled_ = true;  // a lock it may still hold must not be lent out again
    return codeFromErrno(errno, IoContext::Lock);
  }
  return Status::ok();
}

Status File::unlockWhole() {
  if (fd_ < 0) return ErrorCode::BadFile;
  return unlockAll();
}

Status File::lockRecords(int r1, int r2, LockWait wait) {
  if (r1 < 1 || r2 < r1) return ErrorCode::InvalidArgument;
  const RecordRange range = recordRange(r1, r2);
  return lockRange(range.start, range.len, wait);
}

Status File::unlockRecords(int r1, int r2) {
  if (fd_ < 0) return ErrorCode::BadFile;
  if (r1 < 1 || r2 < r1) return ErrorCode::InvalidArgument;
  const RecordRange range = recordRange(r1, r2);
  for (std::size_t i = locks_.size(); i-- > 0;) {
    if (locks_[i].start == range.start && locks_[i].len == range.len) return unlockEntry(i);
  }
  return ErrorCode::InvalidArgument;  // that range was not locked through this file
}

Result<std::size_t> File::read(std::span<std::uint8_t> buf) {
  Result<std::size_t> n = readAt(pos_, buf);
  if (n) pos_ += *n;
  return n;
}

Result<std::string> File::readRest(std::size_t maxBytes) {
  std::string text;
  std::array<std::uint8_t, 8192> buf{};
  for (;;) {
    const Result<std::size_t> n = read(buf);
    if (!n) return n.code();
    text.append(reinterpret_cast<const char*>(buf.data()), *n);
    if (text.size() > maxBytes) return ErrorCode::RecordOverflow;
    if (*n < buf.size()) return text;  // a short read from a file is its end
  }
}

Result<std::size_t> File::readAt(std::uint64_t off, std::span<std::uint8_t> buf) {
  if (fd_ < 0) return ErrorCode::BadFile;
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t n =
        sys::pread(fd_, buf.data() + done, buf.size() - done, static_cast<off_t>(off + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      spoil(errno);
      return codeFromErrno(errno, IoContext::Read);
    }
    done += static_cast<std::size_t>(n);
    // A read of a file comes back short only at its end: asking again would be one more
    // request to a file server for nothing.
    if (n == 0 || done < buf.size()) break;
  }
  return done;
}

Status File::writeAt(std::uint64_t off, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return ErrorCode::BadFile;
  if (!writable_) return ErrorCode::AccessDenied;
  wrote_ = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        sys::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(off + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      spoil(errno);
      return codeFromErrno(errno, IoContext::Write);
    }
    if (n == 0) return ErrorCode::DiskFull;
    done += static_cast<std::size_t>(n);
  }
  return Status::ok();
}

Status File::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return ErrorCode::BadFile;
  if (mode_ == OpenMode::Append) {
    Result<std::uint64_t> end = size();
    if (!end) return end.status();
    pos_ = *end;
  }
  Status s = writeAt(pos_, bytes);
  if (s) pos_ += bytes.size();
  return s;
}

namespace {
std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

Status File::writeAt(std::uint64_t off, std::string_view bytes) {
  return writeAt(off, asBytes(bytes));
}

Status File::write(std::string_view bytes) { return write(asBytes(bytes)); }

Result<std::uint64_t> File::size() {
  bool named = true;
  return sizeIfStillNamed(named);
}

Result<std::uint64_t> File::sizeIfStillNamed(bool& stillNamed) {
  if (fd_ < 0) return ErrorCode::BadFile;
  struct stat st {};
  if (sys::fstat(fd_, &st) < 0) {
    spoil(errno);
    return codeFromErrno(errno, IoContext::Read);
  }
  stillNamed = st.st_nlink > 0;
  return static_cast<std::uint64_t>(st.st_size);
}

Status File::truncate(std::uint64_t length) {
  if (fd_ < 0) return ErrorCode::BadFile;
  if (!writable_) return ErrorCode::AccessDenied;
  wrote_ = true;
  int rc;
  do {
    rc = sys::ftruncate(fd_, static_cast<off_t>(length));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    spoil(errno);
    return codeFromErrno(errno, IoContext::Write);
  }
  return Status::ok();
}

Status File::sync() {
  if (fd_ < 0) return ErrorCode::BadFile;
  if (!writable_) return Status::ok();
  if (sys::fdatasync(fd_) < 0) {
    if (errno == EINVAL || errno == EROFS) return Status::ok();  // a file that cannot be synced
    spoil(errno);
    return codeFromErrno(errno, IoContext::Write);
  }
  return Status::ok();
}

void File::releaseAll() {
  if (fd_ < 0) return;
  (void)unlockAll();
  (void)endDescriptor();
}

Status File::close() {
  if (fd_ < 0) return Status::ok();
  Status result = unlockAll();
  const int rc = endDescriptor();
  // A failed close can report a write the server lost (NFS, SMB).
  if (rc < 0 && errno != EINTR && result.isOk()) result = codeFromErrno(errno, IoContext::Write);
  return result;
}

Result<bool> lockConflict(std::string_view dosName) {
  const std::string path = resolveDosPath(dosName);
  const int fd = retryOpen(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    return codeFromErrno(errno, IoContext::Open);
  }
  // A probe asks for a write lock without taking it: any lock of another open file conflicts.
  struct flock fl = makeLock(F_WRLCK, 0, 0);
  const int rc = sys::fcntlLock(fd, F_OFD_GETLK, &fl);
  const int err = errno;
  sys::close(fd);
  if (rc < 0) return codeFromErrno(err, IoContext::Lock);
  return fl.l_type != F_UNLCK;
}

namespace {

// The temporary file of a replace: beside the file, hidden from a directory listing, unique
// to this process and call.
std::string temporaryName(const std::string& hostPath) {
  static unsigned serial = 0;
  const std::size_t slash = hostPath.rfind('/');
  const std::string dir =
      slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(++serial) +
         ".new";
}

}  // namespace

Result<int> openReplacement(const std::string& path, Sharing sharing, std::string& temp) {
  // A file this station may not write (read-only, no permission) is not replaced either,
  // though the folder would let the rename through; nor is a link out of the site.
  struct stat old {};
  const bool exists = sys::stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return ErrorCode::PathAccess;
  if (exists && sys::access(path.c_str(), W_OK) < 0) return codeFromErrno(errno, IoContext::Open);
  if (struct stat link{};
      ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !linkStaysInSite(path))
    return ErrorCode::AccessDenied;
  temp = temporaryName(path);
  const int fd = openInSite(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return codeFromErrno(errno, IoContext::Open);
  if (exists) {
    // The old file's group and mode: the next station's user may write it as before.
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_gid != old.st_gid) giveGroup(fd, old.st_gid);
    mode_t mode = old.st_mode & 07777;
    if (sharing == Sharing::Private) mode &= ~07u;
    (void)::fchmod(fd, mode);
  } else if (struct stat now{}; ::fstat(fd, &now) == 0) {
    giveSiteRights(fd, path, now, sharing, true);
  }
  return fd;
}

Status renameReplacement(const std::string& temp, const std::string& path) {
  KeptAccess::pathGone(path);
  if (sys::rename(temp.c_str(), path.c_str()) < 0) {
    const int err = errno;
    sys::unlink(temp.c_str());
    return codeFromErrno(err, IoContext::Write);
  }
  // The rename itself made durable; a folder that cannot be flushed still holds the new file.
  const std::string folder = folderOf(path);
  const int dfd = retryOpen(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd >= 0) {
    (void)sys::fdatasync(dfd);
    sys::close(dfd);
  }
  return Status::ok();
}

Status replaceFile(std::string_view dosName, std::string_view bytes, Sharing sharing) {
  Result<FileReplacement> r = FileReplacement::begin(resolveDosPath(dosName), sharing);
  if (!r) return r.status();
  (void)r->write(bytes);  // a failed write is the commit's failure
  return r->commit();
}

Status removeFile(std::string_view dosName) {
  const std::string path = resolveDosPath(dosName);
  KeptAccess::pathGone(path);
  if (sys::unlink(path.c_str()) < 0) return codeFromErrno(errno, IoContext::Remove);
  return Status::ok();
}

Status renameFile(std::string_view fromDosName, std::string_view toDosName) {
  const std::string from = resolveDosPath(fromDosName);
  const std::string to = resolveDosPath(toDosName);
  KeptAccess::pathGone(from);
  KeptAccess::pathGone(to);
  if (sys::rename(from.c_str(), to.c_str()) < 0) return codeFromErrno(errno, IoContext::Write);
  return Status::ok();
}

Status makeFolder(std::string_view dosName, std::optional<unsigned> group) {
  return makeHostFolder(resolveDosPath(dosName), group);
}

Status makeHostFolder(const std::string& path, std::optional<unsigned> group) {
  if (::mkdir(path.c_str(), 0777) < 0) {
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && sys::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return Status::ok();
    return codeFromErrno(err, IoContext::Open);
  }
  // What was made is changed through a descriptor of its own: the rights reach that folder.
  const int fd = retryOpen(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return codeFromErrno(errno, IoContext::Open);
  struct stat st {};
  Status result;
  if (sys::fstat(fd, &st) == 0) {
    std::optional<gid_t> gid;
    if (group) {
      gid = static_cast<gid_t>(*group);
    } else if (struct stat parent{};
               sys::stat(folderOf(path).c_str(), &parent) == 0 && (parent.st_mode & S_IWGRP)) {
      gid = parent.st_gid;
    }
    if (gid) {
      if (st.st_gid != *gid && ::fchown(fd, static_cast<uid_t>(-1), *gid) < 0)
        result = codeFromErrno(errno, IoContext::Write);
      if (::fchmod(fd, (st.st_mode & 0777) | S_ISGID | S_IRWXG) < 0 && result)
        result = codeFromErrno(errno, IoContext::Write);
    }
  }
  sys::close(fd);
  return result;
}

bool leadsOutOfSite(std::string_view dosName) {
  const int fd =
      openInSite(resolveDosPath(dosName), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd >= 0) {
    sys::close(fd);
    return false;
  }
  return errno == EXDEV;
}

bool fileExists(std::string_view dosName) {
  const std::string path = resolveDosPath(dosName);
  struct stat st {};
  return sys::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace box
