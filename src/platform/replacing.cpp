#include "platform/replacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file.h"
#include "platform/syscalls.h"

namespace box {

namespace {

// Beside the target, hidden from a listing, unique to this process and call; the same form
// replaceFile uses, so a folder's readers skip both alike.
std::string temporaryBeside(const std::string& path) {
  static unsigned serial = 0;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(::getpid()) + ".r" + std::to_string(++serial) +
         ".new";
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileReplacement::~FileReplacement() { abandon(); }

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      first_(other.first_),
      finished_(other.finished_) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::exchange(other.fd_, -1);
    target_ = std::move(other.target_);
    temp_ = std::exchange(other.temp_, {});
    first_ = other.first_;
    finished_ = other.finished_;
  }
  return *this;
}

Result<FileReplacement> FileReplacement::begin(std::string_view hostPath) {
  FileReplacement r;
  r.target_ = std::string(hostPath);
  struct stat old {};
  const bool exists = sys::stat(r.target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return ErrorCode::PathAccess;
  if (exists && sys::access(r.target_.c_str(), W_OK) < 0)
    return codeFromErrno(errno, IoContext::Open);
  const std::string temp = temporaryBeside(r.target_);
  int fd;
  do {
    fd = sys::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return codeFromErrno(errno, IoContext::Open);
  r.fd_ = fd;
  r.temp_ = temp;
  if (exists) (void)::fchmod(fd, old.st_mode & 07777);
  return r;
}

Status FileReplacement::write(std::string_view bytes) {
  if (fd_ < 0 || !first_) return first_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = sys::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      first_ = n < 0 ? Status(codeFromErrno(errno, IoContext::Write)) : Status(ErrorCode::DiskFull);
      return first_;
    }
    done += static_cast<std::size_t>(n);
  }
  return Status::ok();
}

Status FileReplacement::finish() {
  if (finished_) return Status::ok();
  if (!active()) return first_ ? Status(ErrorCode::BadFile) : first_;
  // Durable before it can take the name: after a power cut the name holds the old file or
  // the whole new one.
  if (first_ && sys::fdatasync(fd_) < 0 && errno != EINVAL)
    first_ = codeFromErrno(errno, IoContext::Write);
  const int rc = sys::close(fd_);
  fd_ = -1;
  if (first_ && rc < 0 && errno != EINTR) first_ = codeFromErrno(errno, IoContext::Write);
  if (!first_) {
    closeAndRemove();
    return first_;
  }
  finished_ = true;
  return Status::ok();
}

Status FileReplacement::commit() {
  if (Status st = finish(); !st) return st;
  if (sys::rename(temp_.c_str(), target_.c_str()) < 0) {
    first_ = codeFromErrno(errno, IoContext::Write);
    closeAndRemove();
    return first_;
  }
  temp_.clear();
  finished_ = false;
  // The rename itself made durable; a folder that cannot be flushed still holds the new file.
  int dfd;
  do {
    dfd = sys::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  } while (dfd < 0 && errno == EINTR);
  if (dfd >= 0) {
    (void)sys::fdatasync(dfd);
    sys::close(dfd);
  }
  return Status::ok();
}

void FileReplacement::abandon() { closeAndRemove(); }

void FileReplacement::closeAndRemove() {
  if (fd_ >= 0) sys::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) sys::unlink(temp_.c_str());
  temp_.clear();
  finished_ = false;
}

}  // namespace box
