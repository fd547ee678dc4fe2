/*
 * Collects a file's new content in a temporary file and renames it over the target at the end. A
 * caller goes from begin through the writes to commit, which runs finish first. The first failure
 * stays in first_, stops later writes and comes back from finish. A non-empty temp_ means there is
 * still a temporary file to remove, which the destructor does.
 */
#include "platform/replacing.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file.h"
#include "platform/syscalls.h"

namespace box {

FileReplacement::~FileReplacement() { abandon(); }

// The source is left with fd_ -1 and an empty temp_, so its destructor closes and unlinks nothing.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      first_(other.first_),
      finished_(other.finished_) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::exchange(other.fd_, -1);
    written_ = other.written_;
    target_ = std::move(other.target_);
    temp_ = std::exchange(other.temp_, {});
    first_ = other.first_;
    finished_ = other.finished_;
  }
  return *this;
}

Result<FileReplacement> FileReplacement::begin(std::string_view hostPath, Sharing sharing) {
  FileReplacement r;
  r.target_ = std::string(hostPath);
  std::string temp;
  Result<int> fd = openReplacement(r.target_, sharing, temp);
  if (!fd) return fd.status();
  r.fd_ = *fd;
  r.temp_ = std::move(temp);
  return r;
}

Status FileReplacement::write(std::string_view bytes) {
  if (fd_ < 0 || !first_) return first_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write goes on where it stopped: if 4 of 10 bytes land at offset 100, the next call
    // asks for 6 at 104.
    const ssize_t n =
        sys::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(written_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      first_ = n < 0 ? Status(codeFromErrno(errno, IoContext::Write)) : Status(ErrorCode::DiskFull);
      return first_;
    }
    done += static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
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
  // Closed even after a failure; fd_ is cleared at once so that closeAndRemove cannot close the
  // same number twice.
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
  const std::string temp = std::exchange(temp_, {});
  // With temp_ empty and finished_ false, a second commit gets BadFile or the rename's failure
  // instead of renaming again.
  finished_ = false;
  first_ = renameReplacement(temp, target_);
  return first_;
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
